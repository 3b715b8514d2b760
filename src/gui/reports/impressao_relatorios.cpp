/*
 * Starts each report from the windows and sends it to the preview, the printer or a PDF file. The
 * three report functions read their data, build the sections stamped with the current time, and
 * pass them to mostrarOuImprimir, which picks the destination. Any std::exception thrown along the
 * way is caught and shown through the Interacao as a warning carrying the exception's text.
 */
#include "gui/reports/impressao_relatorios.h"

#include "gui/comum/caixas.h"
#include "gui/comum/campos.h"
#include "storage/dmkemst.h"
#include "reports/exportacao_relatorio.h"
#include "validation/inconsistencias.h"
#include "storage/interacao.h"
#include "reports/relatorio_declaracao.h"
#include "reports/relatorios_listas.h"
#include "gui/reports/visualizador_relatorio.h"

#include <QApplication>
#include <QPrinter>

namespace kemst {

namespace {

const QString FalhaImpressao = QStringLiteral("Não foi possível concluir a impressão: \r\r");

void falhou(Interacao &i, const std::exception &e)
{
    i.mensagem(QStringLiteral("Erro"), FalhaImpressao + QString::fromUtf8(e.what()), Icone::Aviso);
}

} // namespace

void mostrarOuImprimir(QVector<SecaoRelatorio> secoes, bool previa, QWidget *pai)
{
    if (!pai)
        pai = QApplication::activeWindow();
    if (previa) {
        // The preview lives on the stack and exibirModal returns only after it closes, so the
        // sections are moved into it and end with it.
        TfrmVisualizador v(std::move(secoes), pai);
        exibirModal(v);
        return;
    }
    if (!impressoraInstalada()) {
        // the program's own PDF output is the printer of a machine without one
        const QString arquivo = escolherArquivoPdf(pai);
        if (!arquivo.isEmpty())
            gravarPdf(std::move(secoes), arquivo);
        return;
    }
    QPrinter impressora(QPrinter::HighResolution);
    prepararImpressoraPadrao(impressora);
    // Default printer at high resolution, then the optional hook, then every page laid out at once
    // and printed with no range (de = ate = 0).
    imprimirDocumento(impressora, montarDocumento(std::move(secoes)));
}

void relatorioDeclaracoes(TDMKEMST &dm, const QVector<ChaveDeclaracao> &chaves, bool previa, Interacao &i)
{
    // Reports run in key order, each with its own timestamp; the first one that throws shows its
    // error and the remaining keys are skipped.
    for (const ChaveDeclaracao &k : chaves) {
        try {
            mostrarOuImprimir(secoesDeclaracao(lerDadosDeclaracao(dm, k), QDateTime::currentDateTime()), previa);
        } catch (const std::exception &e) {
            falhou(i, e);
            return;
        }
    }
}

void relatorioListaCadastro(TDMKEMST &dm, bool contribuintes, bool previa, Interacao &i)
{
    try {
        const QDateTime agora = QDateTime::currentDateTime();
        if (contribuintes) {
            const auto linhas = lerContribuintesRelatorio(dm);
            if (linhas.isEmpty())
                return i.aviso(QStringLiteral("Atenção"), SemRegistrosContribuintes);
            mostrarOuImprimir(secoesContribuintes(linhas, agora), previa);
        } else {
            const auto linhas = lerDeclarantesRelatorio(dm);
            if (linhas.isEmpty())
                return i.aviso(QStringLiteral("Atenção"), SemRegistrosDeclarantes);
            mostrarOuImprimir(secoesDeclarantes(linhas, agora), previa);
        }
    } catch (const std::exception &e) {
        falhou(i, e);
    }
}

void relatorioInconsistencias(bool previa, Interacao &i)
{
    TCtrlInconsistencias vazio;
    // When there is no inconsistency store, an empty local store is used, so the report is still
    // produced with no error rows.
    const TCtrlInconsistencias *store = CtrlInconsistencias() ? CtrlInconsistencias() : &vazio;
    try {
        const auto secoes = secoesErros(linhasRelatorioErros(*store), QDateTime::currentDateTime());
        mostrarOuImprimir(secoes, previa);
    } catch (const std::exception &e) {
        falhou(i, e);
    }
}

} // namespace kemst
