// kemst copia-saida: the copy the desktop program makes when it closes (rotation of the
// old copies, integrity check, archive in the "CaminhoCP" folder), for a scheduler.
// Exit status: 0 copy made; 8 the copy on exit is off ("Backup"/"Ativo" = "Nao") or the
// connection is remote; 5 the database is damaged; 6 in use; 1 the copy failed.
#include "cli/comandos.h"
#include "cli/comandos_json.h"
#include "cli/terminal.h"

#include "maintenance/copia_seguranca.h"
#include "storage/dmkemst.h"

#include <QDateTime>

namespace kemst::cli {

namespace {

void registrar(CLI::App &app, Contexto &ctx)
{
    auto *cmd = app.add_subcommand("copia-saida",
                                   "Faz a Cópia de Segurança Preventiva (a mesma do fechamento do programa), mantendo apenas "
                                   "as cópias mais recentes");
    opcaoJson(cmd);
    cmd->callback([&ctx] {
        resultadoJson() = QJsonObject{{QStringLiteral("arquivo"), QJsonValue()}};
        if (!copiaDeSaidaAtiva()) {
            escreverAviso(QStringLiteral("Cópia de Segurança Preventiva desativada nas opções, ou conexão remota: nenhuma "
                                         "cópia feita."));
            ctx.codigoSaida = SaidaNaoConfirmado;
            resultadoJson().insert(QStringLiteral("situacao"), QStringLiteral("desativada"));
            return;
        }
        TDMKEMST &dm = ctx.dm();
        ProgressoTerminal barra;
        ProgressoNulo linhas;
        const QDateTime agora = QDateTime::currentDateTime();
        const ResultadoManutencao r = CopiaDeSaida(dm, ctx.interacao(), barra, &linhas, agora);
        switch (r) {
        case ResultadoManutencao::Concluido:
            escrever(nomeCopiaSaida(pastaCopiasSaida(), agora));
            resultadoJson().insert(QStringLiteral("arquivo"), nomeCopiaSaida(pastaCopiasSaida(), agora));
            ctx.codigoSaida = 0;
            break;
        case ResultadoManutencao::Cancelado: ctx.codigoSaida = SaidaNaoConfirmado; break;
        case ResultadoManutencao::Corrompido: ctx.codigoSaida = SaidaBancoDanificado; break;
        case ResultadoManutencao::EmUso: ctx.codigoSaida = SaidaBancoEmUso; break;
        default: ctx.codigoSaida = SaidaFalha; break;
        }
        resultadoJson().insert(QStringLiteral("situacao"), situacaoManutencaoJson(r));
    });
}

} // namespace

void registrarComandosCopiaSaida(CLI::App &app, Contexto &ctx) { registrar(app, ctx); }

} // namespace kemst::cli
