// The options dialog "Configurar" driven as a user does: every page written and read
// back, the proxy check, the restart question only for a changed connection, and the
// connection test against a real Firebird server.
#include "../transmission/apoio_janelas.h"
#include "../../core/storage/servidor_teste.h"

#include "storage/cifra.h"
#include "gui/app/janela_principal.h"
#include "gui/options/opcoes_janela.h"
#include "storage/senha_banco.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>

using namespace kemst;

namespace {

// Returns "<ausente>" for a missing key, so an absent setting is told apart from an empty value.
QString ler(const QString &s, const QString &n) { return LerConfig(s, n, QStringLiteral("<ausente>")); }

// Fixture for the options dialog; SetUp stores four known folders so every page starts from values
// the tests can check.
class Opcoes : public teste::BaseJanelas {
protected:
    void SetUp() override
    {
        BaseJanelas::SetUp();
        CriarConfig(QStringLiteral("Backup"), QStringLiteral("CaminhoCP"), QStringLiteral("/dados/cp/"));
        CriarConfig(QStringLiteral("Backup"), QStringLiteral("CaminhoCS"), QStringLiteral("/dados/cs/"));
        CriarConfig(QStringLiteral("Arquivos"), QStringLiteral("CaminhoGA"), QStringLiteral("/dados/ga/"));
        CriarConfig(QStringLiteral("Arquivos"), QStringLiteral("CaminhoRA"), QStringLiteral("/dados/ra/"));
    }
    void pagina(TfrmOpcoes &d, int k)
    {
        // Clicks entry k of the side list, then checks that the stacked page and the title above
        // it followed the click.
        clicarCelula(d.entradas(), k, 0);
        EXPECT_EQ(d.paginas()->currentIndex(), k);
        EXPECT_EQ(d.tituloPagina()->text(), d.entradas()->item(k)->text());
    }
    void pasta(TfrmOpcoes &d, const QString &nome, const QString &escolhida)
    {
        // Queues the folder the folder dialog returns, then presses the browse button named by the
        // setting's suffix (CP, CS, GA, RA).
        escolhas.push_back(escolhida);
        clicar(d.botaoPasta(nome));
    }
    bool perguntou() const
    {
        // True when any recorded interaction was a question; only the question about closing the
        // program is expected in these tests.
        for (const auto &r : interacao.registros)
            if (r.foiPergunta)
                return true;
        return false;
    }
};

TEST_F(Opcoes, TodasAsPaginasGravamELeemDeVolta)
{
    {
        TfrmOpcoes d(&dm());
        d.show();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Configurar"));
        EXPECT_EQ(d.entradas()->currentRow(), 0);
        EXPECT_EQ(d.tituloPagina()->text(), QStringLiteral("Geral"));
        // The general page shows the local connection and the database path with the platform's
        // separators; the remote frame is hidden while "Local" is chosen.
        EXPECT_EQ(d.findChild<QLabel *>(QStringLiteral("geralTipo"))->text(), QStringLiteral("Conexão Local"));
        EXPECT_EQ(d.findChild<QLineEdit *>(QStringLiteral("geralCaminho"))->text(), QDir::toNativeSeparators(CaminhoBanco));
        EXPECT_TRUE(d.tipo(QStringLiteral("Local"))->isChecked());
        EXPECT_FALSE(d.quadroRemoto()->isVisibleTo(&d));

        // Page 1 holds the backup settings, read from SetUp and from the default count of 5.
        pagina(d, 1);
        EXPECT_TRUE(d.copiaSim()->isChecked());
        EXPECT_EQ(d.quantidade()->value(), 5);
        EXPECT_EQ(d.caminhoCP()->text(), QStringLiteral("/dados/cp/"));
        clicar(d.copiaNao());
        digitar(d.quantidade(), QStringLiteral("12"));
        pasta(d, QStringLiteral("CP"), home() + QStringLiteral("/cp2"));
        EXPECT_EQ(pedidos.back().titulo, QStringLiteral("Escolha a pasta onde ficará a Cópia Preventiva"));
        pasta(d, QStringLiteral("CS"), home() + QStringLiteral("/cs2"));
        EXPECT_EQ(pedidos.back().titulo, QStringLiteral("Escolha a pasta onde ficará a Cópia de Segurança"));

        // Page 3 holds the folders for generated and imported files.
        pagina(d, 3);
        pasta(d, QStringLiteral("GA"), home() + QStringLiteral("/ga2"));
        EXPECT_EQ(pedidos.back().titulo, QStringLiteral("Escolha a pasta para a Geração de Arquivos"));
        pasta(d, QStringLiteral("RA"), home() + QStringLiteral("/ra2"));
        EXPECT_EQ(pedidos.back().titulo, QStringLiteral("Escolha a pasta para a Importação de Arquivos"));

        pagina(d, 4);
        // The proxy's fields stay disabled until the proxy box is checked.
        EXPECT_FALSE(d.proxyServidor()->isEnabled());
        clicar(d.proxy());
        EXPECT_TRUE(d.proxyServidor()->isEnabled());
        digitar(d.proxyServidor(), QStringLiteral(" proxy.empresa.com.br "));
        // The port field keeps digits only, so "31x28" becomes "3128".
        digitar(d.proxyPorta(), QStringLiteral("31x28"));
        EXPECT_EQ(d.proxyPorta()->text(), QStringLiteral("3128"));
        clicar(d.autenticacaoSim());
        EXPECT_TRUE(d.proxySenha()->isEnabled());
        digitar(d.proxyUsuario(), QStringLiteral("joao"));
        digitar(d.proxySenha(), QStringLiteral("segredo!1"));
        clicar(d.botaoOK());
        EXPECT_EQ(d.result(), int(QDialog::Accepted));
    }
    // No question, because the connection settings did not change.
    EXPECT_FALSE(perguntou());
    EXPECT_EQ(ler(QStringLiteral("Backup"), QStringLiteral("Ativo")), QStringLiteral("Nao"));
    EXPECT_EQ(ler(QStringLiteral("Backup"), QStringLiteral("Quantidade")), QStringLiteral("12"));
    // Each chosen folder is written with a trailing '/'.
    EXPECT_EQ(ler(QStringLiteral("Backup"), QStringLiteral("CaminhoCP")), home() + QStringLiteral("/cp2/"));
    EXPECT_EQ(ler(QStringLiteral("Backup"), QStringLiteral("CaminhoCS")), home() + QStringLiteral("/cs2/"));
    EXPECT_EQ(ler(QStringLiteral("Arquivos"), QStringLiteral("CaminhoGA")), home() + QStringLiteral("/ga2/"));
    EXPECT_EQ(ler(QStringLiteral("Arquivos"), QStringLiteral("CaminhoRA")), home() + QStringLiteral("/ra2/"));
    EXPECT_EQ(ler(QStringLiteral("Proxy"), QStringLiteral("Ativo")), QStringLiteral("Sim"));
    // Spaces typed around the server name are trimmed before it is written.
    EXPECT_EQ(ler(QStringLiteral("Proxy"), QStringLiteral("Servidor")), QStringLiteral("proxy.empresa.com.br"));
    EXPECT_EQ(ler(QStringLiteral("Proxy"), QStringLiteral("Porta")), QStringLiteral("3128"));
    EXPECT_EQ(ler(QStringLiteral("Proxy"), QStringLiteral("Autenticacao")), QStringLiteral("0"));
    EXPECT_EQ(ler(QStringLiteral("Proxy"), QStringLiteral("User")), QStringLiteral("joao"));
    EXPECT_EQ(ler(QStringLiteral("Rede"), QStringLiteral("Conexao")), QStringLiteral("Local"));
    // the password is stored enciphered, nowhere in the settings file in the clear
    const QString guardada = ler(QStringLiteral("Proxy"), QStringLiteral("Pass"));
    EXPECT_NE(guardada, QStringLiteral("segredo!1"));
    EXPECT_EQ(DecodeStringConfig(chaveCifra(), guardada), QStringLiteral("segredo!1"));
    // The settings file itself is read, so the check covers the bytes on disk and not only the
    // value as LerConfig returns it.
    QFile conf(home() + QStringLiteral("/config/KEMST3.conf"));
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    EXPECT_FALSE(conf.readAll().contains("segredo"));

    // opened again: what was saved, the password in clear in its masked field; "&OK"
    // without changes writes the same values and asks nothing
    {
        TfrmOpcoes d(&dm());
        d.show();
        EXPECT_TRUE(d.copiaNao()->isChecked());
        EXPECT_EQ(d.quantidade()->value(), 12);
        EXPECT_TRUE(d.proxy()->isChecked());
        EXPECT_TRUE(d.autenticacaoSim()->isChecked());
        EXPECT_EQ(d.proxySenha()->text(), QStringLiteral("segredo!1"));
        // The stored password is deciphered back into the field but stays masked.
        EXPECT_EQ(d.proxySenha()->echoMode(), QLineEdit::Password);
        clicar(d.botaoOK());
    }
    EXPECT_FALSE(perguntou());
    // Saving again without changes must keep a password that still deciphers to the same text.
    EXPECT_EQ(DecodeStringConfig(chaveCifra(), ler(QStringLiteral("Proxy"), QStringLiteral("Pass"))), QStringLiteral("segredo!1"));
    EXPECT_EQ(ler(QStringLiteral("Backup"), QStringLiteral("Quantidade")), QStringLiteral("12"));
}

TEST_F(Opcoes, ProxySemPortaEhRecusado)
{
    TfrmOpcoes d(&dm());
    d.show();
    // Starts on the first page and jumps straight to page 4, without the checks of pagina().
    pagina(d, 0);
    clicarCelula(d.entradas(), 4, 0);
    clicar(d.proxy());
    digitar(d.proxyServidor(), QStringLiteral("proxy"));
    // Enter moves to the next field instead of confirming the dialog
    QTest::keyClick(d.proxyServidor(), Qt::Key_Return);
    EXPECT_EQ(d.focusWidget(), d.proxyPorta());
    EXPECT_TRUE(d.isVisible());
    pagina(d, 1); // leaves the page before "&OK"
    clicar(d.botaoOK());
    // The refusal is a warning titled "Atenção"; the dialog then goes back to page 4, puts the
    // cursor in the server field and stays open.
    ASSERT_FALSE(interacao.registros.empty());
    EXPECT_EQ(interacao.registros.back().titulo, QStringLiteral("Atenção"));
    EXPECT_EQ(mensagens().last(), QStringLiteral("Todos os campos de configuração do Proxy devem ser preenchidos."));
    EXPECT_EQ(d.paginas()->currentIndex(), 4);
    EXPECT_EQ(d.focusWidget(), d.proxyServidor());
    EXPECT_TRUE(d.isVisible());
    // Nothing was written: the proxy is still off in the settings.
    EXPECT_EQ(ler(QStringLiteral("Proxy"), QStringLiteral("Ativo")), QStringLiteral("Nao"));
}

TEST_F(Opcoes, SoUmaConexaoAlteradaPerguntaPorFecharOPrograma)
{
    // to "Remota" and back to "Local": no question
    {
        TfrmOpcoes d(&dm());
        d.show();
        pagina(d, 2);
        clicar(d.tipo(QStringLiteral("Remota")));
        // Choosing "Remota" shows the server frame, pre-fills the path with the current database
        // and disables the backup choice; going back to "Local" enables it again.
        EXPECT_TRUE(d.quadroRemoto()->isVisible());
        EXPECT_FALSE(d.copiaSim()->isEnabled());
        EXPECT_EQ(d.caminho()->text(), QDir::toNativeSeparators(CaminhoBanco));
        clicar(d.tipo(QStringLiteral("Local")));
        EXPECT_TRUE(d.copiaSim()->isEnabled());
        clicar(d.botaoOK());
    }
    // A round trip that ends where it began counts as no change, so nothing is asked.
    EXPECT_FALSE(perguntou());
    EXPECT_EQ(ler(QStringLiteral("Rede"), QStringLiteral("Conexao")), QStringLiteral("Local"));

    // to "Remota" with a server: asked; "Não" keeps the program open, the setting is written
    {
        TfrmOpcoes d(&dm());
        d.show();
        pagina(d, 2);
        clicar(d.tipo(QStringLiteral("Remota")));
        digitar(d.servidor(), QStringLiteral("servidor1"));
        clicar(d.botaoOK());
        // fecharPrograma reports whether the answer asked to close the program; here it did not.
        EXPECT_FALSE(d.fecharPrograma());
    }
    ASSERT_TRUE(perguntou());
    EXPECT_EQ(interacao.registros.back().titulo, QStringLiteral("Confirmação"));
    EXPECT_EQ(interacao.registros.back().texto,
              QStringLiteral("Para que as configurações de conexão sejam ativadas é necessário fechar o programa e executá-lo "
                             "novamente.\r\rFechar o programa?"));
    // The new connection is written even though the program stays open; the path is the database
    // in use.
    EXPECT_EQ(ler(QStringLiteral("Rede"), QStringLiteral("Conexao")), QStringLiteral("Remota"));
    EXPECT_EQ(ler(QStringLiteral("Rede"), QStringLiteral("Servidor")), QStringLiteral("servidor1"));
    EXPECT_EQ(ler(QStringLiteral("Rede"), QStringLiteral("Caminho")), CaminhoBanco);

    // only the server's name changed, from the main window's menu: asked, "Sim" closes it
    interacao.registros.clear();
    TfrmMain w(&dm());
    w.show();
    w.primeiraExibicao();
    manipuladores.push_back([&](QDialog &dlg) {
        auto *d = qobject_cast<TfrmOpcoes *>(&dlg);
        EXPECT_NE(d, nullptr);
        if (!d)
            return int(QDialog::Rejected);
        // The dialog reads back the saved remote connection, on its network page and on the
        // general one.
        EXPECT_TRUE(d->tipo(QStringLiteral("Remota"))->isChecked());
        EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("geralTipo"))->text(), QStringLiteral("Conexão Remota"));
        clicarCelula(d->entradas(), 2, 0);
        d->servidor()->setFocus();
        // Appends one letter to the saved server name, so only that name differs from the stored
        // settings.
        QTest::keyClick(d->servidor(), Qt::Key_End);
        QTest::keyClicks(d->servidor(), QStringLiteral("b"));
        clicar(d->botaoOK());
        return dlg.result();
    });
    // "Sim": the main window must close and the data module disconnect.
    interacao.responder(true);
    w.acao(QStringLiteral("opcoes"))->trigger();
    EXPECT_TRUE(perguntou());
    EXPECT_EQ(ler(QStringLiteral("Rede"), QStringLiteral("Servidor")), QStringLiteral("servidor1b"));
    // Lets pending events run before the window's state is checked.
    QTest::qWait(50);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(dm().conectado());
}

TEST_F(Opcoes, TestarConexaoComUmServidorReal)
{
    teste::ServidorFirebirdTeste servidor;
    // A local Firebird server started for this test; its error text is printed when it fails to
    // start.
    ASSERT_TRUE(servidor.iniciar()) << servidor.erro().toStdString();
    const QString banco = servidor.pasta() + QStringLiteral("/REMOTO.FDB");
    ASSERT_TRUE(QFile::copy(teste::pastaBin() + QStringLiteral("/banco/KEMST.fdb"), banco));
    // The server's password is stored first, so the test button can log in with it.
    gravarSenhaBanco(servidor.senha());
    // Opens the program's own connection, whose path must survive the tests below.
    dm().conexao();
    const QString principal = CaminhoBanco;

    TfrmOpcoes d(&dm());
    d.show();
    pagina(d, 2);
    clicar(d.tipo(QStringLiteral("Remota")));
    // The server is given as "address/port", the port being the one the test server listens on.
    digitar(d.servidor(), QStringLiteral("127.0.0.1/%1").arg(servidor.porta()));
    // The spaces around the path are there to show that the test ignores them and still connects.
    digitar(d.caminho(), QStringLiteral(" ") + banco + QStringLiteral(" "));
    clicar(d.botaoTestar());
    EXPECT_EQ(mensagens().last(), QStringLiteral(" Conexão estabelecida com sucesso. "));
    // The button gets its text back once the test is over.
    EXPECT_EQ(d.botaoTestar()->text(), QStringLiteral("&Testar Conexão"));

    // A path to a file that does not exist on the server gives the failure message instead.
    digitar(d.caminho(), servidor.pasta() + QStringLiteral("/NAO_EXISTE.FDB"));
    clicar(d.botaoTestar());
    EXPECT_EQ(mensagens().last(), QStringLiteral(" Não foi possível estabelecer conexão com o banco de dados. Verifique as "
                                                 "configurações tente novamente. "));
    // the program's own connection is untouched
    EXPECT_EQ(CaminhoBanco, principal);
    EXPECT_TRUE(dm().conectado());
    // "Cancelar" writes nothing: the stored connection is still "Local".
    clicar(d.botaoCancelar());
    EXPECT_EQ(ler(QStringLiteral("Rede"), QStringLiteral("Conexao")), QStringLiteral("Local"));
}

// The database password: typed on the network page, used by "&Testar Conexão" as typed,
// stored enciphered on "&OK" and shown again only masked.
TEST_F(Opcoes, SenhaDoBancoDigitadaTestadaEGravadaCifrada)
{
    teste::ServidorFirebirdTeste servidor;
    ASSERT_TRUE(servidor.iniciar()) << servidor.erro().toStdString();
    const QString banco = servidor.pasta() + QStringLiteral("/REMOTO.FDB");
    ASSERT_TRUE(QFile::copy(teste::pastaBin() + QStringLiteral("/banco/KEMST.fdb"), banco));
    dm().conexao();
    // No database password is stored yet, so the first test uses the installation default.
    ASSERT_TRUE(senhaBancoGravada().isEmpty());

    {
        TfrmOpcoes d(&dm());
        d.show();
        pagina(d, 2);
        clicar(d.tipo(QStringLiteral("Remota")));
        digitar(d.servidor(), QStringLiteral("127.0.0.1/%1").arg(servidor.porta()));
        digitar(d.caminho(), banco);
        EXPECT_EQ(d.senhaBanco()->echoMode(), QLineEdit::Password);
        // the installation default is not the server's password
        clicar(d.botaoTestar());
        EXPECT_TRUE(mensagens().last().startsWith(QStringLiteral(" Não foi possível estabelecer conexão")));
        digitar(d.senhaBanco(), servidor.senha());
        clicar(d.botaoTestar());
        EXPECT_EQ(mensagens().last(), QStringLiteral(" Conexão estabelecida com sucesso. "));
        // nothing is stored before "&OK"
        EXPECT_TRUE(senhaBancoGravada().isEmpty());
        interacao.responder(false); // "Fechar o programa?" → Não
        clicar(d.botaoOK());
    }
    // After "&OK" the stored password deciphers to the one typed.
    EXPECT_EQ(senhaBanco(), servidor.senha());
    const QString guardada = LerConfigVazio(QStringLiteral("Banco"), QStringLiteral("Senha"));
    EXPECT_FALSE(guardada.isEmpty());
    EXPECT_FALSE(guardada.contains(servidor.senha()));
    // The raw native settings file is read, so the check covers what is on disk.
    QFile arquivo(QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("KEMST3")).fileName());
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    EXPECT_FALSE(arquivo.readAll().contains(servidor.senha().toUtf8()));

    // shown again masked; a test without touching it uses the stored one
    TfrmOpcoes d(&dm());
    d.show();
    pagina(d, 2);
    // The stored password is shown again, masked.
    EXPECT_EQ(d.senhaBanco()->text(), servidor.senha());
    EXPECT_EQ(d.senhaBanco()->echoMode(), QLineEdit::Password);
    clicar(d.botaoTestar());
    EXPECT_EQ(mensagens().last(), QStringLiteral(" Conexão estabelecida com sucesso. "));
    clicar(d.botaoCancelar());
}

TEST_F(Opcoes, PastaDeUnidadeDoWindowsViraAPastaDoUsuarioENaoEhGravada)
{
    // Every folder setting gets a Windows drive root, in both sections.
    for (const char *n : {"CaminhoCP", "CaminhoCS"})
        CriarConfig(QStringLiteral("Backup"), QString::fromLatin1(n), QStringLiteral("C:\\"));
    for (const char *n : {"CaminhoGA", "CaminhoRA"})
        CriarConfig(QStringLiteral("Arquivos"), QString::fromLatin1(n), QStringLiteral("C:\\"));
    {
        TfrmOpcoes d(&dm());
        d.show();
        // Each field shows the home folder instead, with the platform's separators.
        for (QLineEdit *e : {d.caminhoCP(), d.caminhoCS(), d.caminhoGA(), d.caminhoRA()})
            EXPECT_EQ(e->text(), QDir::toNativeSeparators(QDir::homePath()));
        clicar(d.botaoOK());
        EXPECT_EQ(d.result(), int(QDialog::Accepted));
    }
    // After "&OK" each key reads back as the home folder, without a trailing '/'.
    for (const char *n : {"CaminhoCP", "CaminhoCS"})
        EXPECT_EQ(ler(QStringLiteral("Backup"), QString::fromLatin1(n)), QDir::homePath()) << n;
    for (const char *n : {"CaminhoGA", "CaminhoRA"})
        EXPECT_EQ(ler(QStringLiteral("Arquivos"), QString::fromLatin1(n)), QDir::homePath()) << n;
}

} // namespace
