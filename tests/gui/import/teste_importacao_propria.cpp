// The own-system import dialog, reached from the main window's menu and driven as a user
// does: choose the file, "&Importar", see the outcome and the declaration list refreshed.
#include "../transmission/apoio_janelas.h"

#include "gui/import/importacao_propria_janela.h"
#include "gui/app/janela_principal.h"
#include "gui/declaration/lista_declaracoes_janela.h"
#include "gui/validation/visualizador_erros.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

using namespace kemst;

namespace {

// SetUp only forwards to BaseJanelas, which provides the dialog handlers, the chooser answers and
// the message log.
class ImportacaoPropria : public teste::BaseJanelas {
protected:
    void SetUp() override
    {
        BaseJanelas::SetUp();
    }
    QString fixture() const { return teste::pastaFixtures() + QStringLiteral("/import/sistema_proprio.txt"); }
    // Number of declarations in the main window's list model, or -1 when the list is missing or is
    // not a TfrmKemKemI1.
    int guiasNaLista(TfrmMain &w)
    {
        auto *l = qobject_cast<TfrmKemKemI1 *>(w.listaDeclaracoes());
        return l ? int(l->modeloDeclaracoes()->declaracoes().size()) : -1;
    }
    // Filled by handlers with the top-level texts of any findings window.
    QStringList arvore;
};

TEST_F(ImportacaoPropria, ImportaPeloMenuEAListaMostraAsGuias)
{
    TfrmMain w(&dm());
    w.show();
    w.primeiraExibicao();
    // A new database starts with an empty list.
    ASSERT_EQ(guiasNaLista(w), 0);

    bool viuBarra = false;
    // These handlers stand in for the modal dialogs shown during the run; this one drives the
    // import dialog.
    manipuladores.push_back([&](QDialog &d) {
        auto *j = qobject_cast<TfrmSispM1 *>(&d);
        EXPECT_NE(j, nullptr);
        if (!j)
            return int(QDialog::Rejected);
        EXPECT_EQ(j->windowTitle(), QStringLiteral("Importar"));
        EXPECT_FALSE(j->status()->isVisible());
        EXPECT_FALSE(j->barra()->isVisible());
        // The path is queued as the answer the file chooser will give.
        escolhas.push_back(fixture());
        clicar(j->botaoEscolher());
        EXPECT_EQ(pedidos.back().titulo, QStringLiteral("Escolha o caminho do arquivo"));
        EXPECT_EQ(j->caminho()->text(), QDir::toNativeSeparators(fixture()));
        // After a choice, focus moves to Importar, so Enter would start the import.
        EXPECT_EQ(j->focusWidget(), j->botaoImportar());
        clicar(j->botaoImportar());
        // Recorded inside the handler because the bar is checked after the dialog closes.
        viuBarra = j->barra()->isVisible();
        EXPECT_EQ(j->status()->text(), QStringLiteral("Arquivo importado."));
        EXPECT_EQ(j->barra()->value(), j->barra()->maximum());
        EXPECT_TRUE(j->botaoImportar()->isEnabled());
        clicar(j->botaoFechar());
        return d.result();
    });
    // findings of the imported declarations, if any, come in the findings window
    manipuladores.push_back([&](QDialog &d) {
        if (auto *v = qobject_cast<TfrmVErrosC1 *>(&d))
            for (int k = 0; k < v->arvore()->topLevelItemCount(); ++k)
                arvore << v->arvore()->topLevelItem(k)->text(0);
        return int(QDialog::Rejected);
    });
    w.acao(QStringLiteral("importarProprio"))->trigger();
    ASSERT_EQ(dialogos.value(0), QStringLiteral("kemst::TfrmSispM1"));
    EXPECT_TRUE(viuBarra);
    // the two declarations of the file, in the list without reopening it
    EXPECT_EQ(guiasNaLista(w), 2);
    EXPECT_TRUE(dm().kemstExists({43, QStringLiteral("2243658792"), 1, 2017}));
    EXPECT_TRUE(dm().kemstExists({35, QStringLiteral("110042490114"), 12, 2015}));
    // either the success box or the findings window ends the run
    const bool sucesso = mensagens().contains(QStringLiteral("Importação concluída com sucesso.      "));
    // Exactly one of the two ends the run: the success message or the findings window.
    EXPECT_NE(sucesso, dialogos.contains(QStringLiteral("kemst::TfrmVErrosC1"))) << mensagens().join(u'|').toStdString();
}

TEST_F(ImportacaoPropria, ArquivoAusenteOuLayoutInvalidoNaoGravaNada)
{
    // A snapshot of the database before the failed runs, compared at the end.
    const QString antes = teste::retratoBanco(dm());
    TfrmSispM1 j(dm());
    j.show();
    teste::BaseJanelas::digitar(j.caminho(), home() + QStringLiteral("/nao_existe.txt"));
    clicar(j.botaoImportar());
    // A missing file is reported in an error box and leaves Importar enabled for another attempt.
    EXPECT_EQ(interacao.registros.back().titulo, QStringLiteral("Erro"));
    EXPECT_EQ(mensagens().last(), QStringLiteral("O arquivo de importação não foi encontrado no local indicado, verifique e "
                                                 "tente novamente. "));
    EXPECT_TRUE(j.botaoImportar()->isEnabled());

    // a line of a type the layout does not know
    const QString ruim = home() + QStringLiteral("/ruim.txt");
    QFile f(ruim);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A single CRLF-terminated line of a type the layout does not know.
    f.write("A9 linha desconhecida\r\n");
    f.close();
    manipuladores.push_back([&](QDialog &d) {
        if (auto *v = qobject_cast<TfrmVErrosC1 *>(&d))
            for (int k = 0; k < v->arvore()->topLevelItemCount(); ++k)
                arvore << v->arvore()->topLevelItem(k)->text(0);
        return int(QDialog::Rejected);
    });
    teste::BaseJanelas::digitar(j.caminho(), ruim);
    clicar(j.botaoImportar());
    // The findings window lists one entry only, the layout error.
    EXPECT_EQ(arvore, QStringList{QStringLiteral("Layout inválido")});
    EXPECT_EQ(mensagens().last(), QStringLiteral("Erro no Layout do arquivo, nenhuma KEM-ST foi importada."));
    // The database is the same as before either failed run.
    EXPECT_EQ(teste::retratoBanco(dm()), antes);
    // Escape closes the dialog when no run is going on
    QTest::keyClick(&j, Qt::Key_Escape);
    EXPECT_FALSE(j.isVisible());
}

} // namespace
