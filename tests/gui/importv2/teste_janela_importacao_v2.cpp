// Tests write their expected texts as plain UTF-8 literals.
#undef QT_NO_CAST_FROM_ASCII
#undef QT_NO_CAST_TO_ASCII
// TfrmImpCad driven with the mouse and the keyboard: the folder found at opening, the
// chooser, the checks before a run, a whole run with its status and bar, and "&Importar"
// kept disabled after a run until a choice is clicked.
#include "apoio/ambiente_teste.h"
#include "gui/comum/escolha_arquivos.h"

#include "gui/comum/caixas.h"
#include "storage/dmkemst.h"
#include "gui/import/importacao_v2_janela.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace kemst;

namespace {

// Each test opens TfrmImpCad on a fresh database and records, through listas, which lists the
// import changes.
class JanelaImportacaoV2 : public teste::AmbienteTeste {
protected:
    void SetUp() override
    {
        AmbienteTeste::SetUp();
        usarBanco();
        dm();
        // ORs together every bit the data module reports, so a run's changed lists can be compared
        // at once.
        dm().aoAlterarListas = [this](int bits) { listas |= bits; };
        // Clears messages from setup so a test counts only those shown by the dialog.
        interacao.registros.clear();
    }
    void TearDown() override
    {
        definirEscolhedorArquivo({});
        AmbienteTeste::TearDown();
    }

    // The fixture copied as an old installation named by KemSTv2.ini.
    QString instalar()
    {
        const QString dbfs = home() + QStringLiteral("/KemSTv2/Dbfs");
        QDir().mkpath(dbfs);
        const QString origem = teste::pastaFixtures() + QStringLiteral("/v2/base");
        for (const QString &f : QDir(origem).entryList(QDir::Files))
            QFile::copy(origem + u'/' + f, dbfs + u'/' + f);
        QFile ini(home() + QStringLiteral("/windows/KemSTv2.ini"));
        ini.open(QIODevice::WriteOnly);
        ini.write("[Instalacao]\r\nDiretorio=" + QFile::encodeName(home()) + "/KemSTv2\r\n");
        return dbfs;
    }

    static void mostrar(QWidget &w)
    {
        w.show();
        // The window is activated and waited on until exposed, so keyboard clicks and focus reach
        // it; a failed ASSERT returns only from mostrar.
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }
    // Clicks 8 pixels from the left edge at half height, rather than at the center, for push
    // buttons and check boxes alike.
    static void clicar(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2)); }

    int listas = 0;
};

TEST_F(JanelaImportacaoV2, AbreSemConfiguracaoEEscolheAPastaPeloSeletor)
{
    TfrmImpCad d(dm());
    // The missing configuration is reported by the constructor itself, before the dialog is shown.
    ASSERT_EQ(interacao.registros.size(), 1u);
    EXPECT_EQ(interacao.registros[0].texto, "Não foi encontrado o arquivo de configuração da KEM-ST v2.    \rNão será possível "
                                            "executar a importação.");
    EXPECT_EQ(interacao.registros[0].icone, Icone::Aviso);
    mostrar(d);
    EXPECT_EQ(d.windowTitle(), "Importar");
    EXPECT_TRUE(d.caminho()->text().isEmpty());
    EXPECT_TRUE(d.caminho()->isReadOnly());
    EXPECT_EQ(d.escolher()->toolTip(), "Escolher a pasta");
    EXPECT_TRUE(d.declarantes()->isChecked() && d.contribuintes()->isChecked() && d.kemst()->isChecked());
    EXPECT_TRUE(d.sobrepor()->isChecked());
    EXPECT_FALSE(d.status()->isVisible());
    EXPECT_FALSE(d.barra()->isVisible());

    // typing does not fill the folder; the chooser does
    d.caminho()->setFocus();
    // The path field is read-only, so typed keys leave it empty.
    QTest::keyClicks(d.caminho(), "/tmp");
    EXPECT_TRUE(d.caminho()->text().isEmpty());
    interacao.registros.clear();
    // An empty path is refused with a message and Importar stays enabled.
    clicar(d.importar());
    EXPECT_EQ(interacao.textos(), QStringList{"Caminho da Base de Dados anterior inválido, verifique e tente novamente."});
    EXPECT_TRUE(d.importar()->isEnabled());

    QString inicial;
    // The chooser is asked for a folder, starting at QDir::homePath(), and answers with home(),
    // which has no database file.
    definirEscolhedorArquivo([&](const PedidoArquivo &p) {
        EXPECT_EQ(p.tipo, PedidoArquivo::Pasta);
        inicial = p.inicial;
        return home();
    });
    QTest::mouseClick(d.escolher(), Qt::LeftButton);
    EXPECT_EQ(d.caminho()->text(), QDir::toNativeSeparators(home()));
    EXPECT_EQ(inicial, QDir::homePath());
    interacao.registros.clear();
    clicar(d.importar());
    EXPECT_EQ(interacao.textos(), QStringList{"Não foi encontrado o arquivo do banco de dados correspondente ao cadastro.     \rNão "
                                              "será possível executar a importação."});
    // The failed check stops before a run, so no status is shown.
    EXPECT_FALSE(d.status()->isVisible());

    // Escape closes, as "&Fechar"
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    // Escape closes the dialog as rejected.
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

TEST_F(JanelaImportacaoV2, ImportaEEsperaUmCliqueNasOpcoesParaImportarDeNovo)
{
    const QString dbfs = instalar();
    TfrmImpCad d(dm());
    // With the ini present, the constructor shows no warning and fills the path with the Dbfs
    // folder.
    EXPECT_TRUE(interacao.registros.empty()) << interacao.textos().join(u'\n').toStdString();
    EXPECT_EQ(d.caminho()->text(), QDir::toNativeSeparators(dbfs));
    mostrar(d);

    // no step chosen: a warning and nothing else
    for (QCheckBox *c : {d.declarantes(), d.contribuintes(), d.kemst()})
        clicar(c);
    EXPECT_FALSE(d.declarantes()->isChecked() || d.contribuintes()->isChecked() || d.kemst()->isChecked());
    clicar(d.importar());
    EXPECT_EQ(interacao.textos(), QStringList{"É necessário marcar pelo menos uma opção para importação."});
    EXPECT_TRUE(d.importar()->isEnabled());
    // No row was written after the warning.
    EXPECT_EQ(dm().conexao().consultarUm("SELECT COUNT(*) FROM DECLARANTE")->inteiro(0), 0);

    // all steps, overwrite off
    for (QCheckBox *c : {d.declarantes(), d.contribuintes(), d.kemst(), d.sobrepor()})
        clicar(c);
    EXPECT_FALSE(d.sobrepor()->isChecked());
    interacao.registros.clear();
    clicar(d.importar());
    EXPECT_EQ(interacao.textos().last(), "Importação Concluída.        ");
    // A per-declaration error is shown among the messages, yet the run still ends with Importação
    // Concluída.
    EXPECT_TRUE(interacao.textos().contains("ERRO KEM: UF-MG ANO-2017 MES-3 CGC-0620001230077"));
    EXPECT_EQ(d.status()->text(), "Importação concluída.");
    EXPECT_TRUE(d.status()->isVisible());
    EXPECT_TRUE(d.barra()->isVisible());
    EXPECT_EQ(d.barra()->value(), d.barra()->maximum());
    // After a run, Importar stays disabled until a step is clicked.
    EXPECT_FALSE(d.importar()->isEnabled());
    // The run reports exactly the declarant, declaration and taxpayer lists as changed.
    EXPECT_EQ(listas, ListaDeclarantes | ListaDeclaracoes | ListaContribuintes);
    EXPECT_EQ(dm().conexao().consultarUm("SELECT COUNT(*) FROM KEMST")->inteiro(0), 3);
    EXPECT_EQ(dm().conexao().consultarUm("SELECT COUNT(*) FROM ANEXO1")->inteiro(0), 2);

    // clicking a step again hides the outcome and lets a new run start
    clicar(d.kemst());
    EXPECT_FALSE(d.status()->isVisible());
    EXPECT_FALSE(d.barra()->isVisible());
    EXPECT_TRUE(d.importar()->isEnabled());
    clicar(d.kemst());
    EXPECT_TRUE(d.kemst()->isChecked());
}

} // namespace
