/*
 * Adds the banco subcommand. It opens the data module through ctx.dm, prints the connection mode
 * from the settings (Local when unset) and the database path, and counts the rows of eleven fixed
 * tables. The same figures are stored in resultadoJson as modo, banco, conectado and a
 * table-to-count object.
 */
#include "cli/comandos.h"
#include "cli/comandos_json.h"

#include "storage/configuracoes.h"
#include "storage/dmkemst.h"
#include "cli/terminal.h"

namespace kemst::cli {

namespace {

void registrarBanco(CLI::App &app, Contexto &ctx)
{
    auto *cmd = app.add_subcommand("banco", "Mostra o modo de conexão e o banco de dados, e conta as linhas de cada tabela");
    opcaoJson(cmd);
    cmd->callback([&ctx] {
        TDMKEMST &dm = ctx.dm();
        const QString modo = LerConfig(QStringLiteral("Rede"), QStringLiteral("Conexao"), QStringLiteral("Local"));
        escrever(QStringLiteral("Modo de conexão: ") + modo);
        escrever(QStringLiteral("Banco de dados: ") + CaminhoBanco);
        auto &con = dm.conexao();
        escrever(QStringLiteral("Conectado."));
        const QStringList tabelas = {QStringLiteral("ESTADOS"), QStringLiteral("MSGERROS"), QStringLiteral("CONTRIBUINTE"),
                                     QStringLiteral("DECLARANTE"), QStringLiteral("KEMST"), QStringLiteral("ANEXO1"),
                                     QStringLiteral("ANEXO2"), QStringLiteral("ANEXO3"), QStringLiteral("ANEXOEC87"),
                                     QStringLiteral("VENCIMENTOS"), QStringLiteral("KEMSTERROS")};
        QJsonObject linhas;
        for (const QString &t : tabelas) {
            // table names come from the fixed list above, never from input
            const auto l = con.consultarUm(QStringLiteral("SELECT COUNT(*) FROM ") + t);
            // arg(t, -12) pads the table name on the right to 12 columns and the count is
            // right-aligned in 8; a query that returns no row prints and stores 0.
            escrever(QStringLiteral("%1 %2").arg(t, -12).arg(l ? l->inteiro(0) : 0, 8));
            linhas.insert(t, l ? l->inteiro(0) : 0);
        }
        dm.commit();
        resultadoJson() = QJsonObject{{QStringLiteral("modo"), modo},
                                      {QStringLiteral("banco"), CaminhoBanco},
                                      {QStringLiteral("conectado"), true},
                                      {QStringLiteral("linhas"), linhas}};
    });
}

} // namespace

void registrarComandosBanco(CLI::App &app, Contexto &ctx) { registrarBanco(app, ctx); }

} // namespace kemst::cli
