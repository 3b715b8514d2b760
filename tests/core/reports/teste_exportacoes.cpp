// Every export type written from one declaration report and read back by a reader of
// the distribution: xlrd, unrtf, wmf2svg, Python's csv and html.parser, poppler.
#include "core/reports/apoio_relatorios.h"

#include "storage/auxiliares.h"
#include "reports/exportacao_relatorio.h"
#include "reports/relatorio_declaracao.h"
#include "storage/texto1252.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kemst;
using namespace kemst::teste;

namespace {

QVector<SecaoRelatorio> secoesExemplo()
{
    DadosRelatorioDeclaracao d;
    // The key is state code, registration, month and year; the contribuinte's cgcte is later
    // copied from its registration field so the two agree.
    d.chave = {35, QStringLiteral("110042490114"), 5, 2016};
    Declaracao k;
    k.chave = d.chave;
    // 123456 cents is read back as "1.234,56" in the text exports and as the number 1234.56 in the
    // spreadsheet.
    k.produtos = Dinheiro::deCentavos(123456);
    k.retido = Dinheiro::deCentavos(10000);
    // Accented characters here check that every exporter keeps non-ASCII text, whatever encoding
    // it uses.
    k.observacao = QStringLiteral("Observação: ação, função");
    d.declaracao = k;
    d.contribuinte.uffav = 35;
    d.contribuinte.cgcte = d.chave.gcgcte;
    d.contribuinte.cnpj = 1234567000195;
    d.contribuinte.nome = QStringLiteral("Comercial Andrade Ltda");
    d.declarante.cpf = 52998224725;
    d.declarante.nome = QStringLiteral("Maria Souza");
    // A single due date fills only the first of the due-date lines.
    d.vencimentos << Vencimento{d.chave, QStringLiteral("10062016"), Dinheiro::deCentavos(10000), Dinheiro::deCentavos(250)};
    // Eighty lines are enough for the annex to run past one page, which the PDF test needs (at
    // least three pages in all).
    for (int i = 0; i < 80; ++i)
        d.anexo1 << LinhaAnexo12{d.chave, QString::number(1001 + i), QStringLiteral("1"),
                                 i == 1 ? QStringLiteral("0960012345") : QStringLiteral("2243658792"),
                                 QStringLiteral("01052016"), Dinheiro::deCentavos(123456789 + i)};
    // The print moment is fixed, so two calls lay out the same text. The page-at-a-time test
    // compares files byte for byte and depends on this.
    return secoesDeclaracao(d, QDateTime(QDate(2017, 3, 2), QTime(14, 5, 9)));
}

// The same sections laid out as a whole document; the fixture keeps one copy of it for the suite.
DocumentoRelatorio documentoExemplo() { return montarDocumento(secoesExemplo()); }

// The document is built once for the whole suite and is only read by the tests. Each test gets its
// own temporary directory, so file names such as r.xls can repeat from test to test.
class Exportacoes : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Only state 35 is loaded, which is the state code the example's key uses.
        carregarEstados({{QStringLiteral("SP"), QStringLiteral("35"), QStringLiteral("São Paulo")}});
        // A raw pointer is used because the object lives from SetUpTestSuite to TearDownTestSuite,
        // across every test in between.
        doc_ = new DocumentoRelatorio(documentoExemplo());
    }
    static void TearDownTestSuite() { delete doc_; }
    // Writes the shared document into the test's directory and checks that at least one file was
    // written. It returns the requested path, not the list: for multi-file exports this is only
    // the first file.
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

// Runs an inline Python script with the file as sys.argv[1] and expects exit status 0. The result
// holds standard output followed by standard error, so a traceback ends up in the failure message.
QString python(const QString &codigo, const QString &arquivo)
{
    int codigoSaida = -1;
    // the distribution's interpreter, which the distribution's readers belong to
    const QString interpretador = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                     : QStringLiteral("python3");
    // The file comes after the code given to -c, so the script sees it as sys.argv[1].
    const QString saida = rodar(interpretador, {QStringLiteral("-c"), codigo, arquivo}, &codigoSaida);
    EXPECT_EQ(codigoSaida, 0) << saida.toStdString();
    return saida;
}

// LibreOffice, headless, with a profile of its own in dir: converts the files (in one
// start, which is the slow part) into the format given (a --convert-to argument) and
// returns the files it wrote.
QStringList libreOffice(const QStringList &arquivos, const QString &formato, const QString &extensao, const QString &dir,
                        const QString &filtroEntrada = QString())
{
    // The output goes into dir/lo under the input's base name plus the given extension, so r.xls
    // converted with ".csv" becomes dir/lo/r.csv.
    QStringList args{QStringLiteral("-env:UserInstallation=file://") + dir + QStringLiteral("/perfil-lo"),
                     QStringLiteral("--headless")};
    // An input filter is passed only when given. It forces how the input is read, for example
    // comma-separated text into Calc or HTML into Writer.
    if (!filtroEntrada.isEmpty())
        args << QStringLiteral("--infilter=") + filtroEntrada;
    args << QStringLiteral("--convert-to") << formato << QStringLiteral("--outdir") << dir + QStringLiteral("/lo") << arquivos;
    QProcess p;
    // findExecutable returns an empty path when soffice is missing, so callers run
    // PRECISA_DO_LIBREOFFICE first.
    p.start(QStandardPaths::findExecutable(QStringLiteral("soffice")), args);
    // The exit status is not checked. Success is judged by whether each expected output file
    // exists.
    p.waitForFinished(240000);
    QStringList saidas;
    for (const QString &a : arquivos) {
        saidas << dir + QStringLiteral("/lo/") + QFileInfo(a).completeBaseName() + extensao;
        EXPECT_TRUE(QFile::exists(saidas.last())) << (p.readAllStandardOutput() + p.readAllStandardError()).toStdString();
    }
    return saidas;
}
// Single-file form: returns the one converted path.
QString libreOffice(const QString &arquivo, const QString &formato, const QString &extensao, const QString &dir,
                    const QString &filtroEntrada = QString())
{
    return libreOffice(QStringList{arquivo}, formato, extensao, dir, filtroEntrada).first();
}
// Must come before any other statement of a test, because GTEST_SKIP returns from the test body.
#define PRECISA_DO_LIBREOFFICE()                                                                                       \
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())                                           \
    GTEST_SKIP() << "LibreOffice (soffice) is not installed: scripts/setup installs it"

// Returns an empty string when the file cannot be opened, so the contains checks that follow fail
// instead of crashing.
QString lerUtf8(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The page count must equal the laid-out document's page count. The first page must hold the
// values, and the last page the final annex line (1080, 123456868 cents) before "Página: N", where
// N is the page count.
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
    // Prints each row's non-empty cells joined by '|'. Number cells come out as Python floats, for
    // example 1234.56.
    const QString saida = python(QStringLiteral(
        "import sys, xlrd\n"
        "b = xlrd.open_workbook(sys.argv[1])\n"
        "s = b.sheet_by_index(0)\n"
        "for r in range(s.nrows):\n"
        "    print('|'.join(str(c.value) for c in s.row(r) if c.value != ''))\n"), exportar(TipoExportacao::Excel, QStringLiteral("r.xls")));
    const QStringList linhas = saida.split(u'\n');
    EXPECT_TRUE(linhas.contains(QStringLiteral("Valor dos Produtos:|1234.56"))) << saida.toStdString();
    EXPECT_TRUE(linhas.contains(QStringLiteral("1001|1|2243658792|01/05/2016|1234567.89"))) << saida.toStdString();
    EXPECT_TRUE(linhas.contains(QStringLiteral("1080|1|2243658792|01/05/2016|1234568.68")));
    EXPECT_TRUE(linhas.contains(QStringLiteral("OBSERVAÇÕES:")));
    // the annex values fall in one column on every page
    const QString colunas = python(QStringLiteral(
        "import sys, xlrd\n"
        "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
        "print(sorted({c for r in range(s.nrows) for c in range(s.ncols) if isinstance(s.cell_value(r, c), float) and 1234567 <= s.cell_value(r, c) < 1234569}))\n"),
        dir_.filePath(QStringLiteral("r.xls")));
    // The script prints the sorted set of column indexes holding any annex value (every annex
    // value lies between 1234567.89 and 1234568.68). A list without commas means one column, so
    // rows on later pages did not shift.
    EXPECT_EQ(colunas.trimmed().count(u','), 0) << colunas.toStdString();

    // amounts are number cells shown as "#,##0.00"; registrations, invoice numbers and
    // dates stay text (a leading zero kept)
    const QString tipos = python(QStringLiteral(
        "import sys, xlrd\n"
        "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
        "s = b.sheet_by_index(0)\n"
        "for r in range(s.nrows):\n"
        "    for c in s.row(r):\n"
        "        if c.ctype == xlrd.XL_CELL_NUMBER:\n"
        "            print('N', repr(c.value), b.format_map[b.xf_list[c.xf_index].format_key].format_str)\n"
        "        elif c.ctype == xlrd.XL_CELL_TEXT and c.value[:1].isdigit():\n"
        "            print('T', c.value)\n"), dir_.filePath(QStringLiteral("r.xls")));
    // Each output line is "N value format" for a number cell, or "T text" for a text cell that
    // starts with a digit.
    const QStringList t = tipos.split(u'\n');
    EXPECT_TRUE(t.contains(QStringLiteral("N 1234.56 #,##0.00"))) << tipos.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("N 1234567.89 #,##0.00")));
    EXPECT_TRUE(t.contains(QStringLiteral("T 0960012345")));
    EXPECT_TRUE(t.contains(QStringLiteral("T 1001")));
    EXPECT_TRUE(t.contains(QStringLiteral("T 01/05/2016")));
    // Any text cell starting with "1.234" would be an amount written as formatted text instead of
    // a number.
    EXPECT_FALSE(tipos.contains(QStringLiteral("T 1.234"))) << "no amount left as text";
}

TEST_F(Exportacoes, PlanilhaSomavelNoLibreOffice)
{
    PRECISA_DO_LIBREOFFICE();
    const QString xls = exportar(TipoExportacao::Excel, QStringLiteral("r.xls"));
    // the cells as stored, not as shown: numbers come out plain, texts as they are
    const QString csv = lerUtf8(libreOffice(
        xls, QStringLiteral("csv:Text - txt - csv (StarCalc):124,34,76,1,,0,false,true,false"), QStringLiteral(".csv"),
        dir_.path()));
    // each row's cells without the empty columns between them
    QStringList linhas;
    // Splitting on '|' and dropping empty pieces turns a row such as "Valor do IPI:|||0" into
    // "Valor do IPI:|0".
    for (const QString &l : csv.split(u'\n'))
        linhas << l.trimmed().split(u'|', Qt::SkipEmptyParts).join(u'|');
    EXPECT_TRUE(linhas.contains(QStringLiteral("Valor dos Produtos:|1234.56"))) << csv.toStdString();
    // The example sets no IPI, so the stored cell is the number zero, written plainly as 0.
    EXPECT_TRUE(linhas.contains(QStringLiteral("Valor do IPI:|0")));
    EXPECT_TRUE(linhas.contains(QStringLiteral("1002|1|0960012345|01/05/2016|1234567.9")));
}

TEST_F(Exportacoes, DocumentoRtfLidoPeloUnrtf)
{
    // The Word export is read by an RTF reader even though the file is named .doc.
    const QString arquivo = exportar(TipoExportacao::Word, QStringLiteral("r.doc"));
    int codigo = -1;
    // unrtf writes the text in the document's code page (Windows-1252)
    const QString saida = deWin1252(rodarBytes(QStringLiteral("unrtf"), {QStringLiteral("--text"), arquivo}, &codigo));
    // A nonzero status or a crash of unrtf stops the test before the text checks, with unrtf's
    // output shown.
    ASSERT_EQ(codigo, 0) << saida.toStdString();
    EXPECT_TRUE(naOrdem(saida.simplified(), {QStringLiteral("Valor dos Produtos: 1.234,56"),
                                             QStringLiteral("Observação: ação, função"),
                                             QStringLiteral("ANEXO I - Detalhamento das Devoluções de Vendas de Mercadorias"),
                                             QStringLiteral("1001 1 2243658792 01/05/2016 1.234.567,89")}))
        << saida.toStdString();
}

TEST_F(Exportacoes, TextoSimplesETextoSeparadoPorVirgulas)
{
    // The plain-text export is read raw so its byte-order mark and line ends can be checked.
    QFile t(exportar(TipoExportacao::Texto, QStringLiteral("r.txt")));
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    const QByteArray bytes = t.readAll();
    // UTF-8 with its byte-order mark, which LibreOffice and Excel take without asking
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // Skips the three mark bytes before decoding.
    const QString texto = QString::fromUtf8(bytes.mid(3));
    // Pages are separated by form feeds, so a three-page document holds two.
    EXPECT_EQ(texto.count(u'\f'), doc_->paginas.size() - 1);
    // Lines end in CRLF; splitting on "\r\n" gives one entry per printed line.
    const QStringList linhas = texto.split(QStringLiteral("\r\n"));
    const auto produtos = std::find_if(linhas.begin(), linhas.end(),
                                       [](const QString &l) { return l.contains(QStringLiteral("Valor dos Produtos:")); });
    ASSERT_NE(produtos, linhas.end());
    // The value sits at the end of its label's line.
    EXPECT_TRUE(produtos->endsWith(QStringLiteral("1.234,56")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Observação: ação, função")));

    // utf-8-sig drops the byte-order mark, so the first field does not start with it.
    const QString csv = python(QStringLiteral(
        "import sys, csv\n"
        "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
        "    for row in csv.reader(f):\n"
        "        print('|'.join(row))\n"), exportar(TipoExportacao::TextoVirgula, QStringLiteral("v.txt")));
    const QStringList c = csv.split(u'\n');
    // "1.234,56" holds a comma yet reads back as one field, so the export must quote it.
    EXPECT_TRUE(c.contains(QStringLiteral("Valor dos Produtos:|1.234,56"))) << csv.toStdString();
    EXPECT_TRUE(c.contains(QStringLiteral("1001|1|2243658792|01/05/2016|1.234.567,89")));
    EXPECT_TRUE(c.contains(QStringLiteral("Observação: ação, função")));
    EXPECT_TRUE(c.contains(QStringLiteral("Razão Social:|Comercial Andrade Ltda")));
}

TEST_F(Exportacoes, TextosLidosPeloLibreOfficeComAcentos)
{
    PRECISA_DO_LIBREOFFICE();
    // opened as LibreOffice opens a text file (no character set given): the accents read right
    const QStringList lidos = libreOffice({exportar(TipoExportacao::Texto, QStringLiteral("r.txt")),
                                           exportar(TipoExportacao::TextoVirgula, QStringLiteral("v.txt"))},
                                          QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral(".txt"), dir_.path());
    // Both text files were converted in the one LibreOffice start above.
    for (const QString &arquivo : lidos) {
        const QString lido = lerUtf8(arquivo);
        EXPECT_TRUE(lido.contains(QStringLiteral("Razão Social:"))) << arquivo.toStdString() << lido.left(300).toStdString();
        EXPECT_TRUE(lido.contains(QStringLiteral("Observação: ação, função"))) << arquivo.toStdString();
        // U+FFFD is the replacement character LibreOffice puts in for bytes it could not decode.
        EXPECT_FALSE(lido.contains(QChar(0xFFFD))) << arquivo.toStdString();
    }
    // the comma-separated text in a spreadsheet: one cell per field, the mark not in the first
    const QString celulas = lerUtf8(libreOffice(dir_.filePath(QStringLiteral("v.txt")),
                                                QStringLiteral("csv:Text - txt - csv (StarCalc):124,34,76"),
                                                QStringLiteral(".csv"), dir_.path(),
                                                QStringLiteral("Text - txt - csv (StarCalc):44,34,76")));
    // The comma-separated file is read with a comma (44) separating fields and written with '|'
    // (124), so one cell per field shows as "label|value".
    EXPECT_TRUE(celulas.contains(QStringLiteral("Razão Social:|Comercial Andrade Ltda"))) << celulas.toStdString();
    // The first cell starts with the text itself, so the byte-order mark was not read into the
    // cell.
    EXPECT_TRUE(celulas.startsWith(QStringLiteral("ADMINISTRAÇÃO"))) << celulas.left(60).toStdString();
}

TEST_F(Exportacoes, PaginaHtmlLidaPeloHtmlParser)
{
    // The parser counts elements with class "pagina" and elements whose style mentions absolute
    // positioning. It also collects each non-blank piece of data whose last opened tag was td.
    const QString saida = python(QStringLiteral(
        "import sys\n"
        "from html.parser import HTMLParser\n"
        "class P(HTMLParser):\n"
        "    def __init__(self):\n"
        "        super().__init__(); self.pages = 0; self.texts = []; self.absolute = 0\n"
        "    def handle_starttag(self, tag, attrs):\n"
        "        a = dict(attrs)\n"
        "        if a.get('class') == 'pagina': self.pages += 1\n"
        "        if 'absolute' in (a.get('style') or ''): self.absolute += 1\n"
        "    def handle_data(self, d):\n"
        "        if d.strip() and self.lasttag == 'td': self.texts.append(d)\n"
        "p = P(); p.feed(open(sys.argv[1], encoding='utf-8').read())\n"
        "print(p.pages)\n"
        "print(p.absolute)\n"
        "print('|'.join(p.texts))\n"), exportar(TipoExportacao::Html, QStringLiteral("r.htm")));
    // Output lines: page count, positioned element count, then the cell texts joined by '|'.
    const QStringList l = saida.split(u'\n');
    ASSERT_GE(l.size(), 3);
    EXPECT_EQ(l[0].toInt(), doc_->paginas.size());
    EXPECT_EQ(l[1].toInt(), 0) << "nothing positioned: every line in the normal flow";
    EXPECT_TRUE(naOrdem(l[2], {QStringLiteral("Valor dos Produtos:|1.234,56"), QStringLiteral("Observação: ação, função"),
                               QStringLiteral("1001|1|2243658792|01/05/2016|1.234.567,89"), QStringLiteral("Página: 2"),
                               QStringLiteral("Página: ") + QString::number(doc_->paginas.size())}));
}

TEST_F(Exportacoes, PaginaHtmlNoLibreOfficeUmaPaginaDepoisDaOutra)
{
    // Skipped when soffice is not on the path.
    PRECISA_DO_LIBREOFFICE();
    // opened by the word processor and printed: each page of the report starts a page of
    // its own and the pages come in order, none over another
    const QString pdf = libreOffice(exportar(TipoExportacao::Html, QStringLiteral("r.htm")),
                                    QStringLiteral("pdf:writer_pdf_Export"), QStringLiteral(".pdf"), dir_.path(),
                                    QStringLiteral("HTML (StarWriter)"));
    // Writer may break more pages than the report has, so only a lower bound is checked.
    const QStringList p = textoPdf(pdf);
    ASSERT_GE(p.size(), doc_->paginas.size()) << p.join(u'\n').left(2000).toStdString();
    EXPECT_TRUE(naOrdem(p.join(u' '), {QStringLiteral("Valor dos Produtos:"), QStringLiteral("1.234,56"),
                                      QStringLiteral("Observação: ação, função"), QStringLiteral("1001 1 2243658792"),
                                      QStringLiteral("Página: 2"), QStringLiteral("1080 1 2243658792 01/05/2016 1.234.568,68"),
                                      QStringLiteral("Página: ") + QString::number(doc_->paginas.size())}));
    // the page numbers fall on separate pages, in order
    int anterior = -1;
    // For each page number from 2 on, this finds the first PDF page holding "Página: n" followed
    // by a space or at its end. This keeps "Página: 2" from matching "Página: 20".
    for (int n = 2; n <= doc_->paginas.size(); ++n) {
        const QString alvo = QStringLiteral("Página: ") + QString::number(n);
        int onde = -1;
        for (int i = 0; i < p.size() && onde < 0; ++i)
            if (p[i].contains(alvo + u' ') || p[i].endsWith(alvo))
                onde = i;
        // anterior starts at -1, so a page number not found (onde = -1) fails, and each later
        // number must fall on a strictly later PDF page.
        EXPECT_GT(onde, anterior) << alvo.toStdString();
        anterior = onde;
    }
}

TEST_F(Exportacoes, UmMetarquivoPorPaginaLidoPeloWmf2svg)
{
    // Exported directly, because this test needs the full list of files written.
    const QString arquivo = dir_.filePath(QStringLiteral("r.wmf"));
    // One metafile per page.
    const QStringList feitos = exportarRelatorio(*doc_, TipoExportacao::Wmf, arquivo);
    ASSERT_EQ(feitos.size(), doc_->paginas.size());
    EXPECT_EQ(feitos[0], arquivo);
    // Pages after the first are named with _N before the extension, so page 2 of r.wmf is r_2.wmf.
    EXPECT_EQ(feitos[1], dir_.filePath(QStringLiteral("r_2.wmf")));
    QStringList textos;
    // Only the first and last pages are converted.
    for (const QString &f : {feitos.first(), feitos.last()}) {
        const QString svg = f + QStringLiteral(".svg");
        int codigo = -1;
        // wmf2svg writes the SVG named after -o; a nonzero status stops the test with its output
        // shown.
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
    // The first page holds the values and the observation; the last page holds the final annex
    // line.
    EXPECT_TRUE(naOrdem(textos[0], {QStringLiteral("Valor dos Produtos:|1.234,56"), QStringLiteral("Observação: ação, função")}))
        << textos[0].toStdString();
    EXPECT_TRUE(naOrdem(textos[1], {QStringLiteral("1080|1|2243658792|01/05/2016|1.234.568,68")})) << textos[1].toStdString();
}

// The PDF and the metafiles written while the pages are laid out, one at a time, hold
// what the whole laid-out document gives: every page, in order, with its number.
TEST_F(Exportacoes, PaginaAPaginaComoODocumentoInteiro)
{
    // Reference output: the PDF of the whole laid-out document.
    const QString inteiro = exportar(TipoExportacao::Pdf, QStringLiteral("inteiro.pdf"));
    const QString aos = dir_.filePath(QStringLiteral("paginas.pdf"));
    // The overload taking sections writes pages as they are laid out, into the single PDF file
    // named.
    EXPECT_EQ(exportarRelatorio(secoesExemplo(), TipoExportacao::Pdf, aos), QStringList{aos});
    const QStringList esperadas = textoPdf(inteiro);
    ASSERT_EQ(esperadas.size(), doc_->paginas.size());
    // Each page's extracted text must match the whole-document PDF page for page.
    EXPECT_EQ(textoPdf(aos), esperadas);

    // The same comparison for metafiles, in separate base names so the two sets do not overwrite
    // each other.
    const QStringList wmfInteiro = exportarRelatorio(*doc_, TipoExportacao::Wmf, dir_.filePath(QStringLiteral("i.wmf")));
    const QStringList wmfPaginas = exportarRelatorio(secoesExemplo(), TipoExportacao::Wmf, dir_.filePath(QStringLiteral("p.wmf")));
    ASSERT_EQ(wmfPaginas.size(), wmfInteiro.size());
    for (int i = 0; i < wmfInteiro.size(); ++i) {
        QFile a(wmfInteiro[i]), b(wmfPaginas[i]);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        // Metafiles must match byte for byte; the index shows which page differs.
        EXPECT_EQ(a.readAll(), b.readAll()) << i;
    }
    // The last page-at-a-time file is p_N.wmf, where N is the page count.
    EXPECT_EQ(wmfPaginas.last(), dir_.filePath(QStringLiteral("p_%1.wmf").arg(wmfInteiro.size())));
}

// The extension is compared without regard to case, so r.HTML and r.PDF are kept as given. Html
// accepts both .htm and .html, and a name without an extension gets the type's own. A different
// extension is kept and the right one appended, as in r.txt to r.txt.pdf.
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
    // Seven export types; entry 4 is the comma-separated text, with the file-dialog filter shown.
    ASSERT_EQ(tiposExportacao().size(), 7);
    EXPECT_EQ(tiposExportacao()[4].filtro, QStringLiteral("Arquivo Texto Separado por Vírgula(*.txt)"));
}

TEST(NomesExportacao, PastaInexistenteFalhaComErro)
{
    // A document with one empty page is enough to reach the writing step.
    DocumentoRelatorio d;
    d.paginas.resize(1);
    // Export types are numbered 1 to 7. Each one, in both overloads, must raise ErroExportacao for
    // a folder that does not exist.
    for (int t = 1; t <= 7; ++t) {
        EXPECT_THROW(exportarRelatorio(d, TipoExportacao(t), QStringLiteral("/nao/existe/r.x")), ErroExportacao) << t;
        EXPECT_THROW(exportarRelatorio(secoesExemplo(), TipoExportacao(t), QStringLiteral("/nao/existe/r.x")), ErroExportacao)
            << t;
    }
}

} // namespace
