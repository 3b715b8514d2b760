// kemst gerar / exportar: transmission files and the export file of the chosen declarations.
// Exit status: 0 done; 1 failed or nothing done; 2 done, but some chosen declarations
// were left out (the count is said).
#include "cli/comandos.h"
#include "cli/comandos_filtro.h"
#include "cli/comandos_json.h"
#include "cli/terminal.h"

#include "storage/dmkemst.h"
#include "transmission/exportacao_guias.h"
#include "transmission/geracao_arquivos.h"
#include "platform/pedido_parada.h"

#include <memory>
#include <QDir>

namespace kemst::cli {

namespace {

// Only existence is checked, through QDir; the path is decoded from the local 8-bit encoding as
// typed. On failure the reason is printed and false is returned.
bool pastaValida(const std::string &destino)
{
    if (!QDir(QString::fromLocal8Bit(destino.c_str())).exists()) {
        escreverErro(QStringLiteral("A pasta de destino não existe: ") + QString::fromLocal8Bit(destino.c_str()));
        return false;
    }
    return true;
}

void registrar(CLI::App &app, Contexto &ctx)
{
    {
        auto *cmd = app.add_subcommand("gerar", "Gera os arquivos de transmissão das KEM-ST consistentes do filtro");
        // The option storage is heap-held and shared with the callback, because the parser keeps a
        // reference to *destino after this block ends.
        auto f = std::make_shared<OpcoesFiltro>(); // lives as long as the command
        auto destino = std::make_shared<std::string>();
        cmd->add_option("--destino", *destino, "Pasta onde os arquivos serão criados")->required();
        f->registrar(cmd, true);
        opcaoJson(cmd);
        // The callback runs only when this subcommand was chosen, and ctx is captured by
        // reference, so ctx must outlive the parse.
        cmd->callback([&ctx, f, destino] {
            parada::assumir(); // a signal stops the run between two declarations
            ctx.dm(); // loads the table of states the filter reads
            FiltroGuias filtro;
            // Either failure ends with status 1 before anything is listed or generated; the comma
            // expression sets the status and then returns.
            if (!f->montar(filtro) || !pastaValida(*destino))
                return ctx.codigoSaida = 1, void();
            // Only consistent declarations are generated, whatever the filter options asked for.
            filtro.soConsistentes = true;
            if (filtro.ano)
                ajustarMeses(filtro.ano, filtro.mesInicial, filtro.mesFinal, true);
            TDMKEMST &dm = ctx.dm();
            const auto guias = listarGuias(dm, filtro);
            ProgressoTerminal p;
            // p is declared before g, so it outlives g; its destructor clears any bar left on
            // screen when the callback ends.
            GeracaoArquivos g(dm, ctx.interacao(), p);
            const auto r = g.gerar(guias, QString::fromLocal8Bit(destino->c_str()));
            for (const QString &a : r.arquivos)
                escrever(a);
            if (r.interrompida)
                escreverErro(QStringLiteral("Interrompido: %1 arquivo(s) de transmissão gerado(s) e marcado(s) como "
                                            "gerado(s); %2 KEM-ST não gerada(s), sem arquivo e sem marca.")
                                 .arg(r.geradas)
                                 .arg(r.naoIniciadas));
            else if (parada::pedida())
                escreverErro(QStringLiteral("A parada foi pedida com a geração já concluída: %1 arquivo(s) de transmissão "
                                            "gerado(s) e marcado(s) como gerado(s).")
                                 .arg(r.geradas));
            // Example: completed with 3 left out gives 2; not completed gives 1, whatever the
            // count left out.
            ctx.codigoSaida = !r.concluida ? 1 : r.deixadas > 0 ? 2 : 0;
            resultadoJson() = QJsonObject{{QStringLiteral("selecionadas"), int(guias.size())},
                                          {QStringLiteral("geradas"), r.geradas},
                                          {QStringLiteral("deixadas"), r.deixadas},
                                          {QStringLiteral("naoIniciadas"), r.naoIniciadas},
                                          {QStringLiteral("concluida"), r.concluida},
                                          {QStringLiteral("interrompida"), r.interrompida},
                                          {QStringLiteral("arquivos"), QJsonArray::fromStringList(r.arquivos)}};
        });
    }
    {
        auto *cmd = app.add_subcommand("exportar", "Exporta as KEM-ST do filtro para um arquivo no layout do Sistema Próprio");
        auto f = std::make_shared<OpcoesFiltro>(); // lives as long as the command
        auto destino = std::make_shared<std::string>();
        cmd->add_option("--destino", *destino, "Pasta onde o arquivo será criado")->required();
        f->registrar(cmd, true);
        opcaoJson(cmd);
        // No parada::assumir here, so a signal is handled as for a command that does not check the
        // stop request: the database call is cancelled.
        cmd->callback([&ctx, f, destino] {
            ctx.dm(); // loads the table of states the filter reads
            FiltroGuias filtro;
            // Unlike gerar, the filter is used as given, without restricting it to consistent
            // declarations.
            if (!f->montar(filtro) || !pastaValida(*destino))
                return ctx.codigoSaida = 1, void();
            TDMKEMST &dm = ctx.dm();
            ProgressoTerminal p;
            ExportacaoGuias e(dm, ctx.interacao(), p);
            const auto guias = listarGuias(dm, filtro);
            const auto r = e.exportar(guias, QString::fromLocal8Bit(destino->c_str()));
            if (r.gravado)
                escrever(r.arquivo);
            // A file that was not written gives 1; a written file with some declarations left out
            // gives 2.
            ctx.codigoSaida = !r.gravado ? 1 : r.deixadas > 0 ? 2 : 0;
            resultadoJson() = QJsonObject{{QStringLiteral("selecionadas"), int(guias.size())},
                                          {QStringLiteral("exportadas"), r.gravado ? int(r.exportadas.size()) - r.deixadas : 0},
                                          {QStringLiteral("deixadas"), r.deixadas},
                                          {QStringLiteral("arquivo"), r.gravado ? QJsonValue(r.arquivo) : QJsonValue()}};
        });
    }
}

} // namespace

// The public entry forwards to the registration in the anonymous namespace.
void registrarComandosTransmissao(CLI::App &app, Contexto &ctx) { registrar(app, ctx); }

} // namespace kemst::cli
