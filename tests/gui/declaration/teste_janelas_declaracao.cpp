// The declaration windows driven through their widgets, along the life of a declaration.
#include "apoio/ambiente_teste.h"
#include "gui/declaration/anexos_janelas.h"
#include "storage/auxiliares.h"
#include "registers/cadastro_contribuinte.h"
#include "registers/cadastro_declarante.h"
#include "gui/comum/caixas.h"
#include "declaration/calculos.h"
#include "gui/comum/campos.h"
#include "declaration/declaracao_atual.h"
#include "validation/destino_achado.h"
#include "validation/regras.h"
#include "storage/dmkemst.h"
#include "gui/declaration/editor_declaracao.h"
#include "comum/identificadores.h"
#include "validation/inconsistencias.h"
#include "gui/declaration/lista_declaracoes_janela.h"
#include "gui/declaration/nova_declaracao_janela.h"
#include "gui/declaration/vencimentos_janela.h"
#include "gui/validation/visualizador_erros.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QDate>
#include <QToolButton>
#include <QCalendarWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace kemst;

namespace {

// IE_SP is the registration of the contributor saved in SetUp. IE_SP2 is a second registration
// used in annex lines, and one test asserts it is valid for SP.
const QString IE_SP = QStringLiteral("110042490114");
const QString IE_SP2 = QStringLiteral("123456785016");
// SP is the numeric state code used in declaration keys. The combo boxes show the same state as
// the text "SP".
constexpr int SP = 35;

// This fixture gives each test a database from AmbienteTeste, the state table and a findings store
// installed globally. It also saves one contributor and one declarant through the same register
// functions the user forms call.
class JanelasDeclaracao : public teste::AmbienteTeste {
protected:
    void SetUp() override
    {
        AmbienteTeste::SetUp();
        usarBanco();
        dm();
        carregarEstados(dm().estados());
        definirCtrlInconsistencias(&store);
        // the registers, as the user fills them
        EntradaContribuinte c{QStringLiteral("SP"), IE_SP, QStringLiteral("11222333000181"), QStringLiteral("Comercial Andrade Ltda"),
                              QStringLiteral("Rua das Flores, 10"), QStringLiteral("Campinas"), QStringLiteral("SP"),
                              QStringLiteral("13010100"), QStringLiteral("19"), QStringLiteral("32345678")};
        // SalvarContribuinte and SalvarDeclarante must return an empty result here. Any value
        // stops the test before it runs against half-built registers.
        ASSERT_FALSE(SalvarContribuinte(dm(), c).has_value());
        EntradaDeclarante d{QStringLiteral("52998224725"), QStringLiteral("Maria Souza"), QStringLiteral("Contadora"),
                            QStringLiteral("19"), QStringLiteral("32101234"), {}, {}, QStringLiteral("maria@empresa.com.br")};
        ASSERT_FALSE(SalvarDeclarante(dm(), d).has_value());
        // Messages produced while saving the registers are discarded, so each test counts only the
        // messages its own steps raise.
        interacao.registros.clear();
    }
    void TearDown() override
    {
        // The modal hook and the store pointer are cleared before the base teardown. Otherwise a
        // lambda capturing a finished test's locals, or this destroyed member, would stay
        // installed for the next test.
        definirExibidorModal({});
        definirCtrlInconsistencias(nullptr);
        AmbienteTeste::TearDown();
    }

    void outroContribuinte(int uf, const QString &ie)
    {
        // Inserts a second contributor straight through the data module with the given state and
        // registration. It reuses the fixture's CNPJ, keeps SP as the address state, and commits
        // so dialogs opened afterwards list it.
        Contribuinte c;
        c.uffav = uf;
        c.cgcte = ie;
        c.cnpj = 11222333000181;
        c.nome = QStringLiteral("Filial");
        c.endereco = QStringLiteral("Rua B, 2");
        c.municipio = QStringLiteral("Cidade");
        c.uf = SP;
        dm().contInsert(c);
        dm().commit();
    }

    // Creates the declaration through the dialog; returns the dialog's messages.
    QStringList criarPeloDialogo(const QString &uf, const QString &ie, const QString &mes, const QString &ano, bool *criada = nullptr)
    {
        // Each combo is picked by its visible text; if the text is missing, findText returns -1
        // and the combo is left empty. escolherUF is called explicitly so the registration combo
        // is refilled for the chosen state before the registration is picked. Messages are cleared
        // just before OK, so only OK's messages are returned, and criada reports whether the
        // dialog produced a declaration.
        TfrmKemKemI2 d(dm());
        auto escolher = [](QComboBox *c, const QString &t) { c->setCurrentIndex(c->findText(t)); };
        escolher(d.uf(), uf);
        d.escolherUF(d.uf()->currentIndex());
        escolher(d.inscricao(), ie);
        escolher(d.mes(), mes);
        escolher(d.ano(), ano);
        interacao.registros.clear();
        d.btnOKClick();
        if (criada)
            *criada = d.criada() != nullptr;
        return interacao.textos();
    }

    // Builds the key of a declaration of the fixture contributor for the given month and year.
    ChaveDeclaracao chaveSP(int mes, int ano) const { return ChaveDeclaracao{SP, IE_SP, mes, ano}; }

    void inserir(const ChaveDeclaracao &c, const QString &gerada = {}, const QString &inconsistente = QStringLiteral("S"))
    {
        // Writes a minimal declaration for the fixture declarant and contributor with a fixed
        // date, flagged inconsistent unless told otherwise. A non-empty gerada also marks it
        // generated on that date. The commit makes it visible to windows opened afterwards.
        Declaracao d;
        d.chave = c;
        d.data = QStringLiteral("01012020");
        d.cpfDeclarante = 52998224725;
        d.cnpjContribuinte = 11222333000181;
        d.inconsistente = inconsistente;
        dm().kemstInsert(d);
        if (!gerada.isEmpty())
            dm().updateGeradas(c, gerada);
        dm().commit();
    }

    static void mostrar(QWidget &w)
    {
        // Key clicks are sent to the focused widget, so the window must be active before a test
        // types. Because ASSERT_TRUE sits in a helper, a failure returns only from this helper,
        // not from the test.
        w.show();
        QApplication::setActiveWindow(&w);
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    // Types into an amount box and leaves it.
    static void digitar(QLineEdit *e, const QString &t, QWidget *depois)
    {
        // Clears the box, types as keys, then moves the focus elsewhere so the box's on-leave
        // handling (reformatting, checks, recalculation) runs as it does for the user.
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, t);
        depois->setFocus();
    }

    // A click on the cell, as the user makes it.
    static void clicarCelula(QTableWidget *g, int linha, int coluna, bool duplo = false)
    {
        // Clicks at the centre of the cell's visual rectangle, through the viewport, so the
        // table's own mouse handling decides whether editing starts. The cell must be scrolled
        // into view for its rectangle to be on screen.
        const QRect r = g->visualRect(g->model()->index(linha, coluna));
        if (duplo)
            QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, r.center());
        else
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    }
    // tecla and teclar always target whatever holds the focus at that moment, so they follow the
    // focus as the windows move it.
    static void tecla(Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(QApplication::focusWidget(), k, m); }
    static void teclar(const QString &t) { QTest::keyClicks(QApplication::focusWidget(), t); }

    // Installed globally in SetUp. Tests compare its Quantidade with what the windows should leave
    // behind.
    TCtrlInconsistencias store;
};

} // namespace

TEST_F(JanelasDeclaracao, NovaDeclaracaoChecaPeriodoDuplicidadeEPerguntasDoQX)
{
    // A contributor in a second state gives the state combo two entries.
    outroContribuinte(43, QStringLiteral("0960000001"));

    // each state lists only its own registrations
    {
        TfrmKemKemI2 d(dm());
        ASSERT_EQ(d.uf()->count(), 2);
        d.uf()->setCurrentIndex(d.uf()->findText(QStringLiteral("SP")));
        d.escolherUF(d.uf()->currentIndex());
        EXPECT_TRUE(d.inscricao()->isEnabled());
        ASSERT_EQ(d.inscricao()->count(), 1);
        EXPECT_EQ(d.inscricao()->itemText(0), IE_SP);
        // nothing chosen: the month is asked first
        interacao.registros.clear();
        // With only the state and registration chosen, OK yields exactly one warning, titled
        // "Atenção", about the month.
        d.btnOKClick();
        ASSERT_EQ(interacao.registros.size(), 1u);
        EXPECT_EQ(interacao.registros[0].texto, QStringLiteral("O mês do Período de Referência deve ser válido."));
        EXPECT_EQ(interacao.registros[0].titulo, QStringLiteral("Atenção"));
    }

    // A period of 04/2015 is refused with the period message, and nothing is written for that key.
    EXPECT_EQ(criarPeloDialogo(QStringLiteral("SP"), IE_SP, QStringLiteral("04"), QStringLiteral("2015")),
              QStringList{QStringLiteral("O período de referência deve ser a partir de 05/2015.\rVerifique e tente novamente. ")});
    EXPECT_FALSE(dm().kemstExists(chaveSP(4, 2015)));

    bool criada = false;
    // A period of 05/2016 is accepted without any message. The stored declaration starts
    // inconsistent and carries the declarant's CPF.
    EXPECT_TRUE(criarPeloDialogo(QStringLiteral("SP"), IE_SP, QStringLiteral("05"), QStringLiteral("2016"), &criada).isEmpty());
    EXPECT_TRUE(criada);
    const auto d = dm().kemstSelect(chaveSP(5, 2016));
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->inconsistente, QStringLiteral("S"));
    EXPECT_EQ(d->cpfDeclarante, 52998224725);

    // Creating the same key a second time is reported as already registered, and the dialog
    // reports no declaration.
    EXPECT_EQ(criarPeloDialogo(QStringLiteral("SP"), IE_SP, QStringLiteral("05"), QStringLiteral("2016"), &criada),
              QStringList{QStringLiteral("KEM-ST já cadastrada no sistema. Verifique e tente novamente.     ")});
    EXPECT_FALSE(criada);

    // the home state: a registration out of pattern is asked about; No keeps the dialog
    outroContribuinte(CodigoUFQX, QStringLiteral("900000001"));
    // responder(false) answers the next question No. The QX registration raises a single question
    // with No preselected, and No leaves no declaration written.
    interacao.responder(false);
    const QStringList qx = criarPeloDialogo(QStringLiteral("QX"), QStringLiteral("900000001"), QStringLiteral("06"),
                                            QStringLiteral("2015"), &criada);
    ASSERT_EQ(qx.size(), 1);
    EXPECT_TRUE(qx[0].startsWith(QStringLiteral("Todas as Inscrições Estaduais para o estado do QX para períodos anteriores")));
    EXPECT_TRUE(interacao.registros.back().naoPreselecionado);
    EXPECT_FALSE(criada);
    EXPECT_FALSE(dm().kemstExists(ChaveDeclaracao{CodigoUFQX, QStringLiteral("900000001"), 6, 2015}));
}

TEST_F(JanelasDeclaracao, EditorRecalculaPerguntaAvisaDatasESemMovimento)
{
    // Two declarations, 08/2016 and 09/2016, one for each case below.
    inserir(chaveSP(8, 2016));
    inserir(chaveSP(9, 2016));
    struct Caso {
        int mes;
        QString recolher, credito;
    };
    // deductions 120 against 100 withheld and 50 passed on: paid in full before 09/2016,
    // offset from then on
    for (const Caso &c : {Caso{8, QStringLiteral("50,00"), QStringLiteral("20,00")},
                          Caso{9, QStringLiteral("30,00"), QStringLiteral("0,00")}}) {
        // Each case opens a fresh editor, which starts with the focus on the no-movement box. The
        // same three amounts go into fields 13 (100), 19 (50) and 16 (120). For 08/2016, field 21
        // must show 50,00 and field 20 must show 20,00. For 09/2016, they must show 30,00 and
        // 0,00.
        DeclaracaoAtual atual(dm());
        ASSERT_TRUE(atual.carregar(chaveSP(c.mes, 2016)));
        TfrmKemKemI3 e(atual, true);
        mostrar(e);
        EXPECT_EQ(e.focusWidget(), e.semMovimento());
        e.paginas()->setCurrentIndex(TfrmKemKemI3::PagValores);
        // Each amount is left for the next box, so the recalculation runs after each entry. Field
        // 13 keeps the typed 100 formatted as 100,00.
        digitar(e.valor(13), QStringLiteral("100"), e.valor(19));
        digitar(e.valor(19), QStringLiteral("50"), e.valor(16));
        digitar(e.valor(16), QStringLiteral("120"), e.valor(7));
        EXPECT_EQ(e.valor(21)->text(), c.recolher) << c.mes;
        EXPECT_EQ(e.valor(20)->text(), c.credito) << c.mes;
        EXPECT_EQ(e.valor(13)->text(), QStringLiteral("100,00"));
        // refused keys never reach an amount
        digitar(e.valor(17), QStringLiteral("-5e"), e.valor(7));
        // Of "-5e", only the 5 reaches the box, which then shows 5,00.
        EXPECT_EQ(e.valor(17)->text(), QStringLiteral("5,00"));
        e.reject();
    }

    // a new declaration 05/2016: date warnings, the IPI question once, no movement
    bool criada = false;
    DeclaracaoAtual atual(dm());
    {
        TfrmKemKemI2 d(dm());
        // The dialog creates 05/2016 for the fixture contributor. The editor below then opens it
        // with false as its second argument.
        criarPeloDialogo(QStringLiteral("SP"), IE_SP, QStringLiteral("05"), QStringLiteral("2016"), &criada);
        ASSERT_TRUE(criada);
    }
    ASSERT_TRUE(atual.carregar(chaveSP(5, 2016)));
    TfrmKemKemI3 e(atual, false);
    mostrar(e);
    // Period and state come from the key. CEP and phone numbers appear in their display masks (5+3
    // and 4+4 digits).
    EXPECT_EQ(e.findChild<QLineEdit *>(QStringLiteral("edtPeriodo"))->text(), QStringLiteral("05/2016"));
    EXPECT_EQ(e.findChild<QLineEdit *>(QStringLiteral("edtSiglaUF"))->text(), QStringLiteral("SP"));
    // the registers' numbers in their display formats
    EXPECT_EQ(e.findChild<QLineEdit *>(QStringLiteral("edtCEP"))->text(), QStringLiteral("13010-100"));
    EXPECT_EQ(e.findChild<QLineEdit *>(QStringLiteral("edtTelefone"))->text(), QStringLiteral("3234-5678"));
    EXPECT_EQ(e.findChild<QLineEdit *>(QStringLiteral("edtFoneDeclarante"))->text(), QStringLiteral("3210-1234"));
    EXPECT_TRUE(e.botao(QStringLiteral("btnAnexoEC87"))->isEnabled());

    struct CasoData {
        QString data, mensagem;
    };
    const std::vector<CasoData> datas = {
        {QStringLiteral("30042016"),
         QStringLiteral("Data anterior ao período da guia. Verifique e tente novamente. \r\rData entrada: 30/04/2016\rPeríodo da Guia: 5/2016")},
        {QStringLiteral("31052022"), QString()},
        {QStringLiteral("01062022"), QStringLiteral("A Data da declaração superou o limite permitido.\r\rData limite: 05/2022")},
    };
    // Each date is typed into the date box, which is then left. An empty expected message means no
    // warning. Otherwise there is exactly that one warning, and the focus goes back to the date
    // box. 30/04/2016 is before the 05/2016 period, 31/05/2022 is accepted, and 01/06/2022 passes
    // the 05/2022 limit.
    for (const CasoData &c : datas) {
        interacao.registros.clear();
        e.caixaData()->setFocus();
        e.caixaData()->selectAll();
        QTest::keyClick(e.caixaData(), Qt::Key_Delete);
        QTest::keyClicks(e.caixaData(), c.data);
        e.semMovimento()->setFocus();
        if (c.mensagem.isEmpty()) {
            EXPECT_TRUE(interacao.registros.empty()) << c.data.toStdString();
        } else {
            ASSERT_EQ(interacao.registros.size(), 1u) << c.data.toStdString();
            EXPECT_EQ(interacao.registros[0].texto, c.mensagem);
            EXPECT_EQ(e.focusWidget(), e.caixaData());
        }
    }

    // the cursor stays in "Data" until it holds an accepted date
    e.caixaData()->setText(QStringLiteral("31/05/2022"));
    e.semMovimento()->setFocus();
    e.paginas()->setCurrentIndex(TfrmKemKemI3::PagValores);
    interacao.registros.clear();
    // With Yes preanswered, 100 in products and 200 in IPI raise the IPI-above-products question
    // once. Typing 300 afterwards asks nothing more, so the count stays at one.
    interacao.responder(true);
    digitar(e.valor(7), QStringLiteral("100"), e.valor(8));
    digitar(e.valor(8), QStringLiteral("200"), e.valor(9));
    ASSERT_EQ(interacao.registros.size(), 1u) << interacao.textos().join(u'|').toStdString();
    EXPECT_EQ(interacao.registros[0].texto, QStringLiteral("Você confirma que o Valor do IPI é superior ao Valor dos Produtos?"));
    digitar(e.valor(8), QStringLiteral("300"), e.valor(9));
    EXPECT_EQ(interacao.registros.size(), 1u);

    // no movement with amounts: asked; Yes zeroes them
    interacao.registros.clear();
    // Clicking no-movement while amounts are filled asks a question with No preselected. Yes
    // checks the box and resets fields 7 and 8 to 0,00.
    interacao.responder(true);
    e.paginas()->setCurrentIndex(TfrmKemKemI3::PagIdentificacao);
    e.semMovimento()->click();
    ASSERT_EQ(interacao.registros.size(), 1u);
    EXPECT_TRUE(interacao.registros[0].foiPergunta);
    EXPECT_TRUE(interacao.registros[0].naoPreselecionado);
    EXPECT_TRUE(e.semMovimento()->isChecked());
    EXPECT_EQ(e.valor(7)->text(), QStringLiteral("0,00"));
    EXPECT_EQ(e.valor(8)->text(), QStringLiteral("0,00"));

    // the findings page of a declaration not yet saved
    e.paginas()->setCurrentIndex(TfrmKemKemI3::PagInconsistencias);
    // An unsaved declaration shows one heading line built from the state, registration and period,
    // and one child line telling the user to save.
    ASSERT_EQ(e.arvore()->topLevelItemCount(), 1);
    EXPECT_EQ(e.arvore()->topLevelItem(0)->text(0), QStringLiteral("KEM-ST  -  UF: SP  -  IE: 110042490114  -  Período: 05/2016"));
    ASSERT_EQ(e.arvore()->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(e.arvore()->topLevelItem(0)->child(0)->text(0), QStringLiteral("KEM-ST não validada. Clique em Salvar para validar."));
    e.reject();
}

TEST_F(JanelasDeclaracao, SemMovimentoNumaDeclaracaoVaziaMarcaSemPergunta)
{
    inserir(chaveSP(3, 2016));
    DeclaracaoAtual atual(dm());
    ASSERT_TRUE(atual.carregar(chaveSP(3, 2016)));
    TfrmKemKemI3 e(atual, true);
    // The declaration has no amounts, so the click asks nothing. It sets semMovimento to "S"
    // directly on the loaded data, without any save.
    e.semMovimento()->click();
    EXPECT_TRUE(interacao.registros.empty());
    EXPECT_TRUE(e.semMovimento()->isChecked());
    EXPECT_EQ(atual.dados.semMovimento, QStringLiteral("S"));
    e.reject();
}

TEST_F(JanelasDeclaracao, AnexoIRecusaCadaFalhaComOCursorNaColunaESalvaNaTransacaoDoEditor)
{
    // This precondition ensures that the later cases using IE_SP2 fail only on their date or
    // amount, never on the registration.
    ASSERT_TRUE(ValidaInscricaoEstadual(IE_SP2, QStringLiteral("SP")));
    inserir(chaveSP(3, 2016));
    DeclaracaoAtual atual(dm());
    ASSERT_TRUE(atual.carregar(chaveSP(3, 2016)));
    TfrmKemKemI3 editor(atual, true);
    // Annex number 1 selects Annex I, whose total the test later reads back as the declaration's
    // devolucao. The editor is its parent.
    TfrmKemAnxI1 w(atual, 1, &editor);
    mostrar(w);
    EXPECT_TRUE(w.botao(QStringLiteral("btnNovo"))->isEnabled());
    EXPECT_FALSE(w.botao(QStringLiteral("btnSalvar"))->isEnabled());

    // Novo opens a new line for typing. Save becomes enabled and delete stays disabled while
    // typing.
    w.btnNovoClick();
    EXPECT_TRUE(w.emDigitacao());
    EXPECT_TRUE(w.botao(QStringLiteral("btnSalvar"))->isEnabled());
    EXPECT_FALSE(w.botao(QStringLiteral("btnExcluir"))->isEnabled());
    // the invoice number is filled with zeros when typed; "-" is refused in the number
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1-23"));
    // Tab leaves the number column. "123" has been padded to nine digits and the cursor is in
    // column 1.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(w.texto(0, 0), QStringLiteral("000000123"));
    EXPECT_EQ(w.colunaAtual(), 1);

    struct Caso {
        QString ie, data, valor, mensagem;
        int coluna;
    };
    const std::vector<Caso> casos = {
        {QString(), QString(), QString(),
         QStringLiteral("Todos os campos abaixo devem ser preenchidos:\r- Inscrição Estadual\r- Data de Emissão\r- Valor ICMS-ST de Devolução"), 0},
        {QStringLiteral("123"), QStringLiteral("01/03/2016"), QStringLiteral("10,00"),
         QStringLiteral("A Inscrição Estadual está incorreta. Verifique e tente novamente.     "), 2},
        {IE_SP2, QStringLiteral("15/04/2016"), QStringLiteral("10,00"),
         QStringLiteral("A Data de Emissão da nota fiscal não pode ser posterior ao período de referência da KEM-ST.     "), 3},
        {IE_SP2, QStringLiteral("31/12/2010"), QStringLiteral("10,00"),
         QStringLiteral("A Data de Emissão não pode ser inferior a 01/2011. Verifique e tente novamente."), 3},
        {IE_SP2, QStringLiteral("31/03/2016"), QStringLiteral("0,00"),
         QStringLiteral("O Valor deve ser maior do que zero. Verifique e tente novamente.    "), 4},
    };
    for (const Caso &c : casos) {
        w.definirTexto(0, 2, c.ie);
        w.definirTexto(0, 3, c.data);
        w.definirTexto(0, 4, c.valor);
        interacao.registros.clear();
        w.btbtnSalvarClick();
        ASSERT_EQ(interacao.registros.size(), 1u) << c.mensagem.toStdString();
        EXPECT_EQ(interacao.registros[0].texto, c.mensagem);
        EXPECT_EQ(w.colunaAtual(), c.coluna) << c.mensagem.toStdString();
        EXPECT_TRUE(w.emDigitacao());
    }
    // 01/01/2011 is the lowest accepted date. With 100,00 the save passes silently, the annex
    // total shows 100,00, and the loaded declaration's devolucao becomes 100.
    w.definirTexto(0, 3, QStringLiteral("01/01/2011"));
    w.definirTexto(0, 4, QStringLiteral("100,00"));
    interacao.registros.clear();
    w.btbtnSalvarClick();
    EXPECT_TRUE(interacao.registros.empty()) << interacao.textos().join(u'|').toStdString();
    EXPECT_FALSE(w.emDigitacao());
    EXPECT_EQ(w.total()->text(), QStringLiteral("100,00"));
    EXPECT_EQ(atual.dados.devolucao, Dinheiro::deReais(100));

    // same number, registration and date with another series: a duplicate
    w.btnNovoClick();
    for (int c = 0; c < 5; ++c)
        w.definirTexto(1, c, QStringList{QStringLiteral("000000123"), QStringLiteral("2"), IE_SP2, QStringLiteral("01/01/2011"),
                                         QStringLiteral("5,00")}[c]);
    interacao.registros.clear();
    w.btbtnSalvarClick();
    ASSERT_EQ(interacao.registros.size(), 1u);
    EXPECT_TRUE(interacao.registros[0].texto.startsWith(QStringLiteral("Já existe um registro neste Anexo com os dados abaixo:")));
    EXPECT_EQ(w.colunaAtual(), 0);
    w.btnCancelarClick();
    EXPECT_EQ(w.linhas(), 1);

    // the editor shows the carried total; cancelling it undoes the line
    w.close();
    // The editor redisplays the carried total in field 14. Rejecting it discards the annex line
    // saved through it. The declaration stays because it was committed by inserir beforehand.
    editor.mostrarDados();
    EXPECT_EQ(editor.valor(14)->text(), QStringLiteral("100,00"));
    editor.reject();
    EXPECT_TRUE(dm().anxSelect(1, chaveSP(3, 2016)).isEmpty());
    EXPECT_TRUE(dm().kemstExists(chaveSP(3, 2016)));
}

TEST_F(JanelasDeclaracao, AnexoIIIEVencimentosChecamESalvamNaOrdem)
{
    inserir(chaveSP(5, 2017));
    DeclaracaoAtual atual(dm());
    ASSERT_TRUE(atual.carregar(chaveSP(5, 2017)));
    TfrmKemKemI3 editor(atual, true);

    TfrmKemAnxI3 a3(atual, &editor);
    mostrar(a3);
    // The first save, with 100,00 in both amount columns, is refused with the cursor in column 1.
    // With 0,00 and 5,00 it is accepted, and total(1) shows 5,00.
    a3.btnNovoClick();
    a3.definirTexto(0, 0, IE_SP2);
    a3.definirTexto(0, 1, QStringLiteral("100,00"));
    a3.definirTexto(0, 2, QStringLiteral("100,00"));
    interacao.registros.clear();
    a3.btbtnSalvarClick();
    ASSERT_EQ(interacao.registros.size(), 1u);
    EXPECT_EQ(a3.colunaAtual(), 1);
    a3.definirTexto(0, 1, QStringLiteral("0,00"));
    a3.definirTexto(0, 2, QStringLiteral("5,00"));
    a3.btbtnSalvarClick();
    EXPECT_FALSE(a3.emDigitacao());
    EXPECT_EQ(a3.total(1)->text(), QStringLiteral("5,00"));
    a3.close();

    TfrmKemKemI4 v(atual, &editor);
    mostrar(v);
    // No due date is stored yet, so the first ICMS box shows 0,00.
    EXPECT_EQ(v.icms(0)->text(), QStringLiteral("0,00"));
    // a date in a month before the period is refused when left
    interacao.registros.clear();
    v.data(1)->setFocus();
    QTest::keyClicks(v.data(1), QStringLiteral("30042017"));
    v.icms(1)->setFocus();
    ASSERT_EQ(interacao.registros.size(), 1u);
    EXPECT_EQ(interacao.registros[0].texto,
              QStringLiteral("A data informada é anterior ao período da Guia.\rVerifique e tente novamente.\r\rData informada: 30/04/2017\rPeríodo da Guia: 05/2017"));
    // After the refused date, 10/06/2017 is set directly, then 100 ICMS and 7 FCP are typed. The
    // totals show 100,00 and 7,00.
    v.data(1)->setText(QStringLiteral("10/06/2017"));
    digitar(v.icms(1), QStringLiteral("100"), v.fcp(1));
    digitar(v.fcp(1), QStringLiteral("7"), v.icms(2));
    EXPECT_EQ(v.total()->text(), QStringLiteral("100,00"));
    EXPECT_EQ(v.totalFcp()->text(), QStringLiteral("7,00"));
    // an amount without a date is dropped; No to the total question saves
    v.icms(3)->setText(QStringLiteral("9,00"));
    interacao.registros.clear();
    interacao.responder(false);
    // Save asks one question, answered No, and the dialog still ends Accepted. Only the dated row
    // is stored, so one row holds 10/06/2017.
    v.btnSalvarClick();
    ASSERT_EQ(interacao.registros.size(), 1u);
    EXPECT_TRUE(interacao.registros[0].foiPergunta);
    EXPECT_EQ(v.result(), int(QDialog::Accepted));
    const auto rows = dm().vencSelectNaOrdemGravada(chaveSP(5, 2017));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].dataVencimento, QStringLiteral("10062017"));
    // reopening puts the date in the first box
    TfrmKemKemI4 v2(atual, &editor);
    EXPECT_EQ(v2.data(0)->text(), QStringLiteral("10/06/2017"));
    EXPECT_EQ(v2.icms(0)->text(), QStringLiteral("100,00"));

    // saving the editor keeps them; the findings tree follows the stored findings
    ASSERT_TRUE(editor.btnSalvarClick());
    EXPECT_EQ(editor.paginas()->currentIndex(), int(TfrmKemKemI3::PagInconsistencias));
    TCtrlInconsistencias outro;
    const QVector<LinhaArvore> esperado = InconsistenciasDoEditor(dm(), chaveSP(5, 2017), true, outro);
    ASSERT_EQ(editor.arvore()->topLevelItemCount(), 1);
    int n = 0;
    for (QTreeWidgetItemIterator it(editor.arvore()); *it; ++it, ++n) {
        ASSERT_LT(n, esperado.size());
        EXPECT_EQ((*it)->text(0), esperado[n].texto);
        EXPECT_EQ((*it)->parent() == nullptr, esperado[n].tipo == LinhaArvore::Cabecalho);
    }
    EXPECT_EQ(n, esperado.size());
    // Both stores must hold the same number of findings after their runs.
    EXPECT_EQ(store.Quantidade(), outro.Quantidade());
    const auto salva = dm().kemstSelect(chaveSP(5, 2017));
    // The test expects "S" when the expected tree has more than two lines and "N" otherwise.
    EXPECT_EQ(salva->inconsistente, esperado.size() > 2 ? QStringLiteral("S") : QStringLiteral("N"));
    // Rejecting the editor after its save keeps the due date and the Annex III row, since the save
    // already stored them.
    editor.reject();
    EXPECT_EQ(dm().vencSelect(chaveSP(5, 2017)).size(), 1);
    EXPECT_EQ(dm().anx3Select(chaveSP(5, 2017)).size(), 1);
}

TEST_F(JanelasDeclaracao, ListaAgrupaOrdenaFiltraExcluiEValida)
{
    // Four declarations are inserted: 12/2016, 01/2017 (generated on 05/02/2017), 02/2017, and
    // 02/2017 of the state-43 contributor, which the list shows as RS.
    inserir(chaveSP(12, 2016));
    inserir(chaveSP(1, 2017), QStringLiteral("05022017"));
    inserir(chaveSP(2, 2017));
    outroContribuinte(43, QStringLiteral("0960000001"));
    inserir(ChaveDeclaracao{43, QStringLiteral("0960000001"), 2, 2017});
    // a line of Annex 1 and a due date of 02/2017 go with it when it is deleted
    dm().anxInsert(1, LinhaAnexo12{chaveSP(2, 2017), QStringLiteral("000000001"), QStringLiteral("1"), IE_SP2,
                                   QStringLiteral("01022017"), Dinheiro::deReais(3)});
    // The due date has an empty second amount. These rows exist only so that the deletion below
    // can be checked to remove them.
    dm().vencInsert(Vencimento{chaveSP(2, 2017), QStringLiteral("10032017"), Dinheiro::deReais(3), Dinheiro()});
    dm().commit();

    TfrmKemKemI1 l(dm());
    mostrar(l);
    // The model mixes year rows, month rows and declaration rows. Row 0 is 2017, row 1 is its
    // February, and rows 2 and 3 are its two declarations, SP before RS. 2016 stays closed, the
    // focus is on row 2, and its column 7 tooltip reads "Inconsistente".
    ModeloDeclaracoes *m = l.modeloDeclaracoes();
    // 2017 open with its first month, 2016 closed; the first declaration is focused
    ASSERT_GE(m->rowCount(), 4);
    EXPECT_EQ(m->texto(0, 0), QStringLiteral("2017"));
    EXPECT_EQ(m->texto(1, 1), QStringLiteral("Fevereiro"));
    EXPECT_EQ(m->texto(2, 2), QStringLiteral("SP"));
    EXPECT_EQ(m->texto(3, 2), QStringLiteral("RS"));
    EXPECT_EQ(l.linhaAtual(), 2);
    EXPECT_EQ(m->data(m->index(2, 7), Qt::ToolTipRole).toString(), QStringLiteral("Inconsistente"));

    // "Ano" once: 2016 first; "UF Fav." twice: states descending within the month
    l.clicarCabecalho(0);
    EXPECT_EQ(m->texto(0, 0), QStringLiteral("2016"));
    l.clicarCabecalho(0);
    l.clicarCabecalho(2);
    l.clicarCabecalho(2);
    l.focar(chaveSP(2, 2017));
    EXPECT_EQ(m->texto(2, 2), QStringLiteral("RS"));
    EXPECT_EQ(m->texto(3, 2), QStringLiteral("SP"));

    // the panel's defaults keep every declaration; then only the generated ones
    l.aplicarFiltro();
    EXPECT_EQ(m->declaracoes().size(), 4);
    l.filtroMarca(1, false)->setChecked(false);
    l.aplicarFiltro();
    EXPECT_EQ(m->declaracoes().size(), 1);
    EXPECT_EQ(m->declaracoes()[0].chave, chaveSP(1, 2017));
    EXPECT_FALSE(l.botaoLimparFiltro()->styleSheet().isEmpty());
    l.limparFiltro();
    EXPECT_EQ(m->declaracoes().size(), 4);
    EXPECT_TRUE(l.filtroMarca(1, false)->isChecked());

    // opening two lines is refused
    l.selecionarTudo();
    // With all four selected, Abrir refuses with a single message because it edits only one
    // declaration.
    EXPECT_EQ(l.selecionadas().size(), 4);
    interacao.registros.clear();
    l.abrir();
    EXPECT_EQ(interacao.textos(),
              QStringList{QStringLiteral("Para fazer a alteração apenas um registro deve estar selecionado.     ")});

    // deleting one declaration takes its annex lines and due dates with it
    l.focar(chaveSP(2, 2017));
    interacao.registros.clear();
    interacao.responder(true);
    // With Yes preanswered, the question about the one focused declaration has No preselected. The
    // delete removes the declaration's annex line and due date too, and the model drops to three.
    l.excluir();
    EXPECT_EQ(interacao.textos(), QStringList{QStringLiteral("1 KEM-ST(s) selecionada(s). Deseja excluir?    ")});
    EXPECT_TRUE(interacao.registros[0].naoPreselecionado);
    EXPECT_FALSE(dm().kemstExists(chaveSP(2, 2017)));
    EXPECT_TRUE(dm().anxSelect(1, chaveSP(2, 2017)).isEmpty());
    EXPECT_TRUE(dm().vencSelect(chaveSP(2, 2017)).isEmpty());
    EXPECT_EQ(m->declaracoes().size(), 3);

    // validating the selection: the viewer lists each inconsistent declaration
    QStringList cabecalhos;
    // The hook stands in for running the viewer modally. It copies the viewer's top-level headings
    // and returns Accepted at once. After validation, the viewer singleton is gone, the store is
    // empty and the progress bar is hidden.
    definirExibidorModal([&](QDialog &d) {
        if (auto *v = qobject_cast<TfrmVErrosC1 *>(&d))
            for (int k = 0; k < v->arvore()->topLevelItemCount(); ++k)
                cabecalhos << v->arvore()->topLevelItem(k)->text(0);
        return int(QDialog::Accepted);
    });
    l.selecionarTudo();
    interacao.registros.clear();
    l.validarGuia();
    EXPECT_EQ(cabecalhos.size(), 3);
    EXPECT_EQ(cabecalhos.value(0), QStringLiteral("KEM-ST  -  UF: RS  -  IE: 0960000001  -  Período: 02/2017"));
    EXPECT_EQ(TfrmVErrosC1::existente(), nullptr);
    EXPECT_EQ(store.Quantidade(), 0);
    EXPECT_FALSE(l.barraProgresso()->isVisible());
    // Row 0 of the model's declaration list is RS 02/2017 and stays flagged "S".
    EXPECT_EQ(m->declaracoes()[0].inconsistente, QStringLiteral("S"));
}

TEST_F(JanelasDeclaracao, ValidarSelecaoSemAchadosAvisaQueTodasSaoValidas)
{
    // a declaration with movement that passes every rule: 100 withheld, 100 to pay on the
    // tenth of the next month
    Declaracao d;
    d.chave = chaveSP(5, 2016);
    d.local = QStringLiteral("Campinas");
    d.data = QStringLiteral("15052016");
    d.cpfDeclarante = 52998224725;
    d.cnpjContribuinte = 11222333000181;
    d.produtos = Dinheiro::deReais(1000);
    d.baseSubst = Dinheiro::deReais(1000);
    d.retido = Dinheiro::deReais(100);
    // CalcularTotais derives recolher from the amounts, and the assertion pins it at 100. The due
    // date of 10/06/2016 carries that same amount, so the rules find nothing.
    CalcularTotais(d, true);
    ASSERT_EQ(d.recolher, Dinheiro::deReais(100));
    dm().kemstInsert(d);
    dm().vencInsert(Vencimento{d.chave, QStringLiteral("10062016"), d.recolher, Dinheiro()});
    dm().commit();

    TfrmKemKemI1 l(dm());
    mostrar(l);
    bool viewerAberto = false;
    // The hook only records whether the viewer was opened. With no findings, it stays closed and a
    // single message says every selected declaration is valid.
    definirExibidorModal([&](QDialog &dlg) {
        viewerAberto = viewerAberto || qobject_cast<TfrmVErrosC1 *>(&dlg) != nullptr;
        return int(QDialog::Accepted);
    });
    l.focar(d.chave);
    l.selecionarTudo();
    interacao.registros.clear();
    l.validarGuia();
    EXPECT_FALSE(viewerAberto);
    EXPECT_EQ(interacao.textos(), QStringList{QStringLiteral("Todas as Guias selecionadas são válidas.   ")});
    // Validation stores "N" and no findings for the declaration, and the list's model row shows
    // "N" as well.
    EXPECT_EQ(dm().kemstSelect(d.chave)->inconsistente, QStringLiteral("N"));
    EXPECT_EQ(dm().errosConta(d.chave), 0);
    EXPECT_EQ(l.modeloDeclaracoes()->declaracoes()[0].inconsistente, QStringLiteral("N"));
}

TEST_F(JanelasDeclaracao, VisualizadorAgrupaOcultaEExpande)
{
    inserir(chaveSP(6, 2016));
    // Four finding codes are stored, the third with extra text "123456". The viewer's expected
    // texts come from selectMsg rather than from literals.
    for (auto [codigo, extra] : {std::pair{101, ""}, {310, ""}, {404, "123456"}, {369, ""}})
        dm().errosInsert(chaveSP(6, 2016), codigo, QString::fromLatin1(extra));
    dm().commit();
    TfrmVErrosC1 *v = TfrmVErrosC1::obter(dm());
    v->CarregaInconsistencias(QString::number(SP), IE_SP, QStringLiteral("2016"), QStringLiteral("6"));
    QTreeWidgetItem *cab = v->arvore()->topLevelItem(0);
    ASSERT_NE(cab, nullptr);
    // The heading has four children. The third has its own child, whose text joins the 404 message
    // with " IE no Anexo: " and the extra text.
    ASSERT_EQ(cab->childCount(), 4);
    const QString t404 = dm().selectMsg(404).value_or(QString());
    EXPECT_EQ(cab->child(0)->text(0), dm().selectMsg(1).value_or(QString()));
    EXPECT_EQ(cab->child(1)->text(0), dm().selectMsg(3).value_or(QString()));
    EXPECT_EQ(cab->child(2)->child(0)->text(0), t404 + QStringLiteral(" IE no Anexo: 123456"));
    EXPECT_EQ(cab->child(3)->text(0), dm().selectMsg(3).value_or(QString()));
    EXPECT_TRUE(cab->font(0).bold());
    // Loading the viewer fills the shared store with nine entries. Closing it empties the store
    // and clears the singleton.
    EXPECT_EQ(store.Quantidade(), 9);
    v->show();
    EXPECT_TRUE(cab->isExpanded());
    // alternarExpansao collapses everything and renames the button "&Expandir". The second call
    // expands every level again, nested groups included, and restores "&Ocultar".
    v->alternarExpansao();
    EXPECT_EQ(v->botaoOcultar()->text(), QStringLiteral("&Expandir"));
    EXPECT_FALSE(cab->isExpanded());
    v->alternarExpansao();
    EXPECT_EQ(v->botaoOcultar()->text(), QStringLiteral("&Ocultar"));
    EXPECT_TRUE(cab->child(2)->isExpanded());
    v->close();
    EXPECT_EQ(store.Quantidade(), 0);
    EXPECT_EQ(TfrmVErrosC1::existente(), nullptr);
}

TEST_F(JanelasDeclaracao, AnexoIEditaEExcluiALinhaClicadaComMouseETeclado)
{
    inserir(chaveSP(3, 2016));
    for (auto [numero, data, valor] : {std::tuple{"000000001", "01032016", 10}, std::tuple{"000000002", "02032016", 20},
                                       std::tuple{"000000003", "03032016", 30}})
        dm().anxInsert(1, LinhaAnexo12{chaveSP(3, 2016), QString::fromLatin1(numero), QStringLiteral("1"), IE_SP2,
                                       QString::fromLatin1(data), Dinheiro::deReais(valor)});
    dm().commit();
    DeclaracaoAtual atual(dm());
    ASSERT_TRUE(atual.carregar(chaveSP(3, 2016)));
    TfrmKemKemI3 editor(atual, true);
    TfrmKemAnxI1 w(atual, 1, &editor);
    mostrar(w);
    QTableWidget *g = w.grade();
    ASSERT_EQ(w.linhas(), 3);
    // Reads the stored value of the line with the given number as formatted text, or returns empty
    // if that line is gone.
    auto valorGravado = [&](const QString &numero) {
        for (const LinhaAnexo12 &l : dm().anxSelect(1, chaveSP(3, 2016)))
            if (l.numero == numero)
                return l.valor.formatado();
        return QString();
    };

    // a click on line 2 and typing change line 2; the point separates thousands; Enter
    // leaves the last column for "&Salvar", and Enter on it saves
    const QString n2 = w.texto(1, 0);
    const QString n1 = w.texto(0, 0);
    clicarCelula(g, 1, 4);
    EXPECT_TRUE(w.emDigitacao());
    EXPECT_EQ(w.linhaAtual(), 1);
    teclar(QStringLiteral("1.234"));
    tecla(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w.botao(QStringLiteral("btnSalvar")));
    EXPECT_TRUE(QApplication::focusWidget()->window()->testAttribute(Qt::WA_KeyboardFocusChange));
    interacao.registros.clear();
    tecla(Qt::Key_Return);
    EXPECT_TRUE(interacao.registros.empty()) << interacao.textos().join(u'|').toStdString();
    EXPECT_FALSE(w.emDigitacao());
    EXPECT_EQ(valorGravado(n2), QStringLiteral("1.234,00"));
    EXPECT_EQ(valorGravado(n1), w.texto(0, 4));
    EXPECT_EQ(QApplication::focusWidget(), w.botao(QStringLiteral("btnNovo")));

    // Shift+Tab after a double click on line 3 stays on line 3
    clicarCelula(g, 2, 2, true);
    EXPECT_EQ(w.linhaAtual(), 2);
    tecla(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(w.linhaAtual(), 2);
    EXPECT_EQ(w.colunaAtual(), 1);
    // an amount that cannot be read as typed is refused, never guessed
    clicarCelula(g, 2, 4);
    // "1.23" is refused with a message quoting it, and the cursor stays in column 4. The stored
    // value keeps 30,00, and Cancel ends the typing.
    teclar(QStringLiteral("1.23"));
    interacao.registros.clear();
    QTest::mouseClick(w.botao(QStringLiteral("btnSalvar")), Qt::LeftButton);
    ASSERT_EQ(interacao.registros.size(), 1u);
    EXPECT_TRUE(interacao.registros[0].texto.startsWith(QStringLiteral("O valor do campo Valor ICMS-ST de Devolução, \"1.23\", não é um valor válido.")))
        << interacao.registros[0].texto.toStdString();
    EXPECT_EQ(w.colunaAtual(), 4);
    EXPECT_EQ(valorGravado(w.texto(2, 0)), QStringLiteral("30,00"));
    QTest::mouseClick(w.botao(QStringLiteral("btnCancelar")), Qt::LeftButton);
    EXPECT_FALSE(w.emDigitacao());

    // "&Excluir" → "Sim" deletes the current line: after a cancel, after a save
    const QString atual3 = w.texto(w.linhaAtual(), 0);
    interacao.responder(true);
    QTest::mouseClick(w.botao(QStringLiteral("btnExcluir")), Qt::LeftButton);
    EXPECT_EQ(w.linhas(), 2);
    EXPECT_TRUE(valorGravado(atual3).isEmpty());
    clicarCelula(g, 0, 1);
    tecla(Qt::Key_Tab);
    tecla(Qt::Key_Tab);
    tecla(Qt::Key_Tab);
    tecla(Qt::Key_Tab);
    tecla(Qt::Key_Return);   // on "&Salvar"
    EXPECT_FALSE(w.emDigitacao());
    const QString depoisDeSalvar = w.texto(w.linhaAtual(), 0);
    interacao.responder(true);
    QTest::mouseClick(w.botao(QStringLiteral("btnExcluir")), Qt::LeftButton);
    EXPECT_EQ(w.linhas(), 1);
    EXPECT_TRUE(valorGravado(depoisDeSalvar).isEmpty());
    EXPECT_EQ(w.total()->text(), w.texto(0, 4));
    EXPECT_EQ(atual.dados.devolucao.formatado(), w.texto(0, 4));
    w.close();
    editor.reject();
}

TEST_F(JanelasDeclaracao, AnexoIRecemAbertoExcluiAPrimeiraLinha)
{
    inserir(chaveSP(3, 2016));
    // Annex number 2 is used here. Its single line's total is the loaded declaration's ressarcim.
    dm().anxInsert(2, LinhaAnexo12{chaveSP(3, 2016), QStringLiteral("000000009"), QStringLiteral("1"), IE_SP2,
                                   QStringLiteral("01032016"), Dinheiro::deReais(5)});
    dm().commit();
    DeclaracaoAtual atual(dm());
    ASSERT_TRUE(atual.carregar(chaveSP(3, 2016)));
    TfrmKemKemI3 editor(atual, true);
    TfrmKemAnxI1 w(atual, 2, &editor);
    mostrar(w);
    // In a freshly opened window, the focus is on Novo, and Excluir still acts on the first line.
    EXPECT_EQ(QApplication::focusWidget(), w.botao(QStringLiteral("btnNovo")));
    // "Não" keeps it; "Sim" deletes it and the declaration's field 15 becomes 0
    interacao.responder(false);
    interacao.registros.clear();
    // No keeps the line. Yes removes it from the grid and the database, sets ressarcim to zero and
    // resets the total to 0,00.
    QTest::mouseClick(w.botao(QStringLiteral("btnExcluir")), Qt::LeftButton);
    EXPECT_EQ(w.linhas(), 1);
    ASSERT_EQ(interacao.registros.size(), 1u);
    EXPECT_TRUE(interacao.registros[0].naoPreselecionado);   // "Sim" deletes: "Não" comes first
    interacao.responder(true);
    QTest::mouseClick(w.botao(QStringLiteral("btnExcluir")), Qt::LeftButton);
    EXPECT_EQ(w.linhas(), 0);
    EXPECT_TRUE(dm().anxSelect(2, chaveSP(3, 2016)).isEmpty());
    EXPECT_TRUE(atual.dados.ressarcim.zero());
    EXPECT_EQ(w.total()->text(), QStringLiteral("0,00"));
    w.close();
    editor.reject();
}

TEST_F(JanelasDeclaracao, AnexoEC87DigitaNasColunasCertas)
{
    inserir(chaveSP(3, 2016));
    DeclaracaoAtual atual(dm());
    ASSERT_TRUE(atual.carregar(chaveSP(3, 2016)));
    TfrmKemKemI3 editor(atual, true);
    TfrmKemAnxEC87 w(atual, &editor);
    mostrar(w);
    // "&Novo": the cursor in "Data Venc. ICMS Devido"; Tab runs through the four columns
    QTest::mouseClick(w.botao(QStringLiteral("btnNovo")), Qt::LeftButton);
    EXPECT_EQ(w.colunaAtual(), 0);
    EXPECT_TRUE(w.grade(0)->isAncestorOf(QApplication::focusWidget()));
    // The keys fill the four columns in order. "1.500,5" is stored as 1.500,50, and the fourth Tab
    // reaches Salvar, where Enter saves without a message.
    teclar(QStringLiteral("10042016"));
    tecla(Qt::Key_Tab);
    teclar(QStringLiteral("1.500,5"));
    tecla(Qt::Key_Tab);
    EXPECT_EQ(w.colunaAtual(), 2);
    teclar(QStringLiteral("20042016"));
    tecla(Qt::Key_Tab);
    teclar(QStringLiteral("7"));
    tecla(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.botao(QStringLiteral("btnSalvar")));
    interacao.registros.clear();
    tecla(Qt::Key_Enter);
    EXPECT_TRUE(interacao.registros.empty()) << interacao.textos().join(u'|').toStdString();
    auto ls = dm().anxEC87Select(chaveSP(3, 2016));
    ASSERT_EQ(ls.size(), 1);
    EXPECT_EQ(ls[0].dtVencIcms, QStringLiteral("10042016"));
    EXPECT_EQ(ls[0].valIcmsPartilha.formatado(), QStringLiteral("1.500,50"));
    EXPECT_EQ(ls[0].dtVencAmpara, QStringLiteral("20042016"));
    EXPECT_EQ(ls[0].valIcmsAmpara.formatado(), QStringLiteral("7,00"));

    // a click on the FCP amount of the saved line and typing change the FCP amount only
    clicarCelula(w.grade(1), 0, 1);
    EXPECT_EQ(w.colunaAtual(), 3);
    teclar(QStringLiteral("9"));
    tecla(Qt::Key_Return);
    tecla(Qt::Key_Return);
    ls = dm().anxEC87Select(chaveSP(3, 2016));
    ASSERT_EQ(ls.size(), 1);
    EXPECT_EQ(ls[0].dtVencIcms, QStringLiteral("10042016"));
    EXPECT_EQ(ls[0].valIcmsAmpara.formatado(), QStringLiteral("9,00"));
    EXPECT_EQ(w.total(1)->text(), QStringLiteral("9,00"));
    w.close();
    editor.reject();
}

TEST_F(JanelasDeclaracao, ValoresDigitadosComPontoDeMilharEVirgulaDecimal)
{
    inserir(chaveSP(3, 2016));
    DeclaracaoAtual atual(dm());
    ASSERT_TRUE(atual.carregar(chaveSP(3, 2016)));
    TfrmKemKemI3 e(atual, true);
    mostrar(e);
    e.paginas()->setCurrentIndex(TfrmKemKemI3::PagValores);
    struct Caso {
        QString digitado, mostrado;   // mostrado empty: refused
    };
    // Accepted entries are reformatted with points for thousands and two decimals. "1234567,89"
    // becomes 1.234.567,89 and ",5" becomes 0,50. A point not followed by exactly three digits
    // makes the entry unreadable.
    const std::vector<Caso> casos = {
        {QStringLiteral("1.234"), QStringLiteral("1.234,00")},   {QStringLiteral("1.234,5"), QStringLiteral("1.234,50")},
        {QStringLiteral("1234567,89"), QStringLiteral("1.234.567,89")}, {QStringLiteral(",5"), QStringLiteral("0,50")},
        {QStringLiteral("12,345"), QStringLiteral("12,34")},   // a third decimal cannot be typed
        {QStringLiteral("1.23"), QString()},  {QStringLiteral("12.34.567"), QString()},
        {QStringLiteral("1234.567"), QString()}, {QStringLiteral("."), QString()},
    };
    // Each entry is typed into field 7 and left with Tab. A refused entry gives one exact message,
    // keeps the focus in field 7 and leaves the typed text as it was. An accepted entry gives no
    // message and shows the reformatted amount.
    for (const Caso &c : casos) {
        e.valor(7)->setFocus();
        e.valor(7)->selectAll();
        QTest::keyClick(e.valor(7), Qt::Key_Delete);
        QTest::keyClicks(e.valor(7), c.digitado);
        interacao.registros.clear();
        tecla(Qt::Key_Tab);
        if (c.mostrado.isEmpty()) {
            ASSERT_EQ(interacao.registros.size(), 1u) << c.digitado.toStdString();
            EXPECT_EQ(interacao.registros[0].texto,
                      QStringLiteral("O valor do campo 7. Valor dos Produtos, \"") + c.digitado
                          + QStringLiteral("\", não é um valor válido.\rUse o ponto para separar os milhares e a vírgula para os "
                                           "centavos (por exemplo 1.234,56).\rVerifique e tente novamente."));
            EXPECT_EQ(QApplication::focusWidget(), e.valor(7)) << c.digitado.toStdString();
            EXPECT_EQ(e.valor(7)->text(), c.digitado);
        } else {
            EXPECT_TRUE(interacao.registros.empty()) << c.digitado.toStdString();
            EXPECT_EQ(e.valor(7)->text(), c.mostrado) << c.digitado.toStdString();
        }
    }
    // saving with an unreadable amount writes nothing
    const auto antes = dm().kemstSelect(chaveSP(3, 2016));
    interacao.registros.clear();
    QTest::mouseClick(e.botao(QStringLiteral("btnSalvar")), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), e.valor(7));
    EXPECT_EQ(dm().kemstSelect(chaveSP(3, 2016))->produtos, antes->produtos);
    e.reject();
}

TEST_F(JanelasDeclaracao, TextoForaDoWindows1252NaoChegaAoBanco)
{
    inserir(chaveSP(3, 2016));
    DeclaracaoAtual atual(dm());
    ASSERT_TRUE(atual.carregar(chaveSP(3, 2016)));
    TfrmKemKemI3 e(atual, true);
    mostrar(e);
    QLineEdit *local = e.findChild<QLineEdit *>(QStringLiteral("edtLocal"));
    ASSERT_NE(local, nullptr);
    local->setFocus();
    for (QChar c : QStringLiteral("Łódź"))   // letters beyond the ASCII keys, as a keyboard layout types them
        QTest::sendKeyEvent(QTest::Click, local, Qt::Key_unknown, QString(c), Qt::NoModifier);
    // The four characters arrive as key text with no key code, as a foreign layout types them.
    // Save refuses the first one that cannot be stored, naming it with its code point, and sends
    // the focus back to Local. The stored place stays empty.
    ASSERT_EQ(local->text(), QStringLiteral("Łódź"));
    interacao.registros.clear();
    QTest::mouseClick(e.botao(QStringLiteral("btnSalvar")), Qt::LeftButton);
    ASSERT_EQ(interacao.registros.size(), 1u) << interacao.textos().join(u'|').toStdString();
    EXPECT_EQ(interacao.registros[0].texto,
              QStringLiteral("O campo Local contém o caractere \"Ł\" (U+0141), que não pode ser gravado.\rRetire-o ou troque-o e tente novamente."));
    EXPECT_EQ(QApplication::focusWidget(), local);
    EXPECT_EQ(dm().kemstSelect(chaveSP(3, 2016))->local, QString());
    e.reject();
}

TEST_F(JanelasDeclaracao, VencimentosIguaisAvisamUmaVezPorSaida)
{
    inserir(chaveSP(5, 2017));
    DeclaracaoAtual atual(dm());
    ASSERT_TRUE(atual.carregar(chaveSP(5, 2017)));
    TfrmKemKemI3 editor(atual, true);
    TfrmKemKemI4 v(atual, &editor);
    mostrar(v);
    // Both boxes get 10/06/2017. Leaving the second box by clicking the first gives one warning
    // and puts the cursor back in the second.
    QTest::keyClicks(v.data(0), QStringLiteral("10062017"));
    v.data(1)->setFocus();
    QTest::keyClicks(v.data(1), QStringLiteral("10062017"));
    interacao.registros.clear();
    // leaving the second box for the first: one warning, the cursor back in the second
    QTest::mouseClick(v.data(0), Qt::LeftButton);
    ASSERT_EQ(interacao.registros.size(), 1u) << interacao.textos().join(u'|').toStdString();
    EXPECT_EQ(interacao.registros[0].texto, QStringLiteral("Já existe um vencimento com a data 10/06/2017\rVerifique e tente novamente."));
    EXPECT_EQ(QApplication::focusWidget(), v.data(1));
    // the calendar of an empty box opens on the declaration's period
    QDate aberta;
    // The hook reads the date the calendar opens on and rejects the dialog. For the empty box
    // behind btnCalendario3, that date is 01/05/2017, the first day of the 05/2017 period.
    definirExibidorModal([&](QDialog &d) {
        if (auto *c = d.findChild<QCalendarWidget *>())
            aberta = c->selectedDate();
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(v.findChild<QToolButton *>(QStringLiteral("btnCalendario3")), Qt::LeftButton);
    EXPECT_EQ(aberta, QDate(2017, 5, 1));
    v.reject();
    editor.reject();
}

TEST_F(JanelasDeclaracao, DataForaDoPeriodoAvisaUmaVezPorMudancaEOsBotoesFuncionam)
{
    inserir(chaveSP(5, 2016));
    // dataGravada reads the stored date. digitarData clicks into the date box on the
    // identification page, selects all with Ctrl+A, deletes and types, leaving the focus in the
    // box.
    auto dataGravada = [&] { return dm().kemstSelect(chaveSP(5, 2016))->data; };
    auto digitarData = [&](TfrmKemKemI3 &e, const QString &t) {
        e.paginas()->setCurrentIndex(TfrmKemKemI3::PagIdentificacao);
        QTest::mouseClick(e.caixaData(), Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), e.caixaData());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QTest::keyClicks(QApplication::focusWidget(), t);
    };
    {
        DeclaracaoAtual atual(dm());
        ASSERT_TRUE(atual.carregar(chaveSP(5, 2016)));
        TfrmKemKemI3 e(atual, true);
        mostrar(e);
        digitarData(e, QStringLiteral("30042016"));
        interacao.registros.clear();
        // the click on "Salvar" leaves "Data": one warning, and the declaration is saved
        QTest::mouseClick(e.botao(QStringLiteral("btnSalvar")), Qt::LeftButton);
        // The short waits let events queued by the focus change run before the messages are
        // counted.
        QTest::qWait(20);
        ASSERT_EQ(interacao.registros.size(), 1u) << interacao.textos().join(u'|').toStdString();
        EXPECT_TRUE(interacao.registros[0].texto.startsWith(QStringLiteral("Data anterior ao período da guia.")));
        EXPECT_EQ(dataGravada(), QStringLiteral("30042016"));
        // the same date again: no second warning, the buttons go on working
        e.paginas()->setCurrentIndex(TfrmKemKemI3::PagIdentificacao);
        QTest::mouseClick(e.caixaData(), Qt::LeftButton);
        QTest::mouseClick(e.botao(QStringLiteral("btnSalvar")), Qt::LeftButton);
        QTest::qWait(20);
        EXPECT_EQ(interacao.registros.size(), 1u) << interacao.textos().join(u'|').toStdString();
        // a new date out of range warns once more; "Cancelar" then closes without saving it
        digitarData(e, QStringLiteral("01062022"));
        interacao.registros.clear();
        QTest::mouseClick(e.botao(QStringLiteral("btnCancelar")), Qt::LeftButton);
        QTest::qWait(20);
        ASSERT_EQ(interacao.registros.size(), 1u) << interacao.textos().join(u'|').toStdString();
        EXPECT_TRUE(interacao.registros[0].texto.startsWith(QStringLiteral("A Data da declaração superou")));
        EXPECT_FALSE(e.isVisible());
        EXPECT_EQ(e.result(), QDialog::Rejected);
        EXPECT_EQ(dataGravada(), QStringLiteral("30042016"));
    }
    {
        // a message box on screen takes the release of the click that opened it: the
        // pressed button still does its work once the warning is closed
        DeclaracaoAtual atual(dm());
        ASSERT_TRUE(atual.carregar(chaveSP(5, 2016)));
        TfrmKemKemI3 e(atual, true);
        mostrar(e);
        digitarData(e, QStringLiteral("15042016"));
        interacao.registros.clear();
        QPushButton *salvar = e.botao(QStringLiteral("btnSalvar"));
        // Only the press is sent here. The warning is already raised during it, the button is not
        // left down, and the save has already written 15042016 before the release arrives.
        QTest::mousePress(salvar, Qt::LeftButton);
        QTest::qWait(20);
        EXPECT_EQ(interacao.registros.size(), 1u) << interacao.textos().join(u'|').toStdString();
        EXPECT_FALSE(salvar->isDown());
        EXPECT_EQ(dataGravada(), QStringLiteral("15042016"));
        QTest::mouseRelease(salvar, Qt::LeftButton);
        e.reject();
    }
}

TEST_F(JanelasDeclaracao, CliqueNoNumeroDaLinhaDoAnexoSelecionaEExcluirApaga)
{
    inserir(chaveSP(3, 2016));
    for (auto [numero, valor] : {std::pair{"000000001", 10}, std::pair{"000000002", 20}, std::pair{"000000003", 30}})
        dm().anxInsert(1, LinhaAnexo12{chaveSP(3, 2016), QString::fromLatin1(numero), QStringLiteral("1"), IE_SP2,
                                       QStringLiteral("01032016"), Dinheiro::deReais(valor)});
    dm().commit();
    DeclaracaoAtual atual(dm());
    ASSERT_TRUE(atual.carregar(chaveSP(3, 2016)));
    TfrmKemKemI3 editor(atual, true);
    TfrmKemAnxI1 w(atual, 1, &editor);
    mostrar(w);
    QTableWidget *g = w.grade();
    ASSERT_EQ(w.linhas(), 3);
    const QString segunda = w.texto(1, 0);
    // a click on the number of line 2: the line selected whole, nothing opened for typing
    QHeaderView *h = g->verticalHeader();
    // The click lands on the centre of row 1 in the vertical header. It selects every cell of that
    // row and none of any other row, without starting any typing, and enables Excluir.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->width() / 2, h->sectionViewportPosition(1) + h->sectionSize(1) / 2));
    EXPECT_FALSE(w.emDigitacao());
    EXPECT_EQ(w.linhaAtual(), 1);
    EXPECT_EQ(g->selectionModel()->selectedIndexes().size(), g->columnCount());
    for (const QModelIndex &i : g->selectionModel()->selectedIndexes())
        EXPECT_EQ(i.row(), 1);
    ASSERT_TRUE(w.botao(QStringLiteral("btnExcluir"))->isEnabled());
    // "&Excluir" asks ("Não" preselected) and "Sim" deletes that line
    interacao.registros.clear();
    interacao.responder(true);
    // The question has No preselected. Yes removes the clicked line, and neither the grid nor the
    // database keeps its number.
    QTest::mouseClick(w.botao(QStringLiteral("btnExcluir")), Qt::LeftButton);
    ASSERT_EQ(interacao.registros.size(), 1u);
    EXPECT_TRUE(interacao.registros[0].naoPreselecionado);
    EXPECT_EQ(w.linhas(), 2);
    for (int r = 0; r < w.linhas(); ++r)
        EXPECT_NE(w.texto(r, 0), segunda);
    for (const LinhaAnexo12 &l : dm().anxSelect(1, chaveSP(3, 2016)))
        EXPECT_NE(l.numero, segunda);
    // while a line is being typed, the numbers do not move the cursor off it
    clicarCelula(g, 0, 4);
    ASSERT_TRUE(w.emDigitacao());
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->width() / 2, h->sectionViewportPosition(1) + h->sectionSize(1) / 2));
    EXPECT_TRUE(w.emDigitacao());
    EXPECT_EQ(w.linhaAtual(), 0);
    QTest::mouseClick(w.botao(QStringLiteral("btnCancelar")), Qt::LeftButton);
    w.close();
    editor.reject();
}

TEST_F(JanelasDeclaracao, ListaGuardaOsMesesAbertosENovasAparecemAbertas)
{
    inserir(chaveSP(12, 2016));
    inserir(chaveSP(2, 2017));
    // linhaCom returns the first row whose text in the column matches, or -1. clicarSeta clicks
    // the centre of a list cell, which opens or closes a year or month.
    auto linhaCom = [](ModeloDeclaracoes *m, int coluna, const QString &texto) {
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->texto(r, coluna) == texto)
                return r;
        return -1;
    };
    auto clicarSeta = [](TfrmKemKemI1 &l, int linha, int coluna) {
        QTableView *g = l.grade();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(linha, coluna)).center());
    };
    {
        TfrmKemKemI1 l(dm());
        mostrar(l);
        ModeloDeclaracoes *m = l.modeloDeclaracoes();
        // 2016 starts closed, so its declaration row is absent. The year is opened first, then its
        // December, and then the declaration row "12/2016" appears.
        ASSERT_EQ(linhaCom(m, 1, QStringLiteral("12/2016")), -1); // 2016 starts closed
        const int ano = linhaCom(m, 0, QStringLiteral("2016"));
        ASSERT_GE(ano, 0);
        clicarSeta(l, ano, 0);
        const int mes = linhaCom(m, 1, QStringLiteral("Dezembro"));
        ASSERT_GE(mes, 0);
        clicarSeta(l, mes, 1);
        ASSERT_GE(linhaCom(m, 1, QStringLiteral("12/2016")), 0);
        // a reload, and a filter that hides the year for a while, keep it open
        l.recarregar();
        EXPECT_GE(linhaCom(m, 1, QStringLiteral("12/2016")), 0);
        l.filtroMarca(1, false)->setChecked(false);
        l.aplicarFiltro();
        EXPECT_EQ(linhaCom(m, 0, QStringLiteral("2016")), -1);
        l.limparFiltro();
        EXPECT_GE(linhaCom(m, 1, QStringLiteral("12/2016")), 0);
    }
    {
        // the next session opens the same months
        TfrmKemKemI1 l(dm());
        mostrar(l);
        ModeloDeclaracoes *m = l.modeloDeclaracoes();
        EXPECT_GE(linhaCom(m, 1, QStringLiteral("12/2016")), 0);
        EXPECT_GE(linhaCom(m, 1, QStringLiteral("02/2017")), 0);
        // a declaration written meanwhile (an import) shows up in an open month and year
        inserir(chaveSP(6, 2015));
        l.recarregar();
        EXPECT_GE(linhaCom(m, 1, QStringLiteral("06/2015")), 0);
        // "Contrair Tudo" is kept as well
        l.expandirTudo(false);
    }
    // expandirTudo(false) in the previous window closed everything, so a new window shows neither
    // declaration row.
    TfrmKemKemI1 l(dm());
    mostrar(l);
    EXPECT_EQ(linhaCom(l.modeloDeclaracoes(), 1, QStringLiteral("12/2016")), -1);
    EXPECT_EQ(linhaCom(l.modeloDeclaracoes(), 1, QStringLiteral("06/2015")), -1);
}

TEST_F(JanelasDeclaracao, CliqueDuploNumAchadoAbreADeclaracaoNoCampo)
{
    // a declaration without place of signature (finding 312) and an Annex I line whose
    // registration is not valid for SP (finding 404 naming that line)
    inserir(chaveSP(3, 2016));
    dm().anxInsert(1, LinhaAnexo12{chaveSP(3, 2016), QStringLiteral("000000001"), QStringLiteral("1"), IE_SP2,
                                   QStringLiteral("01032016"), Dinheiro::deReais(5)});
    dm().anxInsert(1, LinhaAnexo12{chaveSP(3, 2016), QStringLiteral("000000002"), QStringLiteral("1"), QStringLiteral("123"),
                                   QStringLiteral("02032016"), Dinheiro::deReais(7)});
    dm().commit();
    // ValidaGuia stores the findings for the declaration, and the commit makes them visible to the
    // viewer.
    ASSERT_TRUE(ValidaGuia(dm(), chaveSP(3, 2016), 52998224725, &interacao));
    dm().commit();
    // the declaration list links the viewer's findings to the editor
    TfrmVErrosC1::aoAbrirAchado() = {};
    TfrmKemKemI1 lista(dm());

    struct Visto {
        QString classe;
        int pagina = -1;
        QString foco;
        QString linhaIE;
    };
    std::vector<Visto> vistos;
    // The editor is recorded, then shown briefly so that a dialog it opens on top passes through
    // the hook after it. Each dialog is then rejected, so nothing is saved.
    definirExibidorModal([&](QDialog &d) {
        Visto v{QString::fromLatin1(d.metaObject()->className()), -1, {}, {}};
        if (auto *e = qobject_cast<TfrmKemKemI3 *>(&d)) {
            v.pagina = e->paginas()->currentIndex();
            v.foco = e->focusWidget() ? e->focusWidget()->objectName() : QString();
            vistos.push_back(v);
            d.show();
            QTest::qWait(30); // an annex named by the finding opens over the editor
            return int(QDialog::Rejected);
        }
        if (auto *a = qobject_cast<TfrmKemAnxI1 *>(&d)) {
            if (a->linhaAtual() >= 0)
                v.linhaIE = a->texto(a->linhaAtual(), 2);
        }
        vistos.push_back(v);
        return int(QDialog::Rejected);
    });

    TfrmVErrosC1 *viewer = TfrmVErrosC1::obter(dm());
    viewer->CarregaInconsistencias(QString::number(SP), IE_SP, QStringLiteral("2016"), QStringLiteral("3"));
    mostrar(*viewer);
    QTreeWidget *arvore = viewer->arvore();
    // achado returns the first item, in pre-order, whose text starts with the given prefix.
    auto achado = [&](const QString &comeco) -> QTreeWidgetItem * {
        for (QTreeWidgetItemIterator it(arvore); *it; ++it)
            if ((*it)->text(0).startsWith(comeco))
                return *it;
        return nullptr;
    };
    // The item is scrolled into view first so that its rectangle lies on screen. A single click
    // then a double click at its centre follow the sequence a real double click produces.
    auto duploClique = [&](QTreeWidgetItem *item) {
        ASSERT_NE(item, nullptr);
        arvore->scrollToItem(item);
        const QPoint p = arvore->visualItemRect(item).center();
        QTest::mouseClick(arvore->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(arvore->viewport(), Qt::LeftButton, {}, p);
    };

    // The Local finding opens only the editor, on the identification page, with the focus in
    // edtLocal.
    duploClique(achado(QStringLiteral("O campo Local deve ser preenchido.")));
    ASSERT_EQ(vistos.size(), 1u);
    EXPECT_EQ(vistos[0].classe, QStringLiteral("kemst::TfrmKemKemI3"));
    EXPECT_EQ(vistos[0].pagina, int(TfrmKemKemI3::PagIdentificacao));
    EXPECT_EQ(vistos[0].foco, QStringLiteral("edtLocal"));

    vistos.clear();
    // The registration finding opens the editor on the values page, then Annex I, whose current
    // line is the one holding "123".
    duploClique(achado(QStringLiteral("A Inscrição Estadual do Anexo I é inválida")));
    ASSERT_EQ(vistos.size(), 2u);
    EXPECT_EQ(vistos[0].pagina, int(TfrmKemKemI3::PagValores));
    EXPECT_EQ(vistos[1].classe, QStringLiteral("kemst::TfrmKemAnxI1"));
    EXPECT_EQ(vistos[1].linhaIE, QStringLiteral("123"));

    // a group title or a heading opens nothing
    vistos.clear();
    // A double click on the heading opens no dialog.
    duploClique(arvore->topLevelItem(0));
    EXPECT_TRUE(vistos.empty());
    viewer->close();
    TfrmVErrosC1::aoAbrirAchado() = {};
}

TEST(DestinoAchado, CodigosLevamAoCampo)
{
    // Each code maps to a page, a field's object name (empty for none) and an annex number (0 for
    // none).
    const struct {
        int codigo;
        DestinoAchado::Pagina pagina;
        const char *campo;
        int anexo;
    } casos[] = {
        {101, DestinoAchado::Identificacao, "", 0},         {206, DestinoAchado::Identificacao, "cmbCPF", 0},
        {313, DestinoAchado::Identificacao, "edtData", 0},  {320, DestinoAchado::Complemento, "memObservacao", 0},
        {325, DestinoAchado::Valores, "btnVencimentos", 0}, {332, DestinoAchado::Valores, "edtValor13", 0},
        {351, DestinoAchado::Valores, "edtValor39", 0},     {357, DestinoAchado::Complemento, "cmbCampo38", 3},
        {409, DestinoAchado::Valores, "btnAnexo1", 1},      {504, DestinoAchado::Valores, "btnAnexo2", 2},
        {601, DestinoAchado::Complemento, "btnAnexo3", 3},  {705, DestinoAchado::EC87, "btnAnexoEC87", 4},
        {363, DestinoAchado::Identificacao, "chkEC87", 0},
    };
    for (const auto &c : casos) {
        // The extra text " 123 " has spaces around it. Only codes 504 and 601 carry it, trimmed to
        // "123", and every other code leaves inscricaoLinha empty.
        const DestinoAchado d = destinoDoAchado(c.codigo, QStringLiteral(" 123 "));
        EXPECT_EQ(d.pagina, c.pagina) << c.codigo;
        EXPECT_EQ(d.campo, QString::fromLatin1(c.campo)) << c.codigo;
        EXPECT_EQ(d.anexo, c.anexo) << c.codigo;
        // only the findings that name an annex line carry it
        EXPECT_EQ(d.inscricaoLinha, (c.codigo == 504 || c.codigo == 601) ? QStringLiteral("123") : QString()) << c.codigo;
    }
}
