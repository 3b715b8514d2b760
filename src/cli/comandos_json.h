#pragma once
// --json: what a command did, as one JSON document on standard output, for the scripts
// that drive kemst. Progress and questions stay on standard error; the texts a command
// would print on standard output are left out, their facts are in the document. The
// document's fields are described in docs/json/<comando>.schema.json: a field once
// published keeps its name and meaning; new facts come as new fields.
#include "cli/comandos.h"

#include "storage/registros.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace kemst {
enum class ResultadoManutencao;
}

namespace kemst::cli {

// The exit statuses of kemst (the table of the help page, the README and the manual).
enum CodigoSaida : int {
    SaidaSucesso = 0,
    SaidaFalha = 1, // failed, or nothing could be done
    SaidaComAchados = 2, // done, with findings (refused file, inconsistent or left-out declarations)
    SaidaErroBanco = 3, // the database could not be opened or refused the work
    SaidaArquivoRecusado = 4, // the archive is not a copy made by the system
    SaidaBancoDanificado = 5,
    SaidaBancoEmUso = 6, // in use by another program, or another maintenance runs
    SaidaDiagnosticoComProblemas = 7,
    SaidaNaoConfirmado = 8, // nothing done: not confirmed, nothing given, or turned off in the options
};

// The table of exit statuses as the help page shows it.
QString tabelaCodigosSaida();

// Adds --json to a command.
void opcaoJson(CLI::App *cmd);

// True while the command in progress was given --json.
bool emJson();

// The document of the command in progress: its facts go under "resultado".
QJsonObject &resultadoJson();

// Every message a command says (boxes, errors, questions and their answers) is kept for
// the document; terminal.cpp calls these.
void mensagemJson(const QString &tipo, const QString &titulo, const QString &texto);
void perguntaJson(const QString &titulo, const QString &texto, bool resposta);

// Writes the document of the command that ran (nothing when --json was not given) with
// its exit status, and forgets it.
void concluirJson(int codigoSaida);
// Writes the document of a command line refused before any command ran.
void linhaRecusadaJson(const QString &comando, const QString &mensagem, int codigoSaida);
// Forgets the document (a test that runs several commands in one process).
void limparJson();

// ---- the pieces the commands share
QJsonObject chaveJson(const ChaveDeclaracao &c);
QJsonValue textoOuNulo(const QString &t);
// The stored findings of a declaration: code, description, complement.
QJsonArray achadosJson(const QVector<ErroGravado> &erros);
// "concluido", "cancelado", "recusado", "danificado", "falhou", "emUso"
QString situacaoManutencaoJson(ResultadoManutencao r);

} // namespace kemst::cli
