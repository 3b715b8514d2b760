#pragma once
// How kemst speaks on a terminal: messages on standard error, questions answered by
// --sim (yes) or else no, progress as a bar on a terminal and as lines otherwise.
#include "storage/interacao.h"

#include <QString>
#include <QTemporaryFile>

#include <cstdio>
#include <memory>
#include <string>

namespace kemst::cli {

class InteracaoTerminal : public Interacao {
public:
    explicit InteracaoTerminal(bool sim) : sim_(sim) {}
    void mensagem(const QString &titulo, const QString &texto, Icone icone) override;
    bool pergunta(const QString &titulo, const QString &texto, Icone icone) override;

private:
    bool sim_;
};

class ProgressoTerminal : public Progresso {
public:
    ProgressoTerminal();
    ~ProgressoTerminal() override;
    void linha(const QString &texto) override;
    void passo(qint64 atual, qint64 total) override;

private:
    void limparBarra();
    bool tty_;
    bool barraVisivel_ = false;
    int ultimoPercentual_ = -1;
};

// Texts keep "\r" as their line break; on a terminal it becomes a new line.
QString paraTerminal(const QString &texto);
void escrever(const QString &texto);       // standard output, with a new line
// standard error, with a new line; with --json also a message of the document ("erro", "aviso")
void escreverErro(const QString &texto);
void escreverAviso(const QString &texto);

// How many questions were answered "Não" in this process (a command that needed a "Sim"
// ends with its own exit status).
int perguntasRecusadas();

// The file a command reads: the path given, or standard input for "-" (copied whole into a
// private temporary file, since the checks read a regular file; removed at the end).
class ArquivoEntrada {
public:
    explicit ArquivoEntrada(const std::string &argumento);
    bool entradaPadrao() const { return bool(temporario_); }
    // false (with the reason on standard error) when standard input could not be kept
    bool pronto() const { return pronto_; }
    QString caminho() const;
    // as the messages and the document name it: the path given, or "-"
    QString nome() const { return nome_; }

private:
    QString nome_;
    std::unique_ptr<QTemporaryFile> temporario_;
    bool pronto_ = true;
};

// Where the commands write: standard output and standard error, unless a test that runs
// the commands in-process sends them elsewhere (nullptr: back to the standard streams).
std::FILE *saidaPadrao();
std::FILE *saidaErro();
void redirecionarSaidas(std::FILE *saida, std::FILE *erro);
// Where "-" is read from: standard input, unless a test sends it (nullptr: back to stdin).
std::FILE *entradaPadrao();
void redirecionarEntrada(std::FILE *entrada);

} // namespace kemst::cli
