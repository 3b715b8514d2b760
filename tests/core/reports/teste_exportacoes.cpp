// Every export type written from one declaration report and read back by a reader of
// the distribution: xlrd, unrtf, wmf2svg, Python's csv and html.parser, poppler.
#include "apoio_relatorios.h"

#include "auxiliares.h"
#include "exportacao_relatorio.h"
#include "relatorio_declaracao.h"
#include "texto1252.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kemst;
using namespace kemst::teste;

namespace {

DocumentoRelatorio documentoExemplo()
{
    DadosRelatorioDeclaracao d;
    d.chave = {35, QStringLiteral("110042490114"), 5, 2016};
    Declaracao k;
    k.chave = d.chave;
    k.produtos = Dinheiro::deCentavos(123456);
    k.retido = Dinheiro::deCentavos(10000);
    k.observacao = QStringLiteral("Observação: ação, função");
    d.declaracao = k;
    d.contribuinte.uffav = 35;
    d.contribuinte.cgcte = d.chave.gcgcte;
    d.contribuinte.cnpj = 1234567000195;
    d.contribuinte.nome = QStringLiteral("Comercial Andrade Ltda");
    d.declarante.cpf = 52998224725;
    d.declarante.nome = QStringLiteral("Maria Souza");
    d.vencimentos << Vencimento{d.chave, QStringLiteral("10062016"), Dinheiro::deCentavos(10000), Dinheiro::deCentavos(250)};
    for (int i = 0; i < 80; ++i)
        d.anexo1 << LinhaAnexo12{d.chave, QString::number(1001 + i), QStringLiteral("1"), QStringLiteral("2243658792"),
                                 QStringLiteral("01052016"), Dinheiro::deCentavos(123456789 + i)};
    return montarDocumento(secoesDeclaracao(d, QDateTime(QDate(2017, 3, 2), QTime(14, 5, 9))));
}

class Exportacoes : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        carregarEstados({{QStringLiteral("SP"), QStringLiteral("35"), QStringLiteral("São Paulo")}});
        doc_ = new DocumentoRelatorio(documentoExemplo());
    }
    static void TearDownTestSuite() { delete doc_; }
    QString exportar(TipoExportacao t, const QString &nome)
    {
        const QString arquivo = dir_.filePath(nome);
        const QStringList feitos = exportarRelatorio(*doc_, t, arquivo);
        EXPECT_FALSE(feitos.isEmpty());
        return arquivo;
    }
    static DocumentoRelatorio *doc_;
    QTemporaryDir dir_;
};
DocumentoRelatorio *Exportacoes::doc_ = nullptr;

QString python(const QString &codigo, const QString &arquivo)
{
    int codigoSaida = -1;
    // the distribution's interpreter, which the distribution's readers belong to
    const QString interpretador = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                     : QStringLiteral("python3");
    const QString saida = rodar(interpretador, {QStringLiteral("-c"), codigo, arquivo}, &codigoSaida);
    EXPECT_EQ(codigoSaida, 0) << saida.toStdString();
    return saida;
}

TEST_F(Exportacoes, PdfTemTextoSelecionavelEmTodasAsPaginas)
{
    ASSERT_GE(doc_->paginas.size(), 3);
    const QStringList p = textoPdf(exportar(TipoExportacao::Pdf, QStringLiteral("r.pdf")));
    ASSERT_EQ(p.size(), doc_->paginas.size());
    EXPECT_TRUE(naOrdem(p[0], {QStringLiteral("Valor dos Produtos: 1.234,56"), QStringLiteral("Observação: ação, função")}));
    EXPECT_TRUE(naOrdem(p.last(), {QStringLiteral("1080 1 2243658792 01/05/2016 1.234.568,68"),
                                   QStringLiteral("Página: ") + QString::number(p.size())}));
}

TEST_F(Exportacoes, PlanilhaComUmaCelulaPorCampo)
{
    const QString saida = python(QStringLiteral(
        "import sys, xlrd\n"
        "b = xlrd.open_workbook(sys.argv[1])\n"
        "s = b.sheet_by_index(0)\n"
        "for r in range(s.nrows):\n"
        "    print('|'.join(str(c.value) for c in s.row(r) if c.value != ''))\n"), exportar(TipoExportacao::Excel, QStringLiteral("r.xls")));
    const QStringList linhas = saida.split(u'\n');
    EXPECT_TRUE(linhas.contains(QStringLiteral("Valor dos Produtos:|1.234,56"))) << saida.toStdString();
    EXPECT_TRUE(linhas.contains(QStringLiteral("1001|1|2243658792|01/05/2016|1.234.567,89"))) << saida.toStdString();
    EXPECT_TRUE(linhas.contains(QStringLiteral("1080|1|2243658792|01/05/2016|1.234.568,68")));
    EXPECT_TRUE(linhas.contains(QStringLiteral("OBSERVAÇÕES:")));
    // the annex values fall in one column on every page
    const QString colunas = python(QStringLiteral(
        "import sys, xlrd\n"
        "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
        "print(sorted({c for r in range(s.nrows) for c in range(s.ncols) if str(s.cell_value(r, c)).startswith('1.234.567,')}))\n"),
        dir_.filePath(QStringLiteral("r.xls")));
    EXPECT_EQ(colunas.trimmed().count(u','), 0) << colunas.toStdString();
}

TEST_F(Exportacoes, DocumentoRtfLidoPeloUnrtf)
{
    const QString arquivo = exportar(TipoExportacao::Word, QStringLiteral("r.doc"));
    int codigo = -1;
    // unrtf writes the text in the document's code page (Windows-1252)
    const QString saida = deWin1252(rodarBytes(QStringLiteral("unrtf"), {QStringLiteral("--text"), arquivo}, &codigo));
    ASSERT_EQ(codigo, 0) << saida.toStdString();
    EXPECT_TRUE(naOrdem(saida.simplified(), {QStringLiteral("Valor dos Produtos: 1.234,56"),
                                             QStringLiteral("Observação: ação, função"),
                                             QStringLiteral("ANEXO I - Detalhamento das Devoluções de Vendas de Mercadorias"),
                                             QStringLiteral("1001 1 2243658792 01/05/2016 1.234.567,89")}))
        << saida.toStdString();
}

TEST_F(Exportacoes, TextoSimplesETextoSeparadoPorVirgulas)
{
    QFile t(exportar(TipoExportacao::Texto, QStringLiteral("r.txt")));
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    const QString texto = deWin1252(t.readAll());
    EXPECT_EQ(texto.count(u'\f'), doc_->paginas.size() - 1);
    const QStringList linhas = texto.split(QStringLiteral("\r\n"));
    const auto produtos = std::find_if(linhas.begin(), linhas.end(),
                                       [](const QString &l) { return l.contains(QStringLiteral("Valor dos Produtos:")); });
    ASSERT_NE(produtos, linhas.end());
    EXPECT_TRUE(produtos->endsWith(QStringLiteral("1.234,56")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Observação: ação, função")));

    const QString csv = python(QStringLiteral(
        "import sys, csv\n"
        "with open(sys.argv[1], encoding='cp1252', newline='') as f:\n"
        "    for row in csv.reader(f):\n"
        "        print('|'.join(row))\n"), exportar(TipoExportacao::TextoVirgula, QStringLiteral("v.txt")));
    const QStringList c = csv.split(u'\n');
    EXPECT_TRUE(c.contains(QStringLiteral("Valor dos Produtos:|1.234,56"))) << csv.toStdString();
    EXPECT_TRUE(c.contains(QStringLiteral("1001|1|2243658792|01/05/2016|1.234.567,89")));
    EXPECT_TRUE(c.contains(QStringLiteral("Observação: ação, função")));
}

TEST_F(Exportacoes, PaginaHtmlLidaPeloHtmlParser)
{
    const QString saida = python(QStringLiteral(
        "import sys\n"
        "from html.parser import HTMLParser\n"
        "class P(HTMLParser):\n"
        "    def __init__(self):\n"
        "        super().__init__(); self.pages = 0; self.texts = []\n"
        "    def handle_starttag(self, tag, attrs):\n"
        "        if dict(attrs).get('class') == 'pagina': self.pages += 1\n"
        "    def handle_data(self, d):\n"
        "        if d.strip() and self.lasttag == 'div': self.texts.append(d)\n"
        "p = P(); p.feed(open(sys.argv[1], encoding='utf-8').read())\n"
        "print(p.pages)\n"
        "print('|'.join(p.texts))\n"), exportar(TipoExportacao::Html, QStringLiteral("r.htm")));
    const QStringList l = saida.split(u'\n');
    ASSERT_GE(l.size(), 2);
    EXPECT_EQ(l[0].toInt(), doc_->paginas.size());
    EXPECT_TRUE(naOrdem(l[1], {QStringLiteral("Valor dos Produtos:|1.234,56"), QStringLiteral("Observação: ação, função"),
                               QStringLiteral("1001|1|2243658792|01/05/2016|1.234.567,89")}));
}

TEST_F(Exportacoes, UmMetarquivoPorPaginaLidoPeloWmf2svg)
{
    const QString arquivo = dir_.filePath(QStringLiteral("r.wmf"));
    const QStringList feitos = exportarRelatorio(*doc_, TipoExportacao::Wmf, arquivo);
    ASSERT_EQ(feitos.size(), doc_->paginas.size());
    EXPECT_EQ(feitos[0], arquivo);
    EXPECT_EQ(feitos[1], dir_.filePath(QStringLiteral("r_2.wmf")));
    QStringList textos;
    for (const QString &f : {feitos.first(), feitos.last()}) {
        const QString svg = f + QStringLiteral(".svg");
        int codigo = -1;
        const QString saida = rodar(QStringLiteral("wmf2svg"), {QStringLiteral("-o"), svg, f}, &codigo);
        ASSERT_EQ(codigo, 0) << saida.toStdString();
        QFile svgLido(svg);
        ASSERT_TRUE(svgLido.open(QIODevice::ReadOnly));
        // the footer picture of the main report, as a picture
        EXPECT_EQ(svgLido.readAll().contains("<image"), f == feitos.first());
        // wmf2svg copies the metafile's Windows-1252 bytes into its text elements
        textos << python(QStringLiteral(
            "import sys, re, html\n"
            "d = open(sys.argv[1], 'rb').read().decode('cp1252')\n"
            "print('|'.join(html.unescape(t.strip()) for t in re.findall(r'<text[^>]*>([^<]*)</text>', d)))\n"), svg);
    }
    EXPECT_TRUE(naOrdem(textos[0], {QStringLiteral("Valor dos Produtos:|1.234,56"), QStringLiteral("Observação: ação, função")}))
        << textos[0].toStdString();
    EXPECT_TRUE(naOrdem(textos[1], {QStringLiteral("1080|1|2243658792|01/05/2016|1.234.568,68")})) << textos[1].toStdString();
}

TEST(NomesExportacao, ExtensaoAcrescentadaSoQuandoFalta)
{
    struct Caso {
        TipoExportacao tipo;
        const char *nome, *esperado;
    };
    const Caso casos[] = {
        {TipoExportacao::Html, "/tmp/r.HTML", "/tmp/r.HTML"},  {TipoExportacao::Html, "/tmp/r", "/tmp/r.htm"},
        {TipoExportacao::Html, "/tmp/r.htm", "/tmp/r.htm"},    {TipoExportacao::Pdf, "/tmp/r.PDF", "/tmp/r.PDF"},
        {TipoExportacao::Pdf, "/tmp/r.txt", "/tmp/r.txt.pdf"}, {TipoExportacao::TextoVirgula, "/tmp/r", "/tmp/r.txt"},
        {TipoExportacao::Excel, "/tmp/r.xls", "/tmp/r.xls"},   {TipoExportacao::Word, "/tmp/r.html", "/tmp/r.html.doc"},
        {TipoExportacao::Wmf, "/tmp/r", "/tmp/r.wmf"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(nomeComExtensao(QString::fromUtf8(c.nome), c.tipo), QString::fromUtf8(c.esperado)) << c.nome;
    ASSERT_EQ(tiposExportacao().size(), 7);
    EXPECT_EQ(tiposExportacao()[4].filtro, QStringLiteral("Arquivo Texto Separado por Vírgula(*.txt)"));
}

TEST(NomesExportacao, PastaInexistenteFalhaComErro)
{
    DocumentoRelatorio d;
    d.paginas.resize(1);
    for (int t = 1; t <= 7; ++t)
        EXPECT_THROW(exportarRelatorio(d, TipoExportacao(t), QStringLiteral("/nao/existe/r.x")), ErroExportacao) << t;
}

} // namespace
