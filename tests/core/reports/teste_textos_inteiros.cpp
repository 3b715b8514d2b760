// Every value the registers and the declaration accept prints whole: the widest amounts
// (13 integer digits) and the longest names, job titles and e-mail addresses. Checked in
// the page model (each text no wider than its box) and on the page poppler renders from
// our PDF (the ink of each amount as wide as the amount).
#include "core/reports/apoio_relatorios.h"

#include "storage/auxiliares.h"
#include "reports/cabecalho_relatorio.h"
#include "reports/exportacao_relatorio.h"
#include "reports/relatorio_declaracao.h"
#include "reports/relatorios_listas.h"

#include <QColor>
#include <QTemporaryDir>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>

using namespace kemst;
using namespace kemst::teste;

namespace {

const QDateTime Impressao(QDate(2017, 3, 2), QTime(14, 5, 9));
// 13 integer digits and two decimals: the widest amount a fixed-width field holds
const Dinheiro Maximo = Dinheiro::deCentavos(999999999999999LL);
const QString MaximoImpresso = QStringLiteral("9.999.999.999.999,99");
// wide letters, the longest each column accepts
const QString NomeLongo = QString(50, u'W');
const QString CargoLongo = QStringLiteral("Diretora Administrativa e Financeira Substituta MW");
const QString EmailLongo =
    QStringLiteral("maria.aparecida.wanderley.figueiredo.albuquerque@departamento-fiscal.exemplo-empresa.com.br");

DadosRelatorioDeclaracao dadosMaximos()
{
    DadosRelatorioDeclaracao d;
    d.chave = {35, QStringLiteral("110042490114"), 5, 2016};
    Declaracao k;
    k.chave = d.chave;
    for (Dinheiro *v :
         {&k.produtos,   &k.ipi,       &k.despesas,     &k.baseProp,     &k.icmsProp,  &k.baseSubst,    &k.retido,
          &k.devolucao,  &k.ressarcim, &k.crAnterior,   &k.autuacoes,    &k.devido,    &k.repasse,      &k.repasseOut,
          &k.crSeguinte, &k.recolher,  &k.icmsDevidoEc, &k.devolucoesEc, &k.pgtoAntEc, &k.totIcmsDevEc, &k.totIcmsAmpara})
        *v = Maximo;
    k.local = QString(50, u'M');
    k.data = QStringLiteral("10062016");
    d.declaracao = k;
    d.contribuinte.uffav = 35;
    d.contribuinte.cgcte = d.chave.gcgcte;
    d.contribuinte.cnpj = 1234567000195;
    d.contribuinte.nome = NomeLongo;
    d.contribuinte.endereco = QString(50, u'M');
    d.declarante.cpf = 52998224725;
    d.declarante.nome = NomeLongo;
    d.declarante.cargo = CargoLongo;
    d.declarante.email = EmailLongo;
    for (int i = 0; i < 6; ++i)
        d.vencimentos << Vencimento{d.chave, QStringLiteral("1") + QString::number(i) + QStringLiteral("062016"), Maximo, Maximo};
    d.anexo1 << LinhaAnexo12{d.chave,
                             QStringLiteral("9999999999999"),
                             QStringLiteral("WWW"),
                             QStringLiteral("99999999999999"),
                             QStringLiteral("01052016"),
                             Maximo};
    d.anexo3 << LinhaAnexo3{d.chave, QStringLiteral("99999999999999"), Maximo, Maximo};
    d.anexoEC87 << LinhaAnexoEC87{1, d.chave, QStringLiteral("10052016"), Maximo, QStringLiteral("10052016"), Maximo};
    return d;
}

// Every text of the document fits its box; the texts of each page joined without
// separators (a wrapped value's lines follow one another).
::testing::AssertionResult cabeTudo(const DocumentoRelatorio &doc)
{
    for (int n = 0; n < doc.paginas.size(); ++n)
        for (const ItemPagina &i : doc.paginas[n].itens)
            if (i.tipo == ItemPagina::Texto && larguraTexto(i.texto, i.fonte) > i.area.width() + 0.01)
                return ::testing::AssertionFailure()
                       << "page " << n + 1 << ": \"" << i.texto.toStdString() << "\" is " << larguraTexto(i.texto, i.fonte)
                       << " pt wide in a box of " << i.area.width() << " pt";
    return ::testing::AssertionSuccess();
}
// The texts of the document joined without blanks (a wrapped value's lines follow one
// another; the blank where a line was broken is not printed).
QString semBrancos(QString t) { return t.remove(u' '); }
QString juntos(const DocumentoRelatorio &doc)
{
    QString t;
    for (const Pagina &p : doc.paginas)
        for (const ItemPagina &i : p.itens)
            t += i.texto;
    return semBrancos(t);
}

class TextosInteiros : public ::testing::Test {
protected:
    static void SetUpTestSuite() { carregarEstados({{QStringLiteral("SP"), QStringLiteral("35"), QStringLiteral("São Paulo")}}); }
};

TEST_F(TextosInteiros, CadaTextoCabeNaSuaCaixa)
{
    const DocumentoRelatorio declaracao = montarDocumento(secoesDeclaracao(dadosMaximos(), Impressao));
    EXPECT_TRUE(cabeTudo(declaracao));
    EXPECT_EQ(valorRelatorio(Maximo), MaximoImpresso);
    // 21 amounts of the main report, 12 of the due dates, 5 of the annexes
    EXPECT_EQ(juntos(declaracao).count(MaximoImpresso), 21 + 12 + 5);
    for (const QString &t : {NomeLongo, EmailLongo, CargoLongo, QString(50, u'M')})
        EXPECT_TRUE(juntos(declaracao).contains(semBrancos(t))) << t.toStdString();

    Declarante dc;
    dc.cpf = 52998224725;
    dc.nome = NomeLongo;
    dc.cargo = CargoLongo;
    dc.email = EmailLongo;
    const DocumentoRelatorio declarantes = montarDocumento(secoesDeclarantes({dc, dc}, Impressao));
    EXPECT_TRUE(cabeTudo(declarantes));
    EXPECT_EQ(juntos(declarantes).count(NomeLongo), 2);
    EXPECT_EQ(juntos(declarantes).count(EmailLongo), 2);
    EXPECT_EQ(juntos(declarantes).count(semBrancos(CargoLongo)), 2);

    Contribuinte c;
    c.uffav = 35;
    c.cgcte = QStringLiteral("99999999999999");
    c.cnpj = 99999999999999;
    c.nome = NomeLongo;
    const DocumentoRelatorio contribuintes = montarDocumento(secoesContribuintes({c}, Impressao));
    EXPECT_TRUE(cabeTudo(contribuintes));
    EXPECT_TRUE(juntos(contribuintes).contains(NomeLongo));
}

TEST_F(TextosInteiros, ValoresMaximosInteirosNaPaginaDesenhada)
{
    // Our PDF drawn by poppler at 4 pixels per point: inside the box of each amount the
    // ink spans the whole amount (a box that cuts it leaves its first digits out).
    const DocumentoRelatorio doc = montarDocumento(secoesDeclaracao(dadosMaximos(), Impressao));
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("maximo.pdf"));
    gravarPdf(doc, arquivo);
    std::unique_ptr<poppler::document> pdf(poppler::document::load_from_file(arquivo.toStdString()));
    ASSERT_TRUE(pdf);
    ASSERT_TRUE(poppler::page_renderer::can_render());
    std::unique_ptr<poppler::page> pagina(pdf->create_page(0));
    poppler::page_renderer r;
    r.set_image_format(poppler::image::format_argb32);
    constexpr double Escala = 4;
    const poppler::image img = r.render_page(pagina.get(), 72 * Escala, 72 * Escala);
    ASSERT_TRUE(img.is_valid());
    const auto escuro = [&](int x, int y) {
        const auto *p = reinterpret_cast<const quint32 *>(img.const_data() + qsizetype(y) * img.bytes_per_row()) + x;
        return qGray(QRgb(*p)) < 128;
    };
    const double largura = larguraTexto(MaximoImpresso, FonteItem{8, false});
    int conferidos = 0;
    for (const ItemPagina &i : doc.paginas[0].itens) {
        if (i.tipo != ItemPagina::Texto || i.texto != MaximoImpresso)
            continue;
        int esquerda = img.width(), direita = -1;
        for (int y = int(i.area.top() * Escala); y < int(i.area.bottom() * Escala); ++y)
            for (int x = int(i.area.left() * Escala); x < std::min(img.width(), int(i.area.right() * Escala) + 1); ++x)
                if (escuro(x, y)) {
                    esquerda = std::min(esquerda, x);
                    direita = std::max(direita, x);
                }
        ASSERT_GE(direita, 0) << "no ink at " << i.area.left() << "," << i.area.top();
        EXPECT_GE((direita - esquerda + 1) / Escala, largura - 1.5)
            << "amount at " << i.area.left() << "," << i.area.top() << " in a box of " << i.area.width() << " pt";
        ++conferidos;
    }
    EXPECT_EQ(conferidos, 21 + 12);
}

} // namespace
