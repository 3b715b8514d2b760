// Entry windows and lists of taxpayers and declarers, driven through their widgets.
#include "apoio/ambiente_teste.h"
#include "apoio/vigia_janela.h"
#include "storage/auxiliares.h"
#include "registers/cadastro_contribuinte.h"
#include "registers/cadastro_declarante.h"
#include "gui/comum/caixas.h"
#include "storage/dmkemst.h"
#include "gui/registers/entrada_contribuinte.h"
#include "gui/registers/entrada_declarante.h"
#include "comum/identificadores.h"
#include "gui/registers/lista_contribuintes.h"
#include "gui/registers/lista_declarantes.h"
#include "registers/listas_cadastros.h"
#include "storage/leitura_segundo_plano.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QLabel>
#include <QKeySequence>
#include <QTest>
#include <QRegularExpression>

using namespace kemst;

namespace {

// Fixture for the register windows: every test gets a database and an open data module, and types
// and clicks through widgets found by object name.
class JanelasCadastro : public teste::AmbienteTeste {
protected:
    void SetUp() override
    {
        AmbienteTeste::SetUp();
        usarBanco();
        dm();
    }

    template <typename W>
    static void digitar(W &w, const char *nome, const QString &texto)
    {
        // Types key by key after clearing, so the field's own per-key handling (digit filtering,
        // lookups by key) runs as it does for a user, which setText would skip.
        auto *e = w.template findChild<QLineEdit *>(QString::fromLatin1(nome));
        // An ASSERT here ends only this helper, not the calling test.
        ASSERT_NE(e, nullptr) << nome;
        e->setFocus();
        e->clear();
        QTest::keyClicks(e, texto);
    }
    template <typename W>
    static void clicar(W &w, const char *nome)
    {
        // click() presses the button without moving the mouse or giving it focus.
        auto *b = w.template findChild<QPushButton *>(QString::fromLatin1(nome));
        ASSERT_NE(b, nullptr) << nome;
        b->click();
    }
    static void escolherUF(QComboBox *c, const QString &sigla)
    {
        // setCurrentIndex does not emit activated, which Qt emits only for a user's choice, so it
        // is emitted by hand to make the window react; a missing text gives index -1.
        c->setCurrentIndex(c->findText(sigla));
        emit c->activated(c->currentIndex());
    }

    // Fills every field with valid values, so a later save succeeds unless a test breaks one
    // field.
    void preencherContribuinte(TfrmKemConI2 &w)
    {
        escolherUF(w.findChild<QComboBox *>(QStringLiteral("cmbUFFav")), QStringLiteral("SP"));
        digitar(w, "edtCGCTE", QStringLiteral("110042490114"));
        digitar(w, "edtCNPJ", QStringLiteral("11.222.333/0001-81"));
        digitar(w, "edtNome", QStringLiteral("Comercial Andrade Ltda"));
        digitar(w, "edtEndereco", QStringLiteral("Rua das Flores, 10"));
        digitar(w, "edtMunicipio", QStringLiteral("Campinas"));
        escolherUF(w.findChild<QComboBox *>(QStringLiteral("cmbUF")), QStringLiteral("SP"));
        digitar(w, "edtCEP", QStringLiteral("13010-100"));
        digitar(w, "edtFone", QStringLiteral("3234-5678"));
    }

    void gravarDeclarante(const char *cpf, const char *nome, const char *email)
    {
        EntradaDeclarante e{QString::fromLatin1(cpf), QString::fromUtf8(nome), QStringLiteral("Contador"),
                            QStringLiteral("51"), QStringLiteral("32101234"), {}, {}, QString::fromLatin1(email)};
        // An empty result means the declarer was saved; otherwise the CPF and the error text are
        // printed.
        const auto r = SalvarDeclarante(dm(), e);
        ASSERT_FALSE(r.has_value()) << cpf << " " << r->mensagem.toStdString();
    }
};

} // namespace

TEST_F(JanelasCadastro, ContribuinteFalhasPoemOCursorNoCampoESalvarMudaDeModo)
{
    TfrmKemConI2 w(dm());
    w.show();
    w.NovoContribuinte();
    // the number boxes keep only digits while typed and show them formatted when left
    preencherContribuinte(w);
    EXPECT_EQ(w.entrada().cnpj, QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(w.findChild<QLineEdit *>(QStringLiteral("edtCNPJ"))->text(), QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(w.findChild<QLineEdit *>(QStringLiteral("edtCEP"))->text(), QStringLiteral("13010-100"));


    // One broken field: the value put into it and the exact warning the save must show.
    struct Caso {
        const char *campo;
        QString valor;
        QString mensagem;
    };
    const std::vector<Caso> casos = {
        {"edtCNPJ", QStringLiteral("11222333000182"), QStringLiteral("O CNPJ está incorreto. Verifique e tente novamente.     ")},
        {"edtMunicipio", QString(), QStringLiteral("O campo Município deve ser preenchido. Verifique e tente novamente.     ")},
        {"edtFone", QString(), QStringLiteral("O campo Telefone deve ser preenchido. Verifique e tente novamente.     ")},
    };
    // Each case breaks one field and then restores it, so every save fails only on that field.
    for (const Caso &c : casos) {
        auto *e = w.findChild<QLineEdit *>(QString::fromLatin1(c.campo));
        const QString antes = e->text();
        e->setText(c.valor);
        interacao.registros.clear();
        // Focus is moved to the button first, so the focus check below shows that the window moved
        // the cursor to the broken field.
        w.findChild<QPushButton *>(QStringLiteral("btnSalvar"))->setFocus();
        clicar(w, "btnSalvar");
        // Exactly one message per failed save.
        ASSERT_EQ(interacao.registros.size(), 1u) << c.campo;
        EXPECT_EQ(interacao.registros[0].texto, c.mensagem);
        EXPECT_EQ(interacao.registros[0].titulo, QStringLiteral("Atenção"));
        EXPECT_EQ(w.focusWidget(), e) << c.campo;
        e->setText(antes);
    }
    // With every field valid the save shows nothing and switches to change mode: the three key
    // fields lock and the cursor goes to the name.
    interacao.registros.clear();
    clicar(w, "btnSalvar");
    EXPECT_TRUE(interacao.registros.empty());
    EXPECT_TRUE(w.emAlteracao());
    EXPECT_FALSE(w.campo(CampoContribuinte::UFFav)->isEnabled());
    EXPECT_FALSE(w.campo(CampoContribuinte::CGCTE)->isEnabled());
    EXPECT_FALSE(w.campo(CampoContribuinte::CNPJ)->isEnabled());
    EXPECT_EQ(w.focusWidget(), w.campo(CampoContribuinte::Nome));
    EXPECT_TRUE(dm().contExists(35, QStringLiteral("110042490114")));

    // save and new: an empty entry with the key fields enabled
    clicar(w, "btnSalvarNovo");
    EXPECT_FALSE(w.emAlteracao());
    EXPECT_TRUE(w.campo(CampoContribuinte::CGCTE)->isEnabled());
    EXPECT_TRUE(w.entrada().cgcte.isEmpty());
    EXPECT_EQ(w.focusWidget(), w.campo(CampoContribuinte::CGCTE));
}

TEST_F(JanelasCadastro, ContribuinteExistenteAssumeAoDigitarEAvisaALista)
{
    // A taxpayer saved beforehand, whose key is typed into a new entry below.
    EntradaContribuinte e{QStringLiteral("SP"), QStringLiteral("110042490114"), QStringLiteral("11222333000181"),
                          QStringLiteral("Comercial Andrade"), QStringLiteral("Rua A"), QStringLiteral("Campinas"),
                          QStringLiteral("SP"), QStringLiteral("13010100"), {}, QStringLiteral("32345678")};
    ASSERT_FALSE(SalvarContribuinte(dm(), e).has_value());
    int avisos = 0;
    // Collects the bits of every list the data module reports as changed.
    dm().aoAlterarListas = [&](int bits) { avisos |= bits; };

    TfrmKemConI2 w(dm());
    w.show();
    w.NovoContribuinte();
    escolherUF(w.findChild<QComboBox *>(QStringLiteral("cmbUFFav")), QStringLiteral("SP"));
    digitar(w, "edtCNPJ", QStringLiteral("11222333000181"));
    EXPECT_FALSE(w.emAlteracao()); // the registration is still missing
    digitar(w, "edtCGCTE", QStringLiteral("110042490114"));
    // The state box plus the registration is the key: typing the registration loads the saved
    // taxpayer and locks the key.
    EXPECT_TRUE(w.emAlteracao());
    EXPECT_EQ(w.entrada().nome, QStringLiteral("Comercial Andrade"));
    EXPECT_FALSE(w.campo(CampoContribuinte::UFFav)->isEnabled());
    EXPECT_FALSE(w.campo(CampoContribuinte::CGCTE)->isEnabled());
    EXPECT_EQ(w.focusWidget(), w.campo(CampoContribuinte::Nome));

    // cancel with something typed: asked first, "Não" preselected; "Não" keeps the window
    // and what was typed, Esc asks again and "Sim" drops it and closes; the list is told
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // The name field is changed by hand, so cancelling has something to lose.
    QTest::mouseClick(w.findChild<QLineEdit *>(QStringLiteral("edtNome")), Qt::LeftButton);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" Alterado"));
    interacao.registros.clear();
    interacao.responder(false);
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnCancelar")), Qt::LeftButton);
    ASSERT_EQ(interacao.registros.size(), 1u);
    EXPECT_TRUE(interacao.registros[0].foiPergunta);
    // The question comes with "Não" preselected.
    EXPECT_TRUE(interacao.registros[0].naoPreselecionado);
    EXPECT_TRUE(w.isVisible());
    // "Não" keeps the window and what was typed.
    EXPECT_EQ(w.entrada().nome, QStringLiteral("Comercial Andrade Alterado"));
    interacao.responder(true);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Esc asks the same question again; "Sim" closes the window as rejected.
    EXPECT_EQ(interacao.registros.size(), 2u);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
    // Only the taxpayer list is told to reload.
    EXPECT_EQ(avisos, int(ListaContribuintes));
    // The typed change was dropped; the stored name is unchanged.
    EXPECT_EQ(dm().contSelect(35, QStringLiteral("110042490114"))->nome, QStringLiteral("Comercial Andrade"));
}

TEST_F(JanelasCadastro, DeclaranteSalvarEmTresFormasEAssumirExistente)
{
    gravarDeclarante("52998224725", "Maria Souza", "maria@empresa.com.br");
    TfrmKemDecI2 w(dm());
    w.show();
    w.NovoDeclarante();
    EXPECT_EQ(w.focusWidget(), w.campo(CampoDeclarante::CPF));
    digitar(w, "edtCPF", QStringLiteral("111.444.777-35"));
    // The CPF is typed formatted; once '.' and '-' are removed the entry holds its 11 digits.
    EXPECT_EQ(semCaracteres(w.entrada().cpf, QStringLiteral(".-")), QStringLiteral("11144477735"));
    digitar(w, "edtNome", QStringLiteral("Joao Lima"));
    digitar(w, "edtCargo", QStringLiteral("Diretor"));
    digitar(w, "edtDDDFone", QStringLiteral("51"));
    digitar(w, "edtFone", QStringLiteral("32109876"));
    // Without an e-mail, "Sair" does not save: the warning is shown, the cursor goes to the e-mail
    // field and the window stays open with result 0.
    clicar(w, "btnSair");
    ASSERT_EQ(interacao.registros.size(), 1u);
    EXPECT_EQ(interacao.registros[0].texto, QStringLiteral("E-Mail Incorreto. Verifique e tente novamente.     "));
    EXPECT_EQ(w.focusWidget(), w.campo(CampoDeclarante::Email));
    EXPECT_EQ(w.result(), 0);
    digitar(w, "edtEmail", QStringLiteral("joao@empresa.com.br"));
    // With the e-mail filled, "Sair" saves and accepts the window.
    clicar(w, "btnSair");
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_TRUE(dm().declExists(11144477735));

    // typing the 11th digit of a registered CPF switches to that declarer
    TfrmKemDecI2 w2(dm());
    w2.show();
    w2.NovoDeclarante();
    // Ten digits do not yet load anything.
    digitar(w2, "edtCPF", QStringLiteral("5299822472"));
    EXPECT_FALSE(w2.emAlteracao());
    QTest::keyClick(w2.campo(CampoDeclarante::CPF), Qt::Key_5);
    EXPECT_TRUE(w2.emAlteracao());
    EXPECT_EQ(w2.entrada().nome, QStringLiteral("Maria Souza"));
    EXPECT_FALSE(w2.campo(CampoDeclarante::CPF)->isEnabled());
    EXPECT_EQ(w2.focusWidget(), w2.campo(CampoDeclarante::Nome));
}

TEST_F(JanelasCadastro, NavegadorBuscaOrdenaENavega)
{
    gravarDeclarante("52998224725", "Silvia Souza", "bia@empresa.com.br");
    gravarDeclarante("11144477735", "Ângela Dias", "ana@empresa.com.br");
    gravarDeclarante("39053344705", "carlos Lima", "caio@empresa.com.br");
    gravarDeclarante("15350946056", "SILAS Prado", "duda@empresa.com.br");
    TfrmKemDeclI1 lista(dm());
    lista.resize(700, 400);
    lista.show();
    // Checks the model's consistency on every change for the whole test and stops it at the first
    // inconsistency.
    QAbstractItemModelTester testador(lista.modelo(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Reads the name column in the order shown.
    auto nomes = [&] {
        QStringList l;
        for (int k = 0; k < lista.modelo()->rowCount(); ++k)
            l << lista.modelo()->texto(k, 1);
        return l;
    };
    // initial order: names in Portuguese collation
    EXPECT_EQ(nomes(), (QStringList{QStringLiteral("Ângela Dias"), QStringLiteral("carlos Lima"), QStringLiteral("SILAS Prado"),
                                    QStringLiteral("Silvia Souza")}));
    // "sil" finds the first name beginning with it, whatever the case
    QTest::keyClicks(lista.caixaBusca(), QStringLiteral("sil"));
    EXPECT_EQ(lista.modelo()->texto(lista.linhaAtual(), 1), QStringLiteral("SILAS Prado"));
    // Adding "v" moves on to the first name that begins with "silv", and that row alone is
    // selected.
    QTest::keyClicks(lista.caixaBusca(), QStringLiteral("v"));
    EXPECT_EQ(lista.modelo()->texto(lista.linhaAtual(), 1), QStringLiteral("Silvia Souza"));
    EXPECT_EQ(lista.linhasSelecionadas(), QList<int>{3});
    // the CPF column is searched in its shown form
    lista.definirColunaBusca(0);
    EXPECT_TRUE(lista.caixaBusca()->text().isEmpty());
    QTest::keyClicks(lista.caixaBusca(), QStringLiteral("111.444"));
    EXPECT_EQ(lista.modelo()->texto(lista.linhaAtual(), 0), QStringLiteral("111.444.777-35"));

    // the name header twice: descending
    lista.clicarCabecalho(1);
    lista.clicarCabecalho(1);
    EXPECT_EQ(nomes().first(), QStringLiteral("Silvia Souza"));
    EXPECT_EQ(nomes().last(), QStringLiteral("Ângela Dias"));
    // A click on another column sorts by it, e-mail here, from the start of the alphabet.
    lista.clicarCabecalho(2);
    EXPECT_EQ(lista.modelo()->texto(0, 2), QStringLiteral("ana@empresa.com.br"));
    // F5 keeps the chosen order
    QTest::keyClick(&lista, Qt::Key_F5);
    EXPECT_EQ(lista.modelo()->texto(0, 2), QStringLiteral("ana@empresa.com.br"));

    // "Primeiro" leaves only the first line selected; "Anterior" from it selects nothing
    lista.grade()->selectAll();
    lista.findChild<QWidget *>(QStringLiteral("btnPrimeiro"))->metaObject();
    // "Primeiro" replaces the full selection with row 0.
    lista.primeiro();
    EXPECT_EQ(lista.linhasSelecionadas(), QList<int>{0});
    lista.proximo();
    EXPECT_EQ(lista.linhasSelecionadas(), QList<int>{1});
    lista.anterior();
    // A second "Anterior" from row 0 leaves no row selected.
    lista.anterior();
    EXPECT_TRUE(lista.linhasSelecionadas().isEmpty());
    lista.ultimo();
    EXPECT_EQ(lista.linhasSelecionadas(), QList<int>{3});

    // Enter and Delete on the grid ask the main window for "Abrir" and "Excluir"
    int abrir = 0, excluir = 0;
    QObject::connect(&lista, &TfrmBaseForm::pedirAbrir, [&] { ++abrir; });
    QObject::connect(&lista, &TfrmBaseForm::pedirExcluir, [&] { ++excluir; });
    QTest::keyClick(lista.grade(), Qt::Key_Return);
    QTest::keyClick(lista.grade(), Qt::Key_Delete);
    EXPECT_EQ(abrir, 1);
    EXPECT_EQ(excluir, 1);
}

TEST_F(JanelasCadastro, ListaDeContribuintesExcluiComChaveEstrangeiraEAbre)
{
    // Two taxpayers, the first of them used by a declaration saved below.
    EntradaContribuinte a{QStringLiteral("SP"), QStringLiteral("110042490114"), QStringLiteral("11222333000181"),
                          QStringLiteral("Alfa"), QStringLiteral("Rua A"), QStringLiteral("Campinas"),
                          QStringLiteral("SP"), QStringLiteral("13010100"), {}, QStringLiteral("32345678")};
    EntradaContribuinte b = a;
    b.uffav = QStringLiteral("QX");
    b.cgcte = QStringLiteral("9000000012");
    b.nome = QStringLiteral("Beta");
    ASSERT_FALSE(SalvarContribuinte(dm(), a).has_value());
    ASSERT_FALSE(SalvarContribuinte(dm(), b).has_value());
    gravarDeclarante("52998224725", "Maria", "maria@empresa.com.br");
    Declaracao d;
    d.chave = {35, QStringLiteral("110042490114"), 6, 2016};
    d.cpfDeclarante = 52998224725;
    d.cnpjContribuinte = 11222333000181;
    d.data = QStringLiteral("01072016");
    // The declaration ties the first taxpayer to a declarer, so it cannot be deleted.
    dm().kemstInsert(d);
    dm().commit();

    TfrmKemConI1 lista(dm());
    lista.show();
    QAbstractItemModelTester testador(lista.modelo(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(lista.modelo()->rowCount(), 2);
    // The CNPJ column shows the number formatted.
    EXPECT_EQ(lista.modelo()->texto(0, 3), QStringLiteral("11.222.333/0001-81"));

    // open: none and two selected are refused; one opens the entry window in change mode
    lista.grade()->clearSelection();
    lista.abrir();
    EXPECT_EQ(interacao.registros.back().texto, msgcontribuinte::NenhumSelecionadoAbrir);
    lista.grade()->selectAll();
    lista.abrir();
    EXPECT_EQ(interacao.registros.back().texto, msgcontribuinte::ApenasUm);
    QString aberto;
    // Replaces the modal display: it notes the name only when the window opened in change mode
    // with the CNPJ locked, then rejects without showing anything.
    definirExibidorModal([&](QDialog &dlg) {
        auto *w = qobject_cast<TfrmKemConI2 *>(&dlg);
        if (w && w->emAlteracao() && !w->campo(CampoContribuinte::CNPJ)->isEnabled())
            aberto = w->entrada().nome;
        return int(QDialog::Rejected);
    });
    lista.primeiro();
    lista.abrir();
    // An empty function brings back the normal modal display.
    definirExibidorModal({});
    EXPECT_EQ(aberto, QStringLiteral("Alfa"));

    // delete both: the first is in use, the second goes; the list is reloaded
    interacao.registros.clear();
    interacao.responder(true);
    lista.grade()->selectAll();
    // One question for both rows, then one refusal for the taxpayer in use; the other is deleted.
    lista.excluir();
    EXPECT_EQ(interacao.textos(),
              (QStringList{QStringLiteral("2 Contribuinte(s) selecionada(s). Deseja excluir?    "),
                           QStringLiteral("Não é possível excluir um Contribuinte associado a uma KEM-ST.     ")}));
    // The reloaded list keeps only the taxpayer in use.
    ASSERT_EQ(lista.modelo()->rowCount(), 1);
    EXPECT_EQ(lista.modelo()->texto(0, 2), QStringLiteral("Alfa"));
}

namespace {

// The mnemonic letters of a window's labels and buttons, each with what carries it.
QMultiMap<QChar, QString> mnemonicos(const QWidget &w)
{
    QMultiMap<QChar, QString> m;
    auto anotar = [&](const QString &texto) {
        // Captures the first character after a '&' that is not followed by another '&',
        // lower-cased so "&S" and "&s" count as the same letter.
        const QRegularExpressionMatch r = QRegularExpression(QStringLiteral("&([^&])")).match(texto);
        if (r.hasMatch())
            m.insert(r.captured(1).at(0).toLower(), texto);
    };
    // Only labels with a buddy count, since a label's mnemonic works only through its buddy; every
    // button counts.
    for (const QLabel *l : w.findChildren<QLabel *>())
        if (l->buddy())
            anotar(l->text());
    for (const QAbstractButton *b : w.findChildren<QAbstractButton *>())
        anotar(b->text());
    return m;
}

} // namespace

TEST_F(JanelasCadastro, AtalhosUmPorLetraENumerosFormatadosAoAbrir)
{
    // Both entry windows are checked; any letter used twice prints the window's class and every
    // text carrying it.
    for (QDialog *w : std::initializer_list<QDialog *>{new TfrmKemConI2(dm()), new TfrmKemDecI2(dm())}) {
        const auto m = mnemonicos(*w);
        for (QChar c : m.uniqueKeys())
            EXPECT_EQ(m.count(c), 1) << w->metaObject()->className() << " " << QStringList(m.values(c)).join(u'|').toStdString();
        delete w;
    }

    // a declarer imported with area code 0000: "00" on screen, the numbers formatted
    Declarante d{11144477735, QStringLiteral("Joao Lima"), QStringLiteral("Diretor"), 0, 32109876, {}, {},
                 QStringLiteral("joao@empresa.com.br")};
    dm().declInsert(d);
    dm().commit();
    TfrmKemDecI2 w(dm());
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.NovoDeclarante();
    // Typing a registered CPF loads it in change mode with every number shown formatted.
    digitar(w, "edtCPF", QStringLiteral("11144477735"));
    ASSERT_TRUE(w.emAlteracao());
    EXPECT_EQ(w.findChild<QLineEdit *>(QStringLiteral("edtCPF"))->text(), QStringLiteral("111.444.777-35"));
    EXPECT_EQ(w.findChild<QLineEdit *>(QStringLiteral("edtDDDFone"))->text(), QStringLiteral("00"));
    EXPECT_EQ(w.findChild<QLineEdit *>(QStringLiteral("edtFone"))->text(), QStringLiteral("3210-9876"));
    // The saved area code replaces the 0.
    digitar(w, "edtDDDFone", QStringLiteral("51"));
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnSalvarNovo")), Qt::LeftButton);
    EXPECT_FALSE(w.emAlteracao());
    EXPECT_EQ(dm().declSelect(11144477735)->dddFone, 51);
}

TEST_F(JanelasCadastro, BuscaApagadaNaoMudaALinhaESetaDeOrdemParaCima)
{
    gravarDeclarante("52998224725", "Silvia Souza", "bia@empresa.com.br");
    gravarDeclarante("15350946056", "SILAS Prado", "duda@empresa.com.br");
    TfrmKemDeclI1 lista(dm());
    lista.resize(700, 400);
    lista.show();
    QTest::keyClicks(lista.caixaBusca(), QStringLiteral("silv"));
    EXPECT_EQ(lista.modelo()->texto(lista.linhaAtual(), 1), QStringLiteral("Silvia Souza"));
    // Erasing letters from the search moves nothing: the row found stays current.
    QTest::keyClick(lista.caixaBusca(), Qt::Key_Backspace);
    EXPECT_EQ(lista.modelo()->texto(lista.linhaAtual(), 1), QStringLiteral("Silvia Souza"));
    QTest::keyClick(lista.caixaBusca(), Qt::Key_Backspace);
    EXPECT_EQ(lista.modelo()->texto(lista.linhaAtual(), 1), QStringLiteral("Silvia Souza"));
    EXPECT_EQ(lista.caixaBusca()->text(), QStringLiteral("si"));

    // a click on the name header sorts ascending and the arrow points up
    QHeaderView *h = lista.grade()->horizontalHeader();
    // Clicks the middle of the column's section in the header's viewport, the way a user sorts.
    auto clicarTitulo = [&](int coluna) {
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(coluna) + h->sectionSize(coluna) / 2, h->height() / 2));
    };
    // The first click sorts ascending, so the upper-case name comes first.
    clicarTitulo(1);
    EXPECT_EQ(lista.modelo()->texto(0, 1), QStringLiteral("SILAS Prado"));
    // (the header draws its "descending" indicator as the arrow pointing up)
    EXPECT_EQ(h->sortIndicatorOrder(), Qt::DescendingOrder);
    clicarTitulo(1);
    EXPECT_EQ(lista.modelo()->texto(0, 1), QStringLiteral("Silvia Souza"));
    EXPECT_EQ(h->sortIndicatorOrder(), Qt::AscendingOrder);
}

TEST_F(JanelasCadastro, EscSemNadaDigitadoFechaSemPerguntar)
{
    // nothing typed, or a saved entry: Esc and "Cancelar" close at once
    for (const char *botao : {"", "btnCancelar"}) {
        TfrmKemDecI2 w(dm());
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        w.NovoDeclarante();
        interacao.registros.clear();
        if (*botao)
            QTest::mouseClick(w.findChild<QPushButton *>(QString::fromLatin1(botao)), Qt::LeftButton);
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(interacao.registros.empty()) << botao;
        EXPECT_FALSE(w.isVisible()) << botao;
    }
    TfrmKemDecI2 w(dm());
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.NovoDeclarante();
    // Typed into the field that has focus when the entry opens, the CPF field.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("11144477735"));
    QTest::mouseClick(w.findChild<QLineEdit *>(QStringLiteral("edtNome")), Qt::LeftButton);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Joao Lima"));
    digitar(w, "edtCargo", QStringLiteral("Diretor"));
    digitar(w, "edtDDDFone", QStringLiteral("51"));
    digitar(w, "edtFone", QStringLiteral("32109876"));
    digitar(w, "edtEmail", QStringLiteral("joao@empresa.com.br"));
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnSalvar")), Qt::LeftButton);
    ASSERT_TRUE(dm().declExists(11144477735)) << interacao.textos().join(u'|').toStdString();
    interacao.registros.clear();
    // After a save nothing is pending, so Esc closes without asking.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(interacao.registros.empty()) << interacao.textos().join(u'|').toStdString();
    EXPECT_FALSE(w.isVisible());
}

// The register lists read beside the user, their first rows before the last: the rows
// are those of a reading at once, in its order; an order chosen by a header while rows
// are still coming applies to all of them once the last is in.
TEST_F(JanelasCadastro, ListasLeemAoLadoEOrdenamTodasAsLinhas)
{
    // More than three first batches of rows, so the list is still receiving rows when the header
    // clicks below arrive.
    const int n = 3 * LeitorLista<Contribuinte>::PrimeiroLote + 17;
    for (int k = 0; k < n; ++k) {
        Contribuinte c;
        // Registrations spread by (k * 7919) % 100000, and names by a similar rule, so neither
        // follows the insert order.
        c.uffav = k % 2 ? 35 : 43;
        c.cgcte = QString::number(1000000000LL + (k * 7919) % 100000);
        c.cnpj = 11222333000181LL + k;
        c.nome = QStringLiteral("Comércio %1").arg((k * 37) % n);
        c.endereco = QStringLiteral("Rua");
        c.municipio = QStringLiteral("Cidade");
        c.uf = 35;
        dm().contInsert(c);
        Declarante d;
        d.cpf = 10000000000LL + k * 131LL;
        d.nome = QStringLiteral("Pessoa %1").arg((k * 53) % n);
        d.dddFone = 51;
        dm().declInsert(d);
    }
    dm().commit();
    // Identifies each row by state code and registration, so two orders can be compared as lists.
    auto chaves = [](const QVector<Contribuinte> &v) {
        QStringList r;
        for (const Contribuinte &c : v)
            r << QString::number(c.uffav) + u'/' + c.cgcte;
        return r;
    };
    // The expected orders are read straight from the data module: grid order for the first load,
    // and the order two clicks on the registration header must produce.
    const QVector<Contribuinte> lidos = dm().contGrid();
    QVector<Contribuinte> porInscricao = lidos;
    ordenarContribuintes(porInscricao, ColCGCTE, true);
    QVector<qint64> cpfs;
    for (const Declarante &d : dm().declGrid())
        cpfs << d.cpf;
    dm().commit();
    ASSERT_EQ(lidos.size(), n);

    leitura::definirEsperaSincrona(0);
    {
        TfrmKemConI1 l(dm());
        QAbstractItemModelTester tester(l.modelo(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Waits, up to the limit given, until the list reports it has finished loading.
        ASSERT_TRUE(teste::VigiaJanela::esperar([&] { return !l.carregando(); }, 60));
        EXPECT_EQ(chaves(l.modeloContribuintes()->registros()), chaves(lidos));
        // descending by registration, chosen at once: maybe while rows are still coming
        l.recarregar();
        l.clicarCabecalho(ColCGCTE);
        l.clicarCabecalho(ColCGCTE);
        ASSERT_TRUE(teste::VigiaJanela::esperar([&] { return !l.carregando(); }, 60));
        EXPECT_EQ(chaves(l.modeloContribuintes()->registros()), chaves(porInscricao));
        // A reload keeps the order chosen by the header.
        l.recarregar();
        ASSERT_TRUE(teste::VigiaJanela::esperar([&] { return !l.carregando(); }, 60));
        EXPECT_EQ(chaves(l.modeloContribuintes()->registros()), chaves(porInscricao));
    }
    {
        TfrmKemDeclI1 l(dm());
        QAbstractItemModelTester tester(l.modelo(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        ASSERT_TRUE(teste::VigiaJanela::esperar([&] { return !l.carregando(); }, 60));
        QVector<qint64> mostrados;
        for (const Declarante &d : l.modeloDeclarantes()->registros())
            mostrados << d.cpf;
        // The declarer list, once loaded, shows every declarer in the order the data module
        // returns them.
        EXPECT_EQ(mostrados, cpfs);
    }
}
