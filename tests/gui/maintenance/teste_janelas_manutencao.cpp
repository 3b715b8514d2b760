// Backup, restore and repair windows reached from the main window's menu, and the copy
// made when the main window closes, driven as a user does.
#include "../transmission/apoio_janelas.h"

#include "maintenance/arquivo_copia.h"
#include "maintenance/copia_seguranca.h"
#include "gui/maintenance/copia_seguranca_janela.h"
#include "gui/maintenance/corrigir_janela.h"
#include "gui/app/janela_principal.h"
#include "gui/declaration/lista_declaracoes_janela.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>

using namespace kemst;

namespace {

// Walks the rows in order and returns their texts, so a dialog's progress log can be kept and
// checked after the dialog has closed; an empty list gives an empty result.
QStringList linhas(QListWidget *l)
{
    QStringList r;
    for (int k = 0; k < l->count(); ++k)
        r << l->item(k)->text();
    return r;
}

// Fixture for the maintenance windows: the base fixture's dialog handlers, file answers and
// message records, plus helpers to count listed declarations, list zip files and find the exit
// command.
class JanelasManutencao : public teste::BaseJanelas {
protected:
    void SetUp() override
    {
        BaseJanelas::SetUp();
    }
    // Returns -1 when the main window's declaration list is not a TfrmKemKemI1, so a failed cast
    // shows as its own value in the assertions and is not mistaken for an empty list.
    int guiasNaLista(TfrmMain &w)
    {
        auto *l = qobject_cast<TfrmKemKemI1 *>(w.listaDeclaracoes());
        return l ? int(l->modeloDeclaracoes()->declaracoes().size()) : -1;
    }
    QStringList zips(const QString &pasta) const
    {
        // Files only, matching *.zip, sorted by name, so two listings of the same folder compare
        // equal with EXPECT_EQ.
        return QDir(pasta).entryList({QStringLiteral("*.zip")}, QDir::Files, QDir::Name);
    }
    static QAction *sair(TfrmMain &w)
    {
        // The match is on the exact text, mnemonic '&' included; nullptr comes back when no action
        // of the File menu has it.
        for (QAction *a : w.menuArquivo()->actions())
            if (a->text() == u"&Sair")
                return a;
        return nullptr;
    }
};

TEST_F(JanelasManutencao, CopiaEDepoisRestauraPelosDialogos)
{
    // One declaration saved before the window opens, so the list starts with exactly one row.
    guiaValida(teste::UfSP, teste::IeSP, 5, 2017);
    TfrmMain w(&dm());
    w.show();
    w.primeiraExibicao();
    ASSERT_EQ(guiasNaLista(w), 1);
    const QString pasta = home() + QStringLiteral("/copias");
    QDir().mkpath(pasta);
    const QString arquivo = pasta + QStringLiteral("/minha.zip");

    QStringList feitas;
    // Drives the backup dialog that the action below opens; the log lines are copied into a local
    // before "Fechar" so they can still be checked after trigger() has returned.
    manipuladores.push_back([&](QDialog &d) {
        auto *j = qobject_cast<TfrmCopiaSeguranca *>(&d);
        EXPECT_NE(j, nullptr);
        // A dialog of another class fails the expectation above and is rejected here, so the lines
        // below never run on a null pointer.
        if (!j)
            return int(QDialog::Rejected);
        EXPECT_EQ(j->windowTitle(), QStringLiteral("Cópia de Segurança"));
        EXPECT_EQ(j->findChild<QGroupBox *>()->title(), QStringLiteral(" Gerar Cópia "));
        EXPECT_TRUE(j->arquivo()->text().contains(QStringLiteral("bkKEMSTDB_")));
        EXPECT_FALSE(j->lista()->isVisible());
        EXPECT_FALSE(j->botaoRestaurar()->isVisible());
        // The destination is typed before "Gerar", so the copy goes to a known path under the
        // test's home folder.
        teste::BaseJanelas::digitar(j->arquivo(), arquivo);
        clicar(j->botaoGerar());
        feitas = linhas(j->lista());
        // After a copy the dialog swaps the file field for the log, fills the bar to 100 and
        // disables "Gerar", so a second copy cannot start from the same dialog.
        EXPECT_TRUE(j->lista()->isVisible());
        EXPECT_FALSE(j->arquivo()->isVisible());
        EXPECT_EQ(j->barra()->value(), 100);
        EXPECT_FALSE(j->botaoGerar()->isEnabled());
        clicar(j->botaoFechar());
        return d.result();
    });
    w.acao(QStringLiteral("copiaSeguranca"))->trigger();
    // value(0) gives an empty string when no dialog opened, so this fails cleanly instead of
    // indexing an empty list.
    ASSERT_EQ(dialogos.value(0), QStringLiteral("kemst::TfrmCopiaSeguranca"));
    EXPECT_EQ(feitas.value(0), QStringLiteral(" Preparando o Banco de Dados para a cópia"));
    EXPECT_TRUE(feitas.contains(QStringLiteral(" Cópia de Segurança concluída com sucesso."))) << feitas.join(u'|').toStdString();
    // The zip's comment must carry the marker that comentarioValido accepts; a zip without it is
    // refused on restore, as the next test shows.
    const auto comentario = arquivo_copia::lerComentario(arquivo);
    ASSERT_TRUE(comentario.has_value());
    EXPECT_TRUE(comentarioValido(*comentario));
    // No ".old" file may stay beside the database once the copy is done.
    EXPECT_FALSE(QFile::exists(CaminhoBanco + QStringLiteral(".old")));

    // a declaration made after the copy
    guiaValida(teste::UfRS, teste::IeRS, 6, 2017);
    // The list is refreshed by hand, so it shows both declarations before the restore.
    w.AtualizarListas(ListaDeclaracoes);
    ASSERT_EQ(guiasNaLista(w), 2);

    QStringList restauradas;
    manipuladores.push_back([&](QDialog &d) {
        auto *j = qobject_cast<TfrmCopiaSeguranca *>(&d);
        EXPECT_NE(j, nullptr);
        if (!j)
            return int(QDialog::Rejected);
        EXPECT_EQ(j->findChild<QGroupBox *>()->title(), QStringLiteral(" Restaurar Cópia "));
        EXPECT_FALSE(j->botaoGerar()->isVisible());
        // only a file chosen through the dialog can be restored
        EXPECT_FALSE(j->botaoRestaurar()->isEnabled());
        // The queued path is the file dialog's answer, and pedidos records how the dialog was
        // asked: its title and that it opens a file rather than saving one.
        escolhas.push_back(arquivo);
        clicar(j->botaoEscolher());
        EXPECT_EQ(pedidos.back().titulo, QStringLiteral("Escolha o local de origem"));
        EXPECT_EQ(pedidos.back().tipo, PedidoArquivo::Abrir);
        clicar(j->botaoRestaurar());
        restauradas = linhas(j->lista());
        EXPECT_TRUE(j->botaoFechar()->isEnabled());
        clicar(j->botaoFechar());
        return d.result();
    });
    w.acao(QStringLiteral("restaurarCopia"))->trigger();
    EXPECT_TRUE(restauradas.contains(QStringLiteral(" Cópia de Segurança restaurada com sucesso.")))
        << restauradas.join(u'|').toStdString();
    // the database is the copy's again, and the list shows it without reopening
    EXPECT_FALSE(dm().kemstExists({teste::UfRS, teste::IeRS, 6, 2017}));
    EXPECT_TRUE(dm().kemstExists({teste::UfSP, teste::IeSP, 5, 2017}));
    EXPECT_EQ(guiasNaLista(w), 1);
    EXPECT_FALSE(QFile::exists(CaminhoBanco + QStringLiteral(".old")));
}

// A zip built the same way as a copy but with another comment must leave the database unchanged.
TEST_F(JanelasManutencao, ArquivoQueNaoEhCopiaEhRecusado)
{
    // a zip without the marker
    const QString gbk = home() + QStringLiteral("/dados.gbk");
    QFile g(gbk);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("nada");
    g.close();
    const QString zip = home() + QStringLiteral("/outro.zip");
    arquivo_copia::criar(zip, gbk, QStringLiteral("dados.gbk"), QByteArray("comentario qualquer"));
    // A snapshot of the database taken before the restore, compared with one taken after it.
    const QString antes = teste::retratoBanco(dm());

    // Built directly in restore mode, with no main window, so only the dialog and the data module
    // take part.
    TfrmCopiaSeguranca j(TfrmCopiaSeguranca::Modo::Restauracao, dm());
    j.show();
    escolhas.push_back(zip);
    clicar(j.botaoEscolher());
    clicar(j.botaoRestaurar());
    const QStringList l = linhas(j.lista());
    EXPECT_TRUE(l.contains(QStringLiteral(" O arquivo sendo restaurado não é uma base de dados KEM-ST 3 válida.")));
    // The bar stays at 0 when the file is refused, and "Fechar" stays enabled so the user can
    // leave.
    EXPECT_EQ(j.barra()->value(), 0);
    EXPECT_TRUE(j.botaoFechar()->isEnabled());
    EXPECT_EQ(teste::retratoBanco(dm()), antes);
}

TEST_F(JanelasManutencao, CorrigirNaoESim)
{
    guiaValida(teste::UfSP, teste::IeSP, 5, 2017);
    TfrmMain w(&dm());
    w.show();
    w.primeiraExibicao();
    // Two passes over the same database: the answer given to the "Pergunta" question decides which
    // ending the log must show.
    for (bool forcar : {false, true}) {
        QStringList l;
        interacao.responder(forcar);
        manipuladores.push_back([&](QDialog &d) {
            auto *j = qobject_cast<TfrmCorrigir *>(&d);
            EXPECT_NE(j, nullptr);
            if (!j)
                return int(QDialog::Rejected);
            EXPECT_EQ(j->windowTitle(), QStringLiteral("Corrigir"));
            EXPECT_FALSE(j->lista()->isVisible());
            clicar(j->botaoCorrigir());
            l = linhas(j->lista());
            EXPECT_TRUE(j->lista()->isVisible());
            EXPECT_FALSE(j->botaoCorrigir()->isEnabled());
            clicar(j->botaoFechar());
            return d.result();
        });
        w.acao(QStringLiteral("corrigirBanco"))->trigger();
        ASSERT_FALSE(interacao.registros.empty());
        EXPECT_EQ(interacao.registros.back().titulo, QStringLiteral("Pergunta"));
        if (forcar)
            EXPECT_EQ(l.last(), QStringLiteral(" Banco de Dados recuperado com sucesso.")) << l.join(u'|').toStdString();
        else
            EXPECT_TRUE(l.contains(QStringLiteral(" Nenhum erro encontrado no Banco de Dados."))) << l.join(u'|').toStdString();
        // After either answer, no ".old" database and no temporary file in the Backup folder may
        // remain, and the declaration is still there.
        EXPECT_FALSE(QFile::exists(CaminhoBanco + QStringLiteral(".old")));
        EXPECT_FALSE(QFile::exists(home() + QStringLiteral("/Backup/tempDB.gbk")));
        EXPECT_TRUE(dm().kemstExists({teste::UfSP, teste::IeSP, 5, 2017}));
    }
}

TEST_F(JanelasManutencao, FecharAJanelaPrincipalFazACopiaComRodizio)
{
    const QString pasta = home() + QStringLiteral("/preventiva");
    QDir().mkpath(pasta);
    // The folder is stored with a trailing '/', as the options dialog writes folders.
    CriarConfig(QStringLiteral("Backup"), QStringLiteral("CaminhoCP"), pasta + u'/');
    CriarConfig(QStringLiteral("Backup"), QStringLiteral("Quantidade"), QStringLiteral("3"));
    CriarConfig(QStringLiteral("Backup"), QStringLiteral("Ativo"), QStringLiteral("Sim"));
    // four old copies, the oldest first
    for (int k = 0; k < 4; ++k) {
        QFile f(pasta + QStringLiteral("/velha%1.zip").arg(k));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.setFileTime(QDateTime::currentDateTime().addDays(-10 + k), QFileDevice::FileModificationTime);
    }
    {
        TfrmMain w(&dm());
        w.show();
        w.primeiraExibicao();
        // The exit command runs the copy; with Quantidade 3, four old zips plus the new one make
        // 5, so the two oldest (velha0, velha1) are removed, leaving velha2, velha3 and the new
        // copy.
        sair(w)->trigger();
        EXPECT_FALSE(w.isVisible());
    }
    QStringList agora = zips(pasta);
    ASSERT_EQ(agora.size(), 3) << agora.join(u'|').toStdString();
    EXPECT_FALSE(agora.contains(QStringLiteral("velha0.zip")));
    EXPECT_FALSE(agora.contains(QStringLiteral("velha1.zip")));
    EXPECT_TRUE(agora.contains(QStringLiteral("velha3.zip")));
    QString nova;
    // The new copy is told from the old ones by its "bkKEMST_" prefix.
    for (const QString &z : agora)
        if (z.startsWith(QStringLiteral("bkKEMST_")))
            nova = z;
    ASSERT_FALSE(nova.isEmpty());
    const auto comentario = arquivo_copia::lerComentario(pasta + u'/' + nova);
    ASSERT_TRUE(comentario.has_value());
    EXPECT_TRUE(comentarioValido(*comentario));
    // The copy on exit shows no message when it succeeds; if any was recorded, its texts are
    // printed.
    EXPECT_TRUE(interacao.registros.empty()) << mensagens().join(u'|').toStdString();

    // switched off: closing makes no copy
    CriarConfig(QStringLiteral("Backup"), QStringLiteral("Ativo"), QStringLiteral("Nao"));
    {
        TfrmMain w(&dm());
        w.show();
        w.primeiraExibicao();
        w.close();
    }
    EXPECT_EQ(zips(pasta), agora);

    // on again, but the closing path says no copy (as after a refused start)
    CriarConfig(QStringLiteral("Backup"), QStringLiteral("Ativo"), QStringLiteral("Sim"));
    {
        TfrmMain w(&dm());
        w.show();
        w.primeiraExibicao();
        // Turns off the copy for this close even though the setting is "Sim".
        w.definirSemCopiaAoSair(true);
        w.close();
    }
    EXPECT_EQ(zips(pasta), agora);
}

// Every command of the menus and of the side bar opens its own window.
TEST_F(JanelasManutencao, CadaComandoAbreSuaJanela)
{
    TfrmMain w(&dm());
    w.show();
    w.primeiraExibicao();
    const struct {
        const char *acao, *janela;
    } casos[] = {
        {"gerar", "kemst::TfrmListaGuias"},
        {"exportarGuias", "kemst::TfrmListaGuias"},
        {"importarProprio", "kemst::TfrmSispM1"},
        {"importarV2", "kemst::TfrmImpCad"},
        {"copiaSeguranca", "kemst::TfrmCopiaSeguranca"},
        {"restaurarCopia", "kemst::TfrmCopiaSeguranca"},
        {"corrigirBanco", "kemst::TfrmCorrigir"},
        {"diagnostico", "kemst::TfrmDiag"},
        {"opcoes", "kemst::TfrmOpcoes"},
    };
    for (const auto &c : casos) {
        // Cleared for each command, so the comparison shows that exactly one dialog of the
        // expected class opened.
        dialogos.clear();
        QAction *a = w.acao(QString::fromLatin1(c.acao));
        ASSERT_NE(a, nullptr) << c.acao;
        a->trigger();
        EXPECT_EQ(dialogos, QStringList{QString::fromLatin1(c.janela)}) << c.acao;
    }
    // The window is closed without the copy on exit, so the test makes no zip.
    w.definirSemCopiaAoSair(true);
    w.close();
}

TEST_F(JanelasManutencao, DialogoDeSalvarAbreNaPastaUsadaPorUltimo)
{
    // first run: the copy is offered in the user's home folder, never at the root
    CriarConfig(QStringLiteral("Backup"), QStringLiteral("CaminhoCS"), QStringLiteral("C:\\"));
    const QString pasta = home() + QStringLiteral("/copias-ultimas");
    QDir().mkpath(pasta);
    {
        TfrmCopiaSeguranca j(TfrmCopiaSeguranca::Modo::Copia, dm());
        j.show();
        EXPECT_EQ(QFileInfo(j.arquivo()->text()).absolutePath(), QDir::homePath()) << j.arquivo()->text().toStdString();
        // The folder chosen here is what the next dialog must start in.
        escolhas.push_back(pasta + QStringLiteral("/primeira.zip"));
        clicar(j.botaoEscolher());
        EXPECT_EQ(pedidos.back().tipo, PedidoArquivo::Salvar);
        EXPECT_EQ(j.arquivo()->text(), pasta + QStringLiteral("/primeira.zip"));
    }
    // the next copy's dialog starts in that folder, with the proposed name
    TfrmCopiaSeguranca j(TfrmCopiaSeguranca::Modo::Copia, dm());
    j.show();
    // An empty answer leaves the file unchanged; only the path the dialog was opened with is
    // checked.
    escolhas.push_back(QString());
    clicar(j.botaoEscolher());
    EXPECT_EQ(QFileInfo(pedidos.back().inicial).absolutePath(), pasta) << pedidos.back().inicial.toStdString();
    EXPECT_TRUE(QFileInfo(pedidos.back().inicial).fileName().startsWith(QStringLiteral("bkKEMSTDB")))
        << pedidos.back().inicial.toStdString();
}

} // namespace
