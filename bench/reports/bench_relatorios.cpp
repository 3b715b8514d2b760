// The printed declaration with many Annex I lines. Prints, in one run:
//  - layout + PDF of the composite report, beside a bare loop that draws the same lines
//    with QPdfWriter (same fonts, page size and lines per page);
//  - the time until the preview shows its first page;
//  - the peak memory of the run.
// Run: bench_relatorios [linhas]
#include "storage/auxiliares.h"
#include "reports/cabecalho_relatorio.h"
#include "reports/exportacao_relatorio.h"
#include "reports/relatorio_declaracao.h"
#include "gui/reports/visualizador_relatorio.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

using namespace kemst;

namespace {

DadosRelatorioDeclaracao dados(int linhas)
{
    DadosRelatorioDeclaracao d;
    d.chave = {35, QStringLiteral("110042490114"), 5, 2016};
    Declaracao k;
    k.chave = d.chave;
    k.produtos = Dinheiro::deCentavos(123456);
    d.declaracao = k;
    d.contribuinte = {35, d.chave.gcgcte, 11222333000181, QStringLiteral("Comercial Andrade Ltda"),
                      QStringLiteral("Rua das Flores, 10"), QStringLiteral("Campinas"), 35, {}, 19, 32345678};
    d.declarante.cpf = 52998224725;
    d.declarante.nome = QStringLiteral("Maria Souza");
    for (int i = 0; i < linhas; ++i)
        d.anexo1 << LinhaAnexo12{d.chave, QString::number(100001 + i), QStringLiteral("1"), QStringLiteral("2243658792"),
                                 QStringLiteral("01052016"), Dinheiro::deCentavos(123456 + i)};
    return d;
}

// The same lines drawn straight with QPdfWriter: 5 texts a line, 66 lines a page.
void lacoSimples(const DadosRelatorioDeclaracao &d, const QString &arquivo)
{
    QPdfWriter pdf(arquivo);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setResolution(720);
    QPainter p(&pdf);
    p.scale(10, 10);
    p.setFont(fonteRelatorio(FonteItem{8, false}));
    int naPagina = 0;
    double y = 100;
    for (const LinhaAnexo12 &l : d.anexo1) {
        if (naPagina == 66) {
            pdf.newPage();
            naPagina = 0;
            y = 100;
        }
        p.drawText(QRectF(28, y, 90, 11), Qt::AlignLeft | Qt::AlignVCenter, l.numero);
        p.drawText(QRectF(123, y, 50, 11), Qt::AlignLeft | Qt::AlignVCenter, l.serie);
        p.drawText(QRectF(178, y, 120, 11), Qt::AlignLeft | Qt::AlignVCenter, l.cgcte);
        p.drawText(QRectF(303, y, 100, 11), Qt::AlignHCenter | Qt::AlignVCenter, dataRelatorio(l.dataEmissao));
        p.drawText(QRectF(408, y, 158, 11), Qt::AlignRight | Qt::AlignVCenter, l.valor.formatado());
        y += 11;
        ++naPagina;
    }
}

double segundos(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    carregarEstados({{QStringLiteral("SP"), QStringLiteral("35"), QStringLiteral("São Paulo")}});
    QTemporaryDir dir;
    const DadosRelatorioDeclaracao d = dados(n);
    const QDateTime agora = QDateTime::currentDateTime();

    // time until the preview shows its first page
    QElapsedTimer t;
    t.start();
    {
        TfrmVisualizador v(secoesDeclaracao(d, agora));
        v.show();
        while (v.quantidadePaginas() == 0)
            QApplication::processEvents();
        v.repaint();
        const double primeira = segundos(t);
        std::printf("preview: primeira página em %.3f s (%d página(s) prontas nesse momento)\n", primeira,
                    v.quantidadePaginas());
        v.concluirLayout();
        std::printf("preview: %d páginas dispostas em %.3f s\n", v.quantidadePaginas(), segundos(t));
    }

    t.restart();
    lacoSimples(d, dir.filePath(QStringLiteral("simples.pdf")));
    const double simples = segundos(t);

    t.restart();
    const DocumentoRelatorio doc = montarDocumento(secoesDeclaracao(d, agora));
    const double layout = segundos(t);
    gravarPdf(doc, dir.filePath(QStringLiteral("relatorio.pdf")));
    const double total = segundos(t);

    std::printf("%d linhas do Anexo I, %lld páginas\n", n, static_cast<long long>(doc.paginas.size()));
    std::printf("layout + PDF: %.3f s (layout %.3f s)\n", total, layout);
    std::printf("laço simples com QPdfWriter: %.3f s\n", simples);
    std::printf("razão: %.2f× (meta ≤ 2×)\n", total / simples);
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    std::printf("pico de memória: %.1f MiB\n", double(r.ru_maxrss) / 1024.0);
    return 0;
}
