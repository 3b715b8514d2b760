// The database-problem dialog: texts and buttons by StatusBanco, the automatic correction
// that puts back a Firebird root broken on purpose, and the correction without the
// delivered copy.
#include "apoio/ambiente_teste.h"
#include "apoio/janelas_teste.h"
#include "gui/comum/caixas.h"
#include "diagnostics/correcao_banco.h"
#include "storage/dmkemst.h"
#include "storage/configuracoes.h"
#include "gui/app/janela_principal.h"
#include "gui/app/regional.h"
#include "validation/inconsistencias.h"
#include "gui/diagnostics/problema_banco_janela.h"
#include "gui/comum/textos_status.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace kemst;

namespace {

// Gives the text of every item in list order, to compare the progress log line by line.
QStringList linhasDaLista(const QListWidget *l)
{
    QStringList r;
    for (int k = 0; k < l->count(); ++k)
        r << l->item(k)->text();
    return r;
}

void clicar(QPushButton *b)
{
    // A failed ASSERT here returns only from clicar, but the test is still marked failed with the
    // button's text.
    ASSERT_TRUE(b->isVisible()) << b->text().toStdString();
    ASSERT_TRUE(b->isEnabled()) << b->text().toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
}

// A private copy of the programs' Firebird root, made before the client library starts.
QString copiarRaiz(const QString &de, const QString &para)
{
    // Without QDir::Hidden, hidden entries are not copied; QDir::System also lists entries such as
    // broken links.
    QDirIterator it(de, QDir::Files | QDir::System | QDir::NoDotAndDotDot | QDir::AllDirs, QDirIterator::Subdirectories);
    // Creates the destination first so files at the top of the tree have a folder to go into.
    QDir().mkpath(para);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        const QString rel = QDir(de).relativeFilePath(fi.filePath());
        // Nothing under plugins/ is copied, so each test root has no plugins of its own.
        if (rel.startsWith(QStringLiteral("plugins/")))
            continue;
        // Links are tested before folders, so a link to a folder is recreated as a link with the
        // same target instead of being copied as a folder.
        if (fi.isSymLink())
            QFile::link(fi.symLinkTarget(), para + u'/' + rel);
        else if (fi.isDir())
            QDir().mkpath(para + u'/' + rel);
        else
            QFile::copy(fi.filePath(), para + u'/' + rel);
    }
    // Returns the destination so callers can hand it straight to qputenv.
    return para;
}

// Each test shows its own dialogs over the windows set up by prepararJanelas; TearDown undoes both
// in the reverse order of SetUp.
class ProblemaBanco : public teste::AmbienteTeste, protected teste::JanelasTeste {
protected:
    void SetUp() override
    {
        AmbienteTeste::SetUp();
        prepararJanelas();
    }
    void TearDown() override
    {
        encerrarJanelas();
        AmbienteTeste::TearDown();
    }
};

} // namespace

TEST_F(ProblemaBanco, TextosEBotoesPorStatus)
{
    // One row per StatusBanco value, giving which of Corrigir, Diagnostico and TelaPrincipal are
    // enabled: status 3 leaves only Corrigir, status 4 everything but Corrigir.
    const struct {
        int status;
        bool corrigir, diagnostico, principal;
    } casos[] = {
        {1, true, true, true},
        {2, true, true, true},
        {3, true, false, false},
        {4, false, true, true},
    };
    for (const auto &c : casos) {
        // No database and no parent: texts and buttons here depend on the status alone.
        TfrmQuestM3 d(c.status, nullptr, nullptr);
        d.show();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Atenção"));
        QStringList esperadas = textosStatusBanco(c.status);
        // The dialog always shows five text lines, so the expected texts are padded with empty
        // strings up to five.
        while (esperadas.size() < 5)
            esperadas << QString();
        EXPECT_EQ(d.linhasTexto(), esperadas) << c.status;
        EXPECT_EQ(d.botaoCorrigir()->isEnabled(), c.corrigir) << c.status;
        EXPECT_EQ(d.botaoDiagnostico()->isEnabled(), c.diagnostico) << c.status;
        EXPECT_EQ(d.botaoTelaPrincipal()->isEnabled(), c.principal) << c.status;
        EXPECT_TRUE(d.botaoEncerrar()->isEnabled());
        // The result button and the progress list stay hidden until a correction runs.
        EXPECT_FALSE(d.botaoResultado()->isVisible());
        EXPECT_FALSE(d.progresso()->isVisible());
    }
}

TEST_F(ProblemaBanco, BotoesDaTelaPrincipalDoDiagnosticoEDoEncerramento)
{
    usarBanco();
    TfrmMain principal(&dm());
    principal.show();
    QWidget *sobreDiagnostico = nullptr;
    // Records the parent of each dialog shown, to see which window the wizard opens over.
    aoExibir = [&](QDialog &d) { sobreDiagnostico = d.parentWidget(); };
    {
        TfrmQuestM3 d(2, &dm(), &principal);
        d.show();
        clicar(d.botaoDiagnostico());
        // the diagnostics wizard, over the main window
        EXPECT_EQ(dialogos, QStringList{QStringLiteral("kemst::TfrmDiag")});
        EXPECT_EQ(sobreDiagnostico, &principal);
        EXPECT_TRUE(d.isVisible());
        clicar(d.botaoTelaPrincipal());
        EXPECT_FALSE(d.isVisible());
        // Lets queued events run before the main window is checked.
        QApplication::processEvents();
        EXPECT_TRUE(principal.isVisible());
        EXPECT_FALSE(principal.semCopiaAoSair());
    }
    {
        TfrmQuestM3 d(2, &dm(), &principal);
        d.show();
        clicar(d.botaoEncerrar());
        EXPECT_FALSE(d.isVisible());
        QApplication::processEvents();
        // Encerrar closes the main window with the same flag that
        // Status3FechadoDeQualquerFormaEncerraOPrograma expects.
        EXPECT_TRUE(principal.semCopiaAoSair());
        EXPECT_FALSE(principal.isVisible());
    }
}

TEST_F(ProblemaBanco, Status3FechadoDeQualquerFormaEncerraOPrograma)
{
    TfrmMain principal(nullptr);
    principal.show();
    TfrmQuestM3 d(3, nullptr, &principal);
    d.show();
    // Escape closes a status-3 dialog and still ends the program, as Encerrar does.
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    QApplication::processEvents();
    EXPECT_TRUE(principal.semCopiaAoSair());
    EXPECT_FALSE(principal.isVisible());
}

TEST_F(ProblemaBanco, CorrecaoSemCopiaEntregueVoltaAoMenu)
{
    // programs' folder without the delivered root
    const QString programas = home() + QStringLiteral("/programas");
    QDir().mkpath(programas);
    // The programs' folder is set before usarBanco and is empty, so no delivered root can be found
    // in it.
    qputenv("KEMST_PLUGINS", QFile::encodeName(programas));
    usarBanco();
    dm();
    TfrmQuestM3 d(1, &dm(), nullptr);
    d.show();
    // The correction runs inside the click; during it and after it, Encerrar is hidden and the
    // progress is shown.
    clicar(d.botaoCorrigir());
    EXPECT_FALSE(d.botaoEncerrar()->isVisible());
    EXPECT_TRUE(d.textoProgresso()->isVisible());
    const QStringList l = linhasDaLista(d.progresso());
    // The first three steps run even though the installer is missing; the log then ends with an
    // empty line, the failure message and a line holding only ".".
    EXPECT_EQ(l.mid(0, 3), (QStringList{QStringLiteral("Parando serviços e programas..."),
                                        QStringLiteral("Limpando registro do sistema..."),
                                        QStringLiteral("Deletando arquivos...")}));
    EXPECT_EQ(l.mid(l.size() - 3),
              (QStringList{QString(),
                           QStringLiteral("O processo de correção não pode ser concluído, o instalador do Firebird não foi encontrado."),
                           QStringLiteral(".")}));
    EXPECT_EQ(d.botaoResultado()->text(), QStringLiteral("Retornar ao Menu"));
    // Retornar ao Menu puts the dialog back as it was before the correction, still open.
    clicar(d.botaoResultado());
    EXPECT_TRUE(d.botaoEncerrar()->isVisible());
    EXPECT_FALSE(d.textoProgresso()->isVisible());
    EXPECT_FALSE(d.progresso()->isVisible());
    EXPECT_FALSE(d.botaoResultado()->isVisible());
    EXPECT_TRUE(d.isVisible());
}

// The programs' Firebird root gets a settings file that forbids the embedded engine and
// a damaged character-set table: the first connection fails. The correction puts the
// root back from the delivered copy; the engine reads its settings once per program, so
// the dialog asks for a restart after a new program opened the database.
TEST_F(ProblemaBanco, CorrecaoDaRaizQuebradaPedeReinicio)
{
    // FIREBIRD must point at the private copy before usarBanco, so only that copy is broken and
    // not the programs' own root.
    const QString raiz = copiarRaiz(teste::pastaBin() + QStringLiteral("/firebird"), home() + QStringLiteral("/raiz"));
    qputenv("FIREBIRD", QFile::encodeName(raiz));
    usarBanco();
    // The delivered root is what the correction restores from and what diferencasDaRaiz compares
    // against, so it must be present.
    ASSERT_TRUE(QFile::exists(diag::raizEntregue() + QStringLiteral("/firebird.conf")));
    for (const char *arquivo : {"/firebird.conf", "/intl/fbintl.conf"}) {
        QFile f(raiz + QString::fromLatin1(arquivo));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Both files get the same single line, which for the character-set table is damage.
        f.write("Providers = Remote\n");
    }
    // Exactly the two overwritten files differ, given by their paths relative to the root.
    EXPECT_EQ(diag::diferencasDaRaiz(raiz, diag::raizEntregue()),
              (QStringList{QStringLiteral("firebird.conf"), QStringLiteral("intl/fbintl.conf")}));
    // dmSemCarga hands over the data module without a connection, so the failing connection is
    // made here, where it can be checked.
    TDMKEMST &banco = dmSemCarga();
    EXPECT_THROW(banco.conectar(), std::exception);
    ASSERT_FALSE(banco.conectado());

    TfrmMain principal(&banco);
    TfrmQuestM3 d(2, &banco, &principal);
    d.show();
    clicar(d.botaoCorrigir());
    QStringList l = linhasDaLista(d.progresso());
    // this program still holds the settings it read: it says why it cannot connect
    ASSERT_EQ(l.size(), 8) << l.join(u'\n').toStdString();
    EXPECT_TRUE(l.at(5).startsWith(QStringLiteral("Não foi possível conectar ao Banco de Dados: "))) << l.at(5).toStdString();
    l.removeAt(5);
    EXPECT_EQ(l, (QStringList{QStringLiteral("Parando serviços e programas..."), QStringLiteral("Limpando registro do sistema..."),
                              QStringLiteral("Deletando arquivos..."),
                              QStringLiteral("Instalando Firebird 2, esta operação pode demorar, aguarde..."),
                              QStringLiteral("Iniciando serviços e programas..."), QString(),
                              QStringLiteral("Correção concluída com sucesso. Reinicie o programa.")}))
        << l.join(u'\n').toStdString();
    // After the correction the root matches the delivered copy again.
    EXPECT_TRUE(diag::diferencasDaRaiz(raiz, diag::raizEntregue()).isEmpty());
    // A restart is needed, so the result button ends the program and the main window closes.
    EXPECT_EQ(d.botaoResultado()->text(), QStringLiteral("Encerrar o Aplicativo"));
    principal.show();
    clicar(d.botaoResultado());
    EXPECT_FALSE(d.isVisible());
    QApplication::processEvents();
    EXPECT_TRUE(principal.semCopiaAoSair());
    EXPECT_FALSE(principal.isVisible());
}

// The lock folder of the root is taken by a stray file: the engine cannot start. The
// correction clears it and the program connects at once.
TEST_F(ProblemaBanco, CorrecaoDaPastaDeTravasConecta)
{
    // A plain file takes the place of the lock folder, so the engine cannot create its locks
    // there.
    const QString trava = home() + QStringLiteral("/travas");
    {
        QFile f(trava);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("resto");
    }
    // Both variables are set before usarBanco so the data module uses the stray lock path and the
    // private root.
    qputenv("FIREBIRD_LOCK", QFile::encodeName(trava));
    qputenv("FIREBIRD", QFile::encodeName(copiarRaiz(teste::pastaBin() + QStringLiteral("/firebird"), home() + QStringLiteral("/raiz"))));
    usarBanco();
    TDMKEMST &banco = dmSemCarga();
    EXPECT_THROW(banco.conectar(), std::exception);
    ASSERT_FALSE(banco.conectado());

    TfrmQuestM3 d(2, &banco, nullptr);
    d.show();
    clicar(d.botaoCorrigir());
    const QStringList l = linhasDaLista(d.progresso());
    // The log ends with success and no request to restart.
    EXPECT_EQ(l.mid(l.size() - 2), (QStringList{QString(), QStringLiteral("Correção concluída com sucesso.")}))
        << l.join(u'\n').toStdString();
    EXPECT_TRUE(banco.conectado());
    // The correction replaced the stray file with a folder.
    EXPECT_TRUE(QFileInfo(trava).isDir());
    const auto estados = banco.conexao().consultarUm(QStringLiteral("SELECT COUNT(*) FROM ESTADOS"));
    ASSERT_TRUE(estados.has_value());
    // A real query works on the new connection: the ESTADOS table has more than 20 rows.
    EXPECT_GT(estados->inteiro(0), 20);
    EXPECT_EQ(d.botaoResultado()->text(), QStringLiteral("Iniciar o Aplicativo"));
    clicar(d.botaoResultado());
    EXPECT_FALSE(d.isVisible());
    // Iniciar o Aplicativo closes the dialog as accepted.
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
}

TEST_F(ProblemaBanco, IniciarOAplicativoDepoisDaCorrecaoAbreOProgramaInteiro)
{
    // a start whose connection fails on a lock folder that is a file; the correction fixes
    // it and "Iniciar o Aplicativo" leaves a main window that works as after a good start
    const QString trava = home() + QStringLiteral("/travas");
    {
        QFile f(trava);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("resto");
    }
    qputenv("FIREBIRD_LOCK", QFile::encodeName(trava));
    qputenv("FIREBIRD",
            QFile::encodeName(copiarRaiz(teste::pastaBin() + QStringLiteral("/firebird"), home() + QStringLiteral("/raiz"))));
    usarBanco();
    TDMKEMST &banco = dmSemCarga();
    QStringList linhas;
    // The displayer replaces each modal exec: it records the class name, rejects any dialog other
    // than TfrmQuestM3, and for that one runs the correction, keeps the log and presses the result
    // button when it is shown.
    definirExibidorModal([&](QDialog &d) {
        dialogos << QString::fromLatin1(d.metaObject()->className());
        auto *q = qobject_cast<TfrmQuestM3 *>(&d);
        if (!q)
            return int(QDialog::Rejected);
        d.show();
        QTest::mouseClick(q->botaoCorrigir(), Qt::LeftButton);
        linhas = linhasDaLista(q->progresso());
        EXPECT_EQ(q->botaoResultado()->text(), QStringLiteral("Iniciar o Aplicativo"));
        if (q->botaoResultado()->isVisible())
            QTest::mouseClick(q->botaoResultado(), Qt::LeftButton);
        return d.result();
    });
    TfrmMain w(&banco);
    w.show();
    // The first display makes the connection attempt that fails and opens TfrmQuestM3 before
    // anything else.
    w.primeiraExibicao();
    ASSERT_EQ(dialogos.value(0), QStringLiteral("kemst::TfrmQuestM3"));
    EXPECT_TRUE(linhas.contains(QStringLiteral("Correção concluída com sucesso."))) << linhas.join(u'|').toStdString();
    EXPECT_TRUE(banco.conectado());
    // After the correction the global status is back to SemProblema.
    EXPECT_EQ(StatusBanco, SemProblema);
    // The main window ends up with its full commands, menus, declaration list and findings
    // controller, as after a start with no problem.
    EXPECT_FALSE(w.comandosReduzidos());
    EXPECT_FALSE(w.semCopiaAoSair());
    EXPECT_TRUE(w.menuArquivo()->menuAction()->isEnabled());
    EXPECT_TRUE(w.menuCadastros()->menuAction()->isEnabled());
    EXPECT_TRUE(w.menuRelatorios()->menuAction()->isEnabled());
    EXPECT_TRUE(w.acao(QStringLiteral("declarantes"))->isEnabled());
    EXPECT_NE(w.listaDeclaracoes(), nullptr);
    ASSERT_NE(w.inconsistencias(), nullptr);
    // The window's findings controller is the same object that CtrlInconsistencias() returns.
    EXPECT_EQ(w.inconsistencias().get(), CtrlInconsistencias());
    // Sets the same flag that Encerrar sets in the other tests, before w is destroyed at the end
    // of the scope.
    w.definirSemCopiaAoSair(true);
}
