// kemst relatorio: the reports written as files without any window — one file per
// declaration (with its annexes, as printed), the register lists, or the error report of
// the stored findings of the chosen declarations.
// Exit status: 0 done; 1 nothing to report or a file could not be written.
#include "cli/comandos.h"
#include "cli/comandos_filtro.h"
#include "cli/terminal.h"

#include "storage/auxiliares.h"
#include "storage/dmkemst.h"
#include "reports/exportacao_relatorio.h"
#include "validation/inconsistencias.h"
#include "platform/nome_arquivo.h"
#include "reports/relatorio_declaracao.h"
#include "reports/relatorios_listas.h"

#include <QDir>
#include <memory>

namespace kemst::cli {

namespace {

struct OpcoesRelatorio {
    std::string tipo, destino, formato = "pdf";
    OpcoesFiltro filtro;
};

// Writes one report; the names written go to standard output. False on failure.
bool gravar(QVector<SecaoRelatorio> secoes, const QString &arquivo, TipoExportacao tipo)
{
    try {
        for (const QString &a : exportarRelatorio(std::move(secoes), tipo, arquivo))
            escrever(QDir::toNativeSeparators(a));
        return true;
    } catch (const std::exception &e) {
        escreverErro(QStringLiteral("Erro ao exportar arquivo. Não foi possível exportar para  ") + arquivo + QStringLiteral(": ") +
                     QString::fromUtf8(e.what()));
        return false;
    }
}

int executar(Contexto &ctx, const OpcoesRelatorio &o)
{
    TDMKEMST &dm = ctx.dm();
    const QString pasta = QString::fromLocal8Bit(o.destino.c_str());
    if (!QDir(pasta).exists()) {
        escreverErro(QStringLiteral("A pasta de destino não existe: ") + pasta);
        return 1;
    }
    const auto tipo = tipoPorNome(QString::fromStdString(o.formato));
    const QString ext = tiposExportacao().at(int(*tipo) - 1).extensao;
    const QString tipoRelatorio = QString::fromStdString(o.tipo);
    const QDateTime agora = QDateTime::currentDateTime();
    const auto caminho = [&](const QString &nome) { return QDir(pasta).filePath(nome + ext); };

    if (tipoRelatorio == QStringLiteral("contribuintes")) {
        const auto linhas = lerContribuintesRelatorio(dm);
        if (linhas.isEmpty())
            return escreverErro(SemRegistrosContribuintes), 1;
        return gravar(secoesContribuintes(linhas, agora), caminho(QStringLiteral("Contribuintes")), *tipo) ? 0 : 1;
    }
    if (tipoRelatorio == QStringLiteral("declarantes")) {
        const auto linhas = lerDeclarantesRelatorio(dm);
        if (linhas.isEmpty())
            return escreverErro(SemRegistrosDeclarantes), 1;
        return gravar(secoesDeclarantes(linhas, agora), caminho(QStringLiteral("Declarantes")), *tipo) ? 0 : 1;
    }

    FiltroGuias filtro;
    if (!o.filtro.montar(filtro))
        return 1;
    const auto guias = listarGuias(dm, filtro);
    if (guias.isEmpty()) {
        escreverErro(QStringLiteral("Nenhuma KEM-ST no filtro."));
        return 1;
    }
    if (tipoRelatorio == QStringLiteral("inconsistencias")) {
        // the stored findings of each declaration of the filter that has them
        TCtrlInconsistencias store;
        for (const EntradaGuia &g : guias)
            if (dm.errosConta(g.chave) > 0)
                CarregaInconsistencias(dm, g.chave, store);
        const auto linhas = linhasRelatorioErros(store);
        if (linhas.isEmpty())
            return escreverErro(QStringLiteral("Não existem registros no relatório para esta seleção.")), 1;
        return gravar(secoesErros(linhas, agora), caminho(QStringLiteral("Inconsistencias")), *tipo) ? 0 : 1;
    }

    ProgressoTerminal progresso;
    bool ok = true;
    for (int i = 0; i < guias.size(); ++i) {
        const ChaveDeclaracao &k = guias[i].chave;
        // the registration may hold anything an imported table held
        const QString nome = QStringLiteral("KEMST_%1_%2_%3%4")
                                 .arg(parteNomeArquivo(SiglaDaUF(k.guf)), parteNomeArquivo(k.gcgcte),
                                      QString::number(k.gmes).rightJustified(2, u'0'), QString::number(k.gano));
        ok = gravar(secoesDeclaracao(lerDadosDeclaracao(dm, k), agora), caminho(nome), *tipo) && ok;
        progresso.passo(i + 1, guias.size());
    }
    return ok ? 0 : 1;
}

void registrar(CLI::App &app, Contexto &ctx)
{
    auto *cmd = app.add_subcommand("relatorio", "Grava os relatórios em arquivos: declaracoes (uma por arquivo, com os "
                                                "anexos), contribuintes, declarantes ou inconsistencias");
    auto o = std::make_shared<OpcoesRelatorio>(); // lives as long as the command
    cmd->add_option("tipo", o->tipo, "declaracoes, contribuintes, declarantes ou inconsistencias")
        ->required()
        ->check(CLI::IsMember({"declaracoes", "contribuintes", "declarantes", "inconsistencias"}));
    cmd->add_option("--destino", o->destino, "Pasta onde os arquivos serão criados")->required();
    cmd->add_option("--formato", o->formato, "pdf, doc, xls, txt, csv, wmf ou htm (padrão pdf)")
        ->check(CLI::IsMember({"pdf", "doc", "xls", "txt", "csv", "wmf", "htm"}));
    o->filtro.registrar(cmd, true);
    cmd->callback([&ctx, o] { ctx.codigoSaida = executar(ctx, *o); });
}

} // namespace

void registrarComandosRelatorio(CLI::App &app, Contexto &ctx) { registrar(app, ctx); }

} // namespace kemst::cli
