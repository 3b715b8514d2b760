// kemst relatorio: the reports written as files without any window — one file per
// declaration (with its annexes, as printed), the register lists, or the error report of
// the stored findings of the chosen declarations.
// Exit status: 0 done; 1 nothing to report or a file could not be written.
// "--destino -" writes the one document chosen to standard output.
#include "cli/comandos.h"
#include "cli/comandos_filtro.h"
#include "cli/comandos_json.h"
#include "cli/terminal.h"

#include "storage/auxiliares.h"
#include "storage/dmkemst.h"
#include "reports/exportacao_relatorio.h"
#include "validation/inconsistencias.h"
#include "platform/nome_arquivo.h"
#include "reports/relatorio_declaracao.h"
#include "reports/relatorios_listas.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace kemst::cli {

namespace {

struct OpcoesRelatorio {
    // formato defaults to "pdf" when --formato is not given; tipo and destino are required by the
    // parser.
    std::string tipo, destino, formato = "pdf";
    OpcoesFiltro filtro;
};

// Writes one report; the names written go to standard output (with "--destino -", the
// report itself). False on failure.
bool gravar(QVector<SecaoRelatorio> secoes, const QString &arquivo, TipoExportacao tipo, bool paraSaida, QJsonArray &gravados)
{
    // One report can become several files, because some formats write one file per page; the list
    // names each of them.
    QStringList arquivos;
    try {
        // A failure to export arrives as an exception and becomes false after its message is
        // printed; nothing is added to gravados.
        arquivos = exportarRelatorio(std::move(secoes), tipo, arquivo);
    } catch (const std::exception &e) {
        escreverErro(QStringLiteral("Erro ao exportar arquivo. Não foi possível exportar para  ") + arquivo + QStringLiteral(": ") +
                     QString::fromUtf8(e.what()));
        return false;
    }
    // When writing to a folder, each file name is printed and recorded in native separators, so
    // the JSON lists exactly what the terminal showed.
    if (!paraSaida) {
        for (const QString &a : arquivos) {
            escrever(QDir::toNativeSeparators(a));
            gravados.append(QDir::toNativeSeparators(a));
        }
        return true;
    }
    // Standard output takes a single file. For example, a three-page report in a one-file-per-page
    // format is refused here with the count 3.
    if (arquivos.size() != 1) {
        escreverErro(QStringLiteral("O relatório tem %1 páginas e o formato escolhido grava um arquivo por página: com "
                                    "--destino - escolha outro formato, ou indique uma pasta.")
                         .arg(arquivos.size()));
        return false;
    }
    QFile f(arquivos.front());
    if (!f.open(QIODevice::ReadOnly)) {
        escreverErro(QStringLiteral("Não foi possível ler o relatório gravado: ") + f.errorString());
        return false;
    }
    std::FILE *saida = saidaPadrao();
    // The copy goes through a 64 KiB block on the stack, so a report of any size is never loaded
    // whole.
    char bloco[65536];
    for (qint64 n; (n = f.read(bloco, sizeof bloco)) > 0;)
        if (std::fwrite(bloco, 1, size_t(n), saida) != size_t(n)) {
            escreverErro(QStringLiteral("Não foi possível escrever o relatório na saída padrão."));
            return false;
        }
    // A read error makes read() return -1, which ends the loop quietly; f.error() checked after
    // the loop is what catches it.
    if (std::fflush(saida) != 0 || f.error() != QFileDevice::NoError) {
        escreverErro(QStringLiteral("Não foi possível escrever o relatório na saída padrão."));
        return false;
    }
    return true;
}

int executar(Contexto &ctx, const OpcoesRelatorio &o)
{
    TDMKEMST &dm = ctx.dm();
    const bool paraSaida = o.destino == "-";
    QJsonArray gravados;
    // Set before any check, so even an early refusal publishes tipo and formato with an empty
    // "arquivos"; fim fills in the real list later.
    resultadoJson() = QJsonObject{{QStringLiteral("tipo"), QString::fromStdString(o.tipo)},
                                  {QStringLiteral("formato"), QString::fromStdString(o.formato)},
                                  {QStringLiteral("arquivos"), gravados}};
    if (paraSaida && emJson()) {
        escreverErro(QStringLiteral("--destino - e --json escrevem os dois na saída padrão: use só um deles."));
        return 1;
    }
    // "-": the file is written in a private folder, then copied to standard output
    QTemporaryDir temporaria(QDir::tempPath() + QStringLiteral("/kemst-relatorio-XXXXXX"));
    // The folder is made even when writing to a folder, but it is only checked and used for "-".
    // Its contents are removed when it goes out of scope, after gravar has copied the file out.
    if (paraSaida && !temporaria.isValid()) {
        escreverErro(QStringLiteral("Não foi possível criar a pasta temporária do relatório: ") + temporaria.errorString());
        return 1;
    }
    const QString pasta = paraSaida ? temporaria.path() : QString::fromLocal8Bit(o.destino.c_str());
    if (!QDir(pasta).exists()) {
        escreverErro(QStringLiteral("A pasta de destino não existe: ") + pasta);
        return 1;
    }
    // tipo is dereferenced without a test; it relies on --formato accepting only the names in its
    // IsMember list.
    const auto tipo = tipoPorNome(QString::fromStdString(o.formato));
    // The export table is read at position value − 1, so an enumerator of 1 selects entry 0.
    const QString ext = tiposExportacao().at(int(*tipo) - 1).extensao;
    const QString tipoRelatorio = QString::fromStdString(o.tipo);
    const QDateTime agora = QDateTime::currentDateTime();
    const auto caminho = [&](const QString &nome) { return QDir(pasta).filePath(nome + ext); };
    // gravados is captured by reference, so it holds every name gravar appended. It is inserted
    // again because the array put in at the start was a copy and is still empty.
    const auto fim = [&](bool ok) {
        resultadoJson().insert(QStringLiteral("arquivos"), gravados);
        return ok ? 0 : 1;
    };

    // contribuintes and declarantes read every record and ignore the declaration filter.
    if (tipoRelatorio == QStringLiteral("contribuintes")) {
        const auto linhas = lerContribuintesRelatorio(dm);
        if (linhas.isEmpty())
            return escreverErro(SemRegistrosContribuintes), 1;
        return fim(
            gravar(secoesContribuintes(linhas, agora), caminho(QStringLiteral("Contribuintes")), *tipo, paraSaida, gravados));
    }
    if (tipoRelatorio == QStringLiteral("declarantes")) {
        const auto linhas = lerDeclarantesRelatorio(dm);
        if (linhas.isEmpty())
            return escreverErro(SemRegistrosDeclarantes), 1;
        return fim(gravar(secoesDeclarantes(linhas, agora), caminho(QStringLiteral("Declarantes")), *tipo, paraSaida, gravados));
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
        // Only declarations with stored findings are loaded, all into one store, giving one report
        // for the whole filter.
        for (const EntradaGuia &g : guias)
            if (dm.errosConta(g.chave) > 0)
                CarregaInconsistencias(dm, g.chave, store);
        const auto linhas = linhasRelatorioErros(store);
        if (linhas.isEmpty())
            return escreverErro(QStringLiteral("Não existem registros no relatório para esta seleção.")), 1;
        return fim(gravar(secoesErros(linhas, agora), caminho(QStringLiteral("Inconsistencias")), *tipo, paraSaida, gravados));
    }
    // Tested after inconsistencias, which is always one document however many declarations the
    // filter chose.
    if (paraSaida && guias.size() > 1) {
        escreverErro(QStringLiteral("--destino - escreve um só documento, e o filtro escolheu %1 KEM-ST: restrinja o filtro "
                                    "(--uf, --ie, --periodo) ou indique uma pasta.")
                         .arg(guias.size()));
        return 1;
    }

    ProgressoTerminal progresso;
    bool ok = true;
    for (int i = 0; i < guias.size(); ++i) {
        // The month is zero-padded to two digits and followed directly by the year; month 3
        // becomes "03".
        const ChaveDeclaracao &k = guias[i].chave;
        // the registration may hold anything an imported table held
        const QString nome = QStringLiteral("KEMST_%1_%2_%3%4")
                                 .arg(parteNomeArquivo(SiglaDaUF(k.guf)), parteNomeArquivo(k.gcgcte),
                                      QString::number(k.gmes).rightJustified(2, u'0'), QString::number(k.gano));
        // gravar is called before "&& ok", so after one failure the remaining declarations are
        // still written, and ok stays false.
        ok = gravar(secoesDeclaracao(lerDadosDeclaracao(dm, k), agora), caminho(nome), *tipo, paraSaida, gravados) && ok;
        progresso.passo(i + 1, guias.size());
    }
    return fim(ok);
}

void registrar(CLI::App &app, Contexto &ctx)
{
    auto *cmd = app.add_subcommand("relatorio", "Grava os relatórios em arquivos: declaracoes (uma por arquivo, com os "
                                                "anexos), contribuintes, declarantes ou inconsistencias");
    auto o = std::make_shared<OpcoesRelatorio>(); // lives as long as the command
    cmd->add_option("tipo", o->tipo, "declaracoes, contribuintes, declarantes ou inconsistencias")
        ->required()
        ->check(CLI::IsMember({"declaracoes", "contribuintes", "declarantes", "inconsistencias"}));
    cmd->add_option("--destino", o->destino,
                    "Pasta onde os arquivos serão criados (- escreve o relatório na saída padrão, quando é um só)")
        ->required();
    cmd->add_option("--formato", o->formato, "pdf, doc, xls, txt, csv, wmf ou htm (padrão pdf)")
        ->check(CLI::IsMember({"pdf", "doc", "xls", "txt", "csv", "wmf", "htm"}));
    o->filtro.registrar(cmd, true);
    opcaoJson(cmd);
    // The status of executar becomes the process exit status stored in the context.
    cmd->callback([&ctx, o] { ctx.codigoSaida = executar(ctx, *o); });
}

} // namespace

// The public entry point; the registration itself is done in registrar.
void registrarComandosRelatorio(CLI::App &app, Contexto &ctx) { registrar(app, ctx); }

} // namespace kemst::cli
