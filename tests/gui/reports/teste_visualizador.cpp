// The report preview driven through its tool bar, and the places that start reports.
#include "../../core/declaration/apoio_declaracoes.h"
#include "../../core/reports/apoio_relatorios.h"

#include "storage/auxiliares.h"
#include "gui/comum/caixas.h"
#include "gui/comum/escolha_arquivos.h"
#include "gui/declaration/impressao_declaracoes.h"
#include "validation/inconsistencias.h"
#include "gui/reports/impressao_relatorios.h"
#include "gui/reports/visualizador_relatorio.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace kemst;
using namespace kemst::teste;

namespace {

// A report of n pages: one line per page, each line a page tall.
QVector<SecaoRelatorio> paginas(int n)
{
    // The page header holds a text field that shows the page number, so the print test can read
    // "Página: 2" back from the second page of the output.
    SecaoRelatorio s;
    s.cabecalhoPagina.altura = 20;
    s.cabecalhoPagina.texto(30, 0, 200, 12, QStringLiteral("Página: ")).numeroPagina = true;
    s.quantidadeDetalhes = n;
    // The detail callback gets a zero-based index and labels line i as i + 1, so the third page
    // reads "Linha 3".
    s.detalhe = [](int i) {
        Banda b;
        b.altura = 700;
        b.texto(30, 0, 200, 12, QStringLiteral("Linha %1").arg(i + 1));
        return b;
    };
    return {s};
}

// SetUp reports a printer as installed, so each test starts from the ordinary case. TearDown
// empties the six hooks the tests set before the base teardown runs. Many of these hooks capture
// test locals by reference, so a hook left in place would point at destroyed variables in the next
// test.
class Visualizador : public AmbienteTeste {
protected:
    void SetUp() override
    {
        AmbienteTeste::SetUp();
        definirImpressoraInstalada([] { return true; });
    }
    void TearDown() override
    {
        definirExibidorModal({});
        definirEscolhaExportacao({});
        definirDialogoImpressao({});
        definirImpressoraInstalada({});
        definirPreparoImpressora({});
        definirEscolhedorArquivo({});
        AmbienteTeste::TearDown();
    }

    // Shows the preview and makes it the active window, so clicks and keys reach it. It then waits
    // until layoutConcluido is true and flushes pending events. Before this runs, the status shows
    // only "Página" and the page count is not checked.
    static void abrir(TfrmVisualizador &v)
    {
        v.show();
        QApplication::setActiveWindow(&v);
        QTRY_VERIFY(v.layoutConcluido());
        QApplication::processEvents();
    }
    // Looks a child up by object name. A miss records a failure that carries the name, but
    // whatever findChild returned is still handed back.
    template <typename T> static T *filho(QWidget &w, const char *nome)
    {
        T *x = w.findChild<T *>(QString::fromLatin1(nome));
        EXPECT_NE(x, nullptr) << nome;
        return x;
    }
    static void clicar(QWidget &w, const char *nome) { QTest::mouseClick(filho<QWidget>(w, nome), Qt::LeftButton); }
    // Builds one character per button (first, previous, next, last): '1' if enabled, '0' if not.
    // On page 1 of 3 this gives "0011", on page 2 "1111", and on page 3 "1100".
    static QString navegacao(QWidget &w)
    {
        QString r;
        for (const char *n : {"tbtnPrimeira", "tbtnAnterior", "tbtnProxima", "tbtnUltima"})
            r += filho<QWidget>(w, n)->isEnabled() ? u'1' : u'0';
        return r;
    }
    static QString status(QWidget &w) { return filho<QLabel>(w, "lblStatus")->text(); }
};

// Before the window is shown, the status has no numbers and all navigation is off. With a single
// page, navigation stays "0000" after opening because there is no page to move to in either
// direction.
TEST_F(Visualizador, AbreSemPaginaEUmaPaginaDeixaANavegacaoDesligada)
{
    TfrmVisualizador v(paginas(1));
    EXPECT_EQ(v.windowTitle(), QStringLiteral("Visualizando Relatório"));
    EXPECT_EQ(status(v), QStringLiteral("Página"));
    EXPECT_EQ(navegacao(v), QStringLiteral("0000"));
    EXPECT_TRUE(v.windowState() & Qt::WindowMaximized);
    abrir(v);
    EXPECT_EQ(v.quantidadePaginas(), 1);
    EXPECT_EQ(status(v), QStringLiteral("Página 1 de 1"));
    EXPECT_EQ(navegacao(v), QStringLiteral("0000"));
    EXPECT_EQ(v.zoom(), 100);
    EXPECT_EQ(filho<QComboBox>(v, "cmbZoom")->currentText(), QStringLiteral("100%"));
    EXPECT_TRUE(filho<QToolButton>(v, "tbtnZoom100")->isChecked());
    // tool bar texts and hints
    EXPECT_EQ(filho<QToolButton>(v, "tbtnExportar")->text(), QStringLiteral("&Enviar por e-mail"));
    EXPECT_EQ(filho<QToolButton>(v, "tbtnExportar")->toolTip(), QStringLiteral("Exportar relatório"));
    EXPECT_EQ(filho<QToolButton>(v, "tbtnPaginaInteira")->toolTip(), QStringLiteral("Zoom de página inteira"));
    EXPECT_EQ(filho<QPushButton>(v, "btnProximo")->text(), QStringLiteral("&Próximo >>"));
}

TEST_F(Visualizador, NavegacaoEProximoFechaNaUltimaPagina)
{
    TfrmVisualizador v(paginas(3));
    abrir(v);
    struct Passo {
        const char *botao;
        int pagina;
        const char *nav;
    };
    // The first entry has no button and checks the state right after opening. btnProximo moves
    // forward like tbtnProxima, going from 1 to 2 to 3.
    const Passo passos[] = {
        {nullptr, 1, "0011"},          {"tbtnProxima", 2, "1111"}, {"tbtnUltima", 3, "1100"},
        {"tbtnAnterior", 2, "1111"},   {"tbtnAnterior", 1, "0011"}, {"tbtnUltima", 3, "1100"},
        {"tbtnPrimeira", 1, "0011"},   {"btnProximo", 2, "1111"},  {"btnProximo", 3, "1100"},
    };
    for (const Passo &p : passos) {
        if (p.botao)
            clicar(v, p.botao);
        // Labels any failure in this iteration with the button that was clicked.
        SCOPED_TRACE(p.botao ? p.botao : "abertura");
        EXPECT_EQ(v.paginaAtual(), p.pagina);
        EXPECT_EQ(navegacao(v), QString::fromLatin1(p.nav));
        EXPECT_EQ(status(v), QStringLiteral("Página %1 de 3").arg(p.pagina));
    }
    EXPECT_TRUE(v.isVisible());
    clicar(v, "btnProximo"); // on the last page it closes the preview
    EXPECT_FALSE(v.isVisible());
}

TEST_F(Visualizador, ZoomPelosBotoesEPelaCaixa)
{
    TfrmVisualizador v(paginas(2));
    abrir(v);
    auto *caixa = filho<QComboBox>(v, "cmbZoom");
    auto *b100 = filho<QToolButton>(v, "tbtnZoom100");
    struct Caso {
        const char *acao;  // button name, or "#texto" typed into the box followed by Enter
        int zoom;
        const char *caixa; // nullptr: empty box
        bool pressionado100;
    };
    // A zoom of -1 marks a fit mode, whose value depends on the window size. For those cases only
    // an empty box and a zoom other than 100 are checked. Typing "1,5" keeps only the digits, so
    // the result is 15%, not 1.5.
    const Caso casos[] = {
        {"#150", 150, "150%", false},
        {"#1,5", 15, "15%", false}, // the comma is refused: 15
        {"#1,5abc", 15, "15%", false}, // and so are letters
        {"#75", 75, "75%", false},
        {"tbtnZoom100", 100, "100%", true},
        {"tbtnPaginaInteira", -1, "", false},
        {"#300", 300, "300%", false},
        {"tbtnLargura", -1, "", false},
        {"#0", -1, nullptr, false}, // zero does not change the zoom
        {"tbtnZoom100", 100, "100%", true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.acao);
        const int antes = v.zoom();
        if (c.acao[0] == '#') {
            // as the user does: a click into the box, then keys to whatever has the focus
            QTest::mouseClick(caixa->lineEdit(), Qt::LeftButton);
            // Either the combo box or its line edit is accepted as the focus target, and the keys
            // go to whichever one holds the focus.
            QWidget *foco = QApplication::focusWidget();
            ASSERT_TRUE(foco == caixa || foco == caixa->lineEdit());
            // Ctrl+A and then Backspace clear the previous entry, so the typed digits replace it
            // instead of being appended, for example "75" rather than "15075".
            QTest::keyClick(foco, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(foco, Qt::Key_Backspace);
            QTest::keyClicks(foco, QString::fromUtf8(c.acao + 1));
            QTest::keyClick(foco, Qt::Key_Return);
        } else {
            clicar(v, c.acao);
        }
        // A positive zoom must match exactly. A -1 with no box text means the entry was refused
        // and the zoom must stay unchanged, as with "#0". A -1 with box text is a fit mode.
        if (c.zoom > 0) {
            EXPECT_EQ(v.zoom(), c.zoom);
        } else if (!c.caixa) {
            EXPECT_EQ(v.zoom(), antes);
        } else {
            EXPECT_NE(v.zoom(), 100);
        }
        if (c.caixa) {
            EXPECT_EQ(caixa->currentText(), QString::fromUtf8(c.caixa));
        }
        EXPECT_EQ(b100->isChecked(), c.pressionado100);
        // The whole-page button never stays pressed after any of these actions, even right after
        // it is clicked.
        EXPECT_FALSE(filho<QToolButton>(v, "tbtnPaginaInteira")->isChecked());
    }
    // an entry of the list, chosen with the arrows
    QTest::mouseClick(caixa->lineEdit(), Qt::LeftButton);
    // The list is set to the 150% entry, then the Down arrow moves to the next entry, which the
    // test expects to be 200%.
    caixa->setCurrentIndex(caixa->findText(QStringLiteral("150%")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(v.zoom(), 200);
    EXPECT_FALSE(b100->isChecked());
    // the page is drawn at the zoom
    EXPECT_NEAR(filho<QWidget>(v, "vistaPagina")->width(), LarguraA4 * 2 * v.logicalDpiX() / 72.0, 2);
}

TEST_F(Visualizador, ExportaComExtensaoEMensagens)
{
    TfrmVisualizador v(paginas(2));
    abrir(v);
    struct Caso {
        QString nome;
        TipoExportacao tipo;
        QString gravado;
        bool ok;
    };
    // A name that already has an extension is kept as typed, even in upper case like ".HTML". A
    // bare name gets a suffix from the type: ".htm", ".pdf" or ".xls". A path through missing
    // folders fails, and the error text names the full path including the added suffix.
    const QVector<Caso> casos{
        {home() + QStringLiteral("/r.HTML"), TipoExportacao::Html, home() + QStringLiteral("/r.HTML"), true},
        {home() + QStringLiteral("/s"), TipoExportacao::Html, home() + QStringLiteral("/s.htm"), true},
        {home() + QStringLiteral("/t"), TipoExportacao::Pdf, home() + QStringLiteral("/t.pdf"), true},
        {home() + QStringLiteral("/nao/existe/u"), TipoExportacao::Excel, home() + QStringLiteral("/nao/existe/u.xls"), false},
    };
    for (const Caso &c : casos) {
        // Each case must produce exactly one message, so the records are cleared first.
        interacao.registros.clear();
        // The hook captures c by reference, which is valid only during this iteration. TearDown
        // later clears the hook.
        definirEscolhaExportacao([&c](QWidget *) { return EscolhaExportacao{c.nome, c.tipo}; });
        clicar(v, "tbtnExportar");
        ASSERT_EQ(interacao.registros.size(), 1u);
        const auto &r = interacao.registros.front();
        if (c.ok) {
            EXPECT_TRUE(QFile::exists(c.gravado)) << c.gravado.toStdString();
            EXPECT_EQ(r.titulo, QStringLiteral("Informação"));
            EXPECT_EQ(r.texto, QStringLiteral("Relatório exportado com sucesso.     \r\rArquivo criado em  ") + c.gravado +
                                   QStringLiteral("     "));
        } else {
            EXPECT_EQ(r.titulo, QStringLiteral("Erro"));
            EXPECT_EQ(r.icone, Icone::Erro);
            EXPECT_EQ(r.texto, QStringLiteral("Erro ao exportar arquivo.\r\rNão foi possível exportar para  ") + c.gravado +
                                   QStringLiteral("\rVerifique se o caminho é válido e se há restrições para gravação de "
                                                  "arquivos.   "));
        }
    }
    // The two-page report exported as PDF yields two page texts.
    EXPECT_EQ(textoPdf(home() + QStringLiteral("/t.pdf")).size(), 2);
    // cancelled: nothing happens
    interacao.registros.clear();
    // An empty optional stands for the user cancelling the export choice, and no message follows.
    definirEscolhaExportacao([](QWidget *) { return std::optional<EscolhaExportacao>(); });
    clicar(v, "tbtnExportar");
    EXPECT_TRUE(interacao.registros.empty());
}

TEST_F(Visualizador, ImprimeAFaixaEscolhidaESemImpressoraNumArquivoPdf)
{
    TfrmVisualizador v(paginas(3));
    abrir(v);
    const QString arquivo = home() + QStringLiteral("/impresso.pdf");
    // The hook plays the print dialog. It sends the output to a PDF file, limits the range to
    // pages 2 to 3, and returns true as if the user accepted.
    definirDialogoImpressao([&](QPrinter &p, QWidget *) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(arquivo);
        p.setPrintRange(QPrinter::PageRange);
        p.setFromTo(2, 3);
        return true;
    });
    clicar(v, "tbtnImprimir");
    const QStringList p = textoPdf(arquivo);
    ASSERT_EQ(p.size(), 2);
    EXPECT_TRUE(naOrdem(p[0], {QStringLiteral("Página: 2"), QStringLiteral("Linha 2")}));
    EXPECT_TRUE(naOrdem(p[1], {QStringLiteral("Página: 3"), QStringLiteral("Linha 3")}));

    // No printer installed: the print dialog offers a PDF file, as the PDF printer of a
    // Windows machine does, and printing into it works.
    definirImpressoraInstalada([] { return false; });
    // Here the printer reaches the dialog already set to PDF with a ".pdf" name. The hook only
    // changes the file name, sets no range, and so all 3 pages are printed with no message.
    const QString semImpressora = home() + QStringLiteral("/sem_impressora.pdf");
    bool ofereceuPdf = false;
    definirDialogoImpressao([&](QPrinter &impressora, QWidget *) {
        ofereceuPdf = impressora.outputFormat() == QPrinter::PdfFormat
                      && impressora.outputFileName().endsWith(QStringLiteral(".pdf"));
        impressora.setOutputFileName(semImpressora);
        return true;
    });
    clicar(v, "tbtnImprimir");
    EXPECT_TRUE(ofereceuPdf);
    EXPECT_EQ(textoPdf(semImpressora).size(), 3);
    EXPECT_TRUE(interacao.registros.empty()) << interacao.textos().join(u'\n').toStdString();
}

TEST_F(Visualizador, SemImpressoraAPreviaExporta)
{
    // The printer state is set before the preview is built. Export to both PDF and Excel still
    // writes the file and shows one "Informação" message.
    definirImpressoraInstalada([] { return false; });
    TfrmVisualizador v(paginas(2));
    abrir(v);
    for (const auto &[nome, tipo] : {std::pair{QStringLiteral("/x.pdf"), TipoExportacao::Pdf},
                                     std::pair{QStringLiteral("/x.xls"), TipoExportacao::Excel}}) {
        interacao.registros.clear();
        const QString arquivo = home() + nome;
        definirEscolhaExportacao([&](QWidget *) { return EscolhaExportacao{arquivo, tipo}; });
        clicar(v, "tbtnExportar");
        EXPECT_TRUE(QFile::exists(arquivo)) << arquivo.toStdString();
        ASSERT_EQ(interacao.registros.size(), 1u);
        EXPECT_EQ(interacao.registros.front().titulo, QStringLiteral("Informação"));
    }
    EXPECT_EQ(textoPdf(home() + QStringLiteral("/x.pdf")).size(), 2);
}

// ---- the places that start reports

class InicioRelatorios : public Visualizador {
protected:
    // Uses the database and loads its states. The modal hook stands in for running a dialog: it
    // opens each preview, stores the text of every page, and returns 0 at once, so report calls
    // finish without user input.
    void SetUp() override
    {
        Visualizador::SetUp();
        usarBanco();
        carregarEstados(dm().estados());
        definirExibidorModal([this](QDialog &d) {
            auto *v = qobject_cast<TfrmVisualizador *>(&d);
            EXPECT_NE(v, nullptr);
            if (!v)
                return 0;
            abrir(*v);
            mostrados << QStringList();
            for (int i = 0; i < v->quantidadePaginas(); ++i) {
                QString t;
                // Item texts are joined with spaces in stored order, then simplified to collapse
                // whitespace runs. This lets fragments such as "SP 110042490114 11.222.333/0001-81
                // ..." match across item boundaries.
                for (const ItemPagina &x : v->documento().paginas[i].itens)
                    t += x.texto + u' ';
                mostrados.last() << t.simplified();
            }
            return 0;
        });
    }
    QVector<QStringList> mostrados; // pages of each preview shown
};

TEST_F(InicioRelatorios, ListasVaziasAvisamSemPrevia)
{
    // The second flag picks the list, as in the test below: true for taxpayers, false for
    // declarants. The third flag picks preview (true) or direct printing (false). On an empty
    // database the two messages differ only in "esta" versus "essa", and no preview opens.
    relatorioListaCadastro(dm(), false, true, interacao);
    relatorioListaCadastro(dm(), true, true, interacao);
    ASSERT_EQ(interacao.registros.size(), 2u);
    EXPECT_EQ(interacao.registros[0].texto, QStringLiteral("Não existem registros no relatório para esta seleção."));
    EXPECT_EQ(interacao.registros[1].texto, QStringLiteral("Não existem registros no relatório para essa seleção."));
    EXPECT_EQ(interacao.registros[1].titulo, QStringLiteral("Atenção"));
    EXPECT_EQ(interacao.registros[1].icone, Icone::Aviso);
    EXPECT_TRUE(mostrados.isEmpty());

    // with no printer installed the empty list says the same (no printer message first)
    definirImpressoraInstalada([] { return false; });
    interacao.registros.clear();
    relatorioListaCadastro(dm(), true, true, interacao);
    ASSERT_EQ(interacao.registros.size(), 1u);
    EXPECT_EQ(interacao.registros[0].texto, QStringLiteral("Não existem registros no relatório para essa seleção."));
}

TEST_F(InicioRelatorios, SemImpressoraPreviaEImpressaoEmArquivoPdf)
{
    // A machine without any printer: the previews open, and printing without the preview
    // writes the PDF file the user names (cancelling writes nothing).
    definirImpressoraInstalada([] { return false; });
    // One taxpayer, one declarant and one valid May 2016 declaration are committed. This gives
    // both lists and the declaration content to preview.
    dm().contInsert(contribuinte(UfSP, IeSP));
    dm().declInsert(declarante());
    const QVector<ChaveDeclaracao> maio{ChaveDeclaracao{UfSP, IeSP, 5, 2016}};
    dm().kemstInsert(declaracaoValida(maio[0]));
    dm().commit();
    relatorioListaCadastro(dm(), true, true, interacao);
    relatorioListaCadastro(dm(), false, true, interacao);
    EXPECT_TRUE(ImprimirDeclaracoes(dm(), maio, true, interacao, 1));
    ASSERT_EQ(mostrados.size(), 3);
    EXPECT_TRUE(mostrados[0][0].contains(QStringLiteral("KEM-ST - Relação de Contribuintes")));
    EXPECT_TRUE(mostrados[1][0].contains(QStringLiteral("KEM-ST - Relação de Declarantes")));
    EXPECT_TRUE(mostrados[2][0].contains(QStringLiteral("Período: 05/2016")));
    EXPECT_TRUE(interacao.registros.empty()) << interacao.textos().join(u'\n').toStdString();

    QString pedido;
    // The file chooser must be asked for a save with a "pdf" suffix. It returns whatever pedido
    // holds at the time of the call.
    definirEscolhedorArquivo([&](const PedidoArquivo &p) {
        EXPECT_EQ(p.tipo, PedidoArquivo::Salvar);
        EXPECT_EQ(p.sufixo, QStringLiteral("pdf"));
        return pedido;
    });
    relatorioListaCadastro(dm(), true, false, interacao); // cancelled
    // The call marked as cancelled leaves no PDF file in the home folder.
    EXPECT_TRUE(QDir(home()).entryList({QStringLiteral("*.pdf")}).isEmpty());
    pedido = home() + QStringLiteral("/contribuintes.pdf");
    relatorioListaCadastro(dm(), true, false, interacao);
    interacao.responder(true);
    pedido = home() + QStringLiteral("/declaracao.pdf");
    EXPECT_TRUE(ImprimirDeclaracoes(dm(), maio, false, interacao, 1));
    definirEscolhedorArquivo({});
    // None of the direct prints opened a preview, so the count stays at the three previews from
    // earlier.
    EXPECT_EQ(mostrados.size(), 3) << "no preview";
    const QStringList lista = textoPdf(home() + QStringLiteral("/contribuintes.pdf"));
    ASSERT_EQ(lista.size(), 1);
    EXPECT_TRUE(lista[0].contains(QStringLiteral("KEM-ST - Relação de Contribuintes")));
    const QStringList declaracao = textoPdf(home() + QStringLiteral("/declaracao.pdf"));
    ASSERT_EQ(declaracao.size(), 1);
    EXPECT_TRUE(declaracao[0].contains(QStringLiteral("Período: 05/2016")));
}

TEST_F(InicioRelatorios, ListaDeContribuintesNaPreviaEImpressaDireto)
{
    dm().contInsert(contribuinte(UfSP, IeSP));
    dm().commit();
    relatorioListaCadastro(dm(), true, true, interacao);
    ASSERT_EQ(mostrados.size(), 1);
    EXPECT_TRUE(mostrados[0][0].contains(QStringLiteral("SP 110042490114 11.222.333/0001-81 Comercial Exemplo Ltda")));

    const QString arquivo = home() + QStringLiteral("/lista.pdf");
    // With a printer installed, the preparation hook sends output to a PDF file. Printing without
    // preview then writes that file, with no preview and no message.
    definirPreparoImpressora([&](QPrinter &p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(arquivo);
    });
    relatorioListaCadastro(dm(), true, false, interacao);
    EXPECT_EQ(mostrados.size(), 1); // no preview
    const QStringList p = textoPdf(arquivo);
    ASSERT_EQ(p.size(), 1);
    EXPECT_TRUE(p[0].contains(QStringLiteral("KEM-ST - Relação de Contribuintes")));
    EXPECT_TRUE(interacao.registros.empty());
}

TEST_F(InicioRelatorios, VariasDeclaracoesUmaPreviaCadaNaOrdem)
{
    dm().contInsert(contribuinte(UfSP, IeSP));
    dm().declInsert(declarante());
    for (int mes : {5, 6, 7})
        dm().kemstInsert(declaracaoValida({UfSP, IeSP, mes, 2016}));
    dm().anxInsert(1, {{UfSP, IeSP, 6, 2016}, QStringLiteral("77"), QStringLiteral("1"), IeRS, QStringLiteral("01062016"),
                       Dinheiro::deCentavos(1000)});
    dm().commit();
    // The keys are given as July, June, May, and the previews follow that order rather than
    // sorting by month. Only June has an Annex 1 line, so only its preview has a second page
    // headed "ANEXO I".
    const QVector<ChaveDeclaracao> chaves{{UfSP, IeSP, 7, 2016}, {UfSP, IeSP, 6, 2016}, {UfSP, IeSP, 5, 2016}};
    EXPECT_TRUE(ImprimirDeclaracoes(dm(), chaves, true, interacao, 3));
    ASSERT_EQ(mostrados.size(), 3);
    EXPECT_TRUE(mostrados[0][0].contains(QStringLiteral("Período: 07/2016")));
    EXPECT_EQ(mostrados[0].size(), 1);
    EXPECT_TRUE(mostrados[1][0].contains(QStringLiteral("Período: 06/2016")));
    ASSERT_EQ(mostrados[1].size(), 2); // with its Annex 1
    EXPECT_TRUE(mostrados[1][1].contains(QStringLiteral("ANEXO I")));
    EXPECT_TRUE(mostrados[2][0].contains(QStringLiteral("Período: 05/2016")));
    EXPECT_TRUE(interacao.registros.empty());
}

TEST_F(InicioRelatorios, RelatorioDeErrosDoArmazem)
{
    // A local store is installed so the report reads these three entries at header, group and item
    // level. The preview shows them in insertion order, with "+ " before the group and "- " before
    // the item. The store is detached before it goes out of scope.
    TCtrlInconsistencias store;
    definirCtrlInconsistencias(&store);
    store.Adiciona(QStringLiteral("Inscrição Estadual: 110042490114"), NivelCabecalho);
    store.Adiciona(QStringLiteral("Erros na Declaração"), NivelGrupo);
    store.Adiciona(QStringLiteral("Valor inválido"), NivelItem);
    relatorioInconsistencias(true, interacao);
    definirCtrlInconsistencias(nullptr);
    ASSERT_EQ(mostrados.size(), 1);
    EXPECT_TRUE(naOrdem(mostrados[0][0], {QStringLiteral("Inscrição Estadual: 110042490114"),
                                          QStringLiteral("+ Erros na Declaração"), QStringLiteral("- Valor inválido")}));
}

} // namespace
