// Start-up, the first showing of the main window and the routing of its commands.
#include "apoio/ambiente_teste.h"
#include "apoio/janelas_teste.h"
#include "gui/app/aplicacao.h"
#include "registers/cadastro_declarante.h"
#include "registers/cadastro_contribuinte.h"
#include "gui/comum/caixas.h"
#include "storage/configuracoes.h"
#include "maintenance/copia_seguranca.h"
#include "gui/app/dialogos_principal.h"
#include "storage/dmkemst.h"
#include "storage/firebird.h"
#include "gui/registers/entrada_contribuinte.h"
#include "gui/registers/entrada_declarante.h"
#include "gui/app/inicio.h"
#include "platform/instancia_unica.h"
#include "gui/app/janela_principal.h"
#include "gui/diagnostics/problema_banco_janela.h"
#include "validation/inconsistencias.h"
#include "gui/app/regional.h"
#include "core/storage/servidor_teste.h"
#include "storage/senha_banco.h"
#include "gui/comum/textos_status.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTableView>
#include "gui/comum/modelo_lista.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QTimer>
#include <QElapsedTimer>

#include <csignal>
#include <unistd.h>

using namespace kemst;

namespace {

class JanelaPrincipal : public teste::AmbienteTeste, protected teste::JanelasTeste {
protected:
    void SetUp() override
    {
        AmbienteTeste::SetUp();
        prepararJanelas();
        aoExibir = [this](QDialog &d) {
            if (auto *a = qobject_cast<TfrmAviso *>(&d))
                avisos << a->linhas();
            if (auto *q = qobject_cast<TfrmQuestM3 *>(&d))
                problemas << q->linhasTexto();
        };
    }
    void TearDown() override
    {
        encerrarJanelas();
        AmbienteTeste::TearDown();
    }

    void esperarReducao(TfrmMain &w, int status)
    {
        EXPECT_EQ(StatusBanco, status);
        EXPECT_TRUE(w.comandosReduzidos());
        EXPECT_TRUE(w.semCopiaAoSair());
        EXPECT_FALSE(w.menuArquivo()->menuAction()->isEnabled());
        EXPECT_FALSE(w.menuCadastros()->menuAction()->isEnabled());
        EXPECT_FALSE(w.menuRelatorios()->menuAction()->isEnabled());
        EXPECT_TRUE(w.menuFerramentas()->menuAction()->isEnabled());
        EXPECT_TRUE(w.menuAjuda()->menuAction()->isEnabled());
        EXPECT_FALSE(w.barraSuperior()->isEnabled());
        for (const char *n : {"copiaSeguranca", "restaurarCopia", "corrigirBanco", "declarantes", "contribuintes", "kemst"})
            EXPECT_FALSE(w.acao(QString::fromLatin1(n))->isEnabled()) << n;
        EXPECT_TRUE(w.acao(QStringLiteral("gerar"))->isEnabled());
        EXPECT_TRUE(w.acao(QStringLiteral("diagnostico"))->isEnabled());
        EXPECT_EQ(w.listaDeclaracoes(), nullptr);
        // the timer's enabling does not bring the record buttons back
        w.atualizarHabilitacao();
        EXPECT_FALSE(w.acao(QStringLiteral("novo"))->isEnabled());
        // the database-problem dialog, with the texts of that status
        ASSERT_FALSE(problemas.empty());
        QStringList esperadas = textosStatusBanco(status);
        while (esperadas.size() < 5)
            esperadas << QString();
        EXPECT_EQ(problemas.back(), esperadas);
    }

    void gravarDeclarante()
    {
        EntradaDeclarante e{QStringLiteral("52998224725"), QStringLiteral("Maria"), QStringLiteral("Contadora"),
                            QStringLiteral("51"), QStringLiteral("32101234"), {}, {}, QStringLiteral("maria@empresa.com.br")};
        ASSERT_FALSE(SalvarDeclarante(dm(), e).has_value());
    }
    void gravarContribuinte()
    {
        EntradaContribuinte e{QStringLiteral("SP"), QStringLiteral("110042490114"), QStringLiteral("11222333000181"),
                              QStringLiteral("Alfa"), QStringLiteral("Rua A"), QStringLiteral("Campinas"),
                              QStringLiteral("SP"), QStringLiteral("13010100"), {}, QStringLiteral("32345678")};
        ASSERT_FALSE(SalvarContribuinte(dm(), e).has_value());
    }

    QList<QStringList> avisos;
    QList<QStringList> problemas;
};

} // namespace

TEST_F(JanelaPrincipal, SegundaInstanciaTerminaEmSilencio)
{
    InstanciaUnica outra(QStringLiteral("KEMST3Mutex"));
    ASSERT_TRUE(outra.obter());
    EXPECT_EQ(executarPrograma(*qApp), 0);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
    EXPECT_TRUE(interacao.registros.empty());
}

// A logout or `kill` (SIGTERM) closes the program the orderly way: the copy on exit is
// made, the database is committed and disconnected, and the program ends with 0.
TEST_F(JanelaPrincipal, SigtermFazACopiaDeSaidaETerminaComZero)
{
    usarBanco();
    // the program installs its own copy on exit: the archive it leaves is what counts
    // the signal goes once the window stands connected, as a logout would find it
    QTimer vigia;
    bool enviado = false;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        auto *w = qobject_cast<TfrmMain *>(QApplication::activeWindow() ? QApplication::activeWindow() : nullptr);
        for (QWidget *t : QApplication::topLevelWidgets())
            if (!w)
                w = qobject_cast<TfrmMain *>(t);
        if (!enviado && w && w->isVisible() && DMKEMST() && DMKEMST()->conectado() && w->listaDeclaracoes()) {
            enviado = true;
            ::kill(::getpid(), SIGTERM);
        }
    });
    vigia.start(20);
    EXPECT_EQ(executarPrograma(*qApp), 0);
    EXPECT_TRUE(enviado);
    EXPECT_EQ(QDir(pastaCopiasSaida()).entryList({QStringLiteral("*.zip")}, QDir::Files).size(), 1);
}

TEST_F(JanelaPrincipal, ServidorRemotoNaoEncontradoReduzOsComandos)
{
    usarBanco();
    dm();
    dm().desconectar();
    CriarConfig(QStringLiteral("Rede"), QStringLiteral("Conexao"), QStringLiteral("Remota"));
    CriarConfig(QStringLiteral("Rede"), QStringLiteral("Servidor"), QStringLiteral("127.0.0.1/1"));
    CriarConfig(QStringLiteral("Rede"), QStringLiteral("Caminho"), QStringLiteral("/dados/KEMST.fdb"));
    CaminhoBanco = calcularCaminhoBanco(QStringLiteral("Remota"));
    TfrmMain w(&dm());
    w.primeiraExibicao();
    esperarReducao(w, ServidorNaoEncontrado);
    EXPECT_EQ(w.painel(4)->text(), QStringLiteral("Conexão Remota "));
}

TEST_F(JanelaPrincipal, FalhaDeConexaoLocalReduzOsComandos)
{
    usarBanco();
    dm();
    dm().desconectar();
    QFile f(home() + QStringLiteral("/Dados/KEMST.fdb"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(4096, 'x'));
    f.close();
    TfrmMain w(&dm());
    interacao.registros.clear();
    w.primeiraExibicao();
    esperarReducao(w, FalhaConexao);
}

TEST_F(JanelaPrincipal, RecusarOsFormatosRegionaisEncerraSemCopia)
{
    usarBanco();
    QLocale::setDefault(QLocale::c());
    // a copy on exit that would be made: its folder must stay empty
    const QString copias = home() + QStringLiteral("/copias");
    QDir().mkpath(copias);
    CriarConfig(QStringLiteral("Backup"), QStringLiteral("CaminhoCP"), copias + u'/');
    CriarConfig(QStringLiteral("Backup"), QStringLiteral("Ativo"), QStringLiteral("Sim"));
    TfrmMain w(&dm());
    w.show();
    interacao.responder(false);
    w.primeiraExibicao();
    ASSERT_EQ(interacao.registros.size(), 2u);
    EXPECT_TRUE(interacao.registros[0].texto.startsWith(
        QStringLiteral("As Configurações/Opções Regionais são diferentes das esperadas nos seguintes atributos:     \r")));
    EXPECT_TRUE(interacao.registros[0].texto.contains(QStringLiteral("- Moeda: ")));
    EXPECT_EQ(interacao.registros[1].texto,
              QStringLiteral("Acesse o Painel Controle do Windows e corrija a formatação antes de usar o sistema.    "));
    EXPECT_TRUE(w.semCopiaAoSair());
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(QDir(copias).entryList(QDir::Files).isEmpty()) << QDir(copias).entryList(QDir::Files).join(u' ').toStdString();
}

TEST_F(JanelaPrincipal, AvisosDePreRequisitoDaDeclaracao)
{
    usarBanco();
    const auto novas = [this] { return int(dialogos.count(QStringLiteral("kemst::TfrmKemKemI2"))); };
    TfrmMain w(&dm());
    w.primeiraExibicao();
    ASSERT_NE(w.listaDeclaracoes(), nullptr);
    // the inconsistency store is the process's one while the window holds it
    ASSERT_NE(w.inconsistencias(), nullptr);
    EXPECT_EQ(CtrlInconsistencias(), w.inconsistencias().get());

    w.acao(QStringLiteral("kemst"))->trigger();
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_EQ(avisos[0], linhasPreRequisito(FaltaPreRequisito::Declarante));
    EXPECT_EQ(avisos[0][0], QStringLiteral("Para digitar uma KEM-ST é necessário informar um Declarante."));

    gravarDeclarante();
    w.novaDeclaracaoDoMenu();
    w.acao(QStringLiteral("kemst"))->trigger();
    ASSERT_EQ(avisos.size(), 3);
    EXPECT_EQ(avisos[1][0], QStringLiteral("Para digitar uma KEM-ST, primeiro você deve informar  um Contribuinte."));
    EXPECT_EQ(avisos[1][1], QStringLiteral("Acesse o menu  Cadastros | Contribuinte | Novo, ou clique no ícone"));
    EXPECT_EQ(avisos[2][0], QStringLiteral("Para digitar uma KEM-ST é necessário informar um Contribuinte."));
    EXPECT_EQ(avisos[2][1], QStringLiteral("Acesse o menu  Cadastros | Contribuinte | Novo, ou clique no"));
    EXPECT_EQ(novas(), 0);

    gravarContribuinte();
    w.novaDeclaracaoDoMenu();
    EXPECT_EQ(novas(), 1);
    EXPECT_EQ(avisos.size(), 3);
}

TEST_F(JanelaPrincipal, NovoAbrirExcluirSeguemAListaAtiva)
{
    usarBanco();
    const auto novas = [this] { return int(dialogos.count(QStringLiteral("kemst::TfrmKemKemI2"))); };
    TfrmMain w(&dm());
    w.resize(1200, 700);
    w.show();
    w.primeiraExibicao();
    gravarDeclarante();

    // declaration list active: "Novo" is the new-declaration dialog, with no prerequisite check
    ASSERT_EQ(w.listaAtiva(), w.listaDeclaracoes());
    w.acao(QStringLiteral("novo"))->trigger();
    EXPECT_EQ(novas(), 1);
    EXPECT_TRUE(avisos.isEmpty());
    // the validate button: no declaration selected
    w.comandoValidar();
    EXPECT_EQ(interacao.registros.back().texto, QStringLiteral("Nenhuma Guia selecionada. Não é possível continuar.   "));

    // first "Abrir" from Cadastros only opens the list; the second runs it
    interacao.registros.clear();
    w.cadastroAbrirOuExcluir(TfrmBaseForm::Tipo::Contribuintes, false);
    ASSERT_NE(w.listaContribuintes(), nullptr);
    EXPECT_EQ(w.listaAtiva(), w.listaContribuintes());
    EXPECT_TRUE(interacao.registros.empty());
    // "Validar" only while the declaration list is the one in front, however it got there
    EXPECT_FALSE(w.acao(QStringLiteral("validar"))->isEnabled());
    w.listaContribuintes()->grade()->clearSelection();
    w.cadastroAbrirOuExcluir(TfrmBaseForm::Tipo::Contribuintes, false);
    ASSERT_EQ(interacao.registros.size(), 1u);
    EXPECT_EQ(interacao.registros[0].texto, msgcontribuinte::NenhumSelecionadoAbrir);
    w.acao(QStringLiteral("novo"))->trigger();
    EXPECT_EQ(dialogos.last(), QStringLiteral("kemst::TfrmKemConI2"));

    // declarer list: Novo, then Excluir of the selected declarer (answered "No")
    w.acao(QStringLiteral("declarantes"))->trigger();
    EXPECT_EQ(w.listaAtiva(), w.listaDeclarantes());
    EXPECT_FALSE(w.acao(QStringLiteral("validar"))->isEnabled());
    w.acao(QStringLiteral("novo"))->trigger();
    EXPECT_EQ(dialogos.last(), QStringLiteral("kemst::TfrmKemDecI2"));
    ASSERT_EQ(w.listaDeclarantes()->modelo()->rowCount(), 1); // reloaded after the entry window closed
    w.listaDeclarantes()->primeiro();
    interacao.registros.clear();
    w.acao(QStringLiteral("excluir"))->trigger();
    ASSERT_EQ(interacao.registros.size(), 1u);
    EXPECT_EQ(interacao.registros[0].texto, QStringLiteral("1 Declarante(s) selecionada(s). Deseja excluir?    "));
    w.acao(QStringLiteral("abrir"))->trigger();
    EXPECT_EQ(dialogos.last(), QStringLiteral("kemst::TfrmKemDecI2"));

    // closing every list disables the record buttons and leaves generation enabled
    w.centralWidget()->findChild<QMdiArea *>();
    qobject_cast<QMdiArea *>(w.centralWidget())->closeAllSubWindows();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w.atualizarHabilitacao();
    for (const char *n : {"novo", "abrir", "excluir", "imprimir", "visualizar"})
        EXPECT_FALSE(w.acao(QString::fromLatin1(n))->isEnabled()) << n;
    EXPECT_TRUE(w.acao(QStringLiteral("gerar"))->isEnabled());
    EXPECT_EQ(w.listaAtiva(), nullptr);
}

// Saves made while a dialog is open ask for reloads; the lists behind it reload once,
// when it closes, with everything the dialog saved.
TEST_F(JanelaPrincipal, ListasRecarregamUmaVezQuandoODialogoFecha)
{
    usarBanco();
    TfrmMain w(&dm());
    w.resize(1200, 700);
    w.show();
    w.primeiraExibicao();
    w.acao(QStringLiteral("declarantes"))->trigger();
    ASSERT_NE(w.listaDeclarantes(), nullptr);
    ASSERT_EQ(w.listaDeclarantes()->modelo()->rowCount(), 0);

    int linhasDuranteODialogo = -1;
    definirExibidorModal([&](QDialog &) {
        gravarDeclarante();
        dm().avisarListas(ListaDeclarantes);
        dm().avisarListas(ListaDeclarantes | ListaContribuintes);
        linhasDuranteODialogo = w.listaDeclarantes()->modelo()->rowCount();
        return int(QDialog::Accepted);
    });
    QDialog d;
    exibirModal(d);
    EXPECT_EQ(linhasDuranteODialogo, 0);                       // nothing reloaded behind the dialog
    EXPECT_EQ(w.listaDeclarantes()->modelo()->rowCount(), 1); // reloaded once it closed
    EXPECT_EQ(modaisAbertos(), 0);
    // with no dialog open a request reloads at once
    dm().declDelete(52998224725);
    dm().commit();
    dm().avisarListas(ListaDeclarantes);
    EXPECT_EQ(w.listaDeclarantes()->modelo()->rowCount(), 0);
}

// Screenshots of the main window and both entry windows, for a person to look at:
// KEMST_CAPTURA=<folder> teste_janela_principal --gtest_also_run_disabled_tests
//   --gtest_filter=*Captura* under a real display (xvfb-run -s "-screen 0 1366x768x24").
TEST_F(JanelaPrincipal, DISABLED_CapturaDeTelas)
{
    const QString pasta = qEnvironmentVariable("KEMST_CAPTURA");
    ASSERT_FALSE(pasta.isEmpty());
    usarBanco();
    gravarDeclarante();
    gravarContribuinte();
    TfrmMain w(&dm());
    w.resize(1366, 768); // no window manager under Xvfb to maximise it
    w.showMaximized();
    w.primeiraExibicao();
    w.mostrarLista(TfrmBaseForm::Tipo::Contribuintes);
    w.mostrarLista(TfrmBaseForm::Tipo::Declarantes);
    for (int k = 0; k < 20; ++k)
        QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(pasta + QStringLiteral("/principal.png")));
    TfrmKemConI2 c(dm(), &w);
    c.abrirParaAlteracao(35, QStringLiteral("110042490114"));
    c.show();
    TfrmKemDecI2 d(dm(), &w);
    d.abrirParaAlteracao(52998224725);
    d.show();
    for (int k = 0; k < 20; ++k)
        QApplication::processEvents();
    EXPECT_TRUE(c.grab().save(pasta + QStringLiteral("/contribuinte.png")));
    EXPECT_TRUE(d.grab().save(pasta + QStringLiteral("/declarante.png")));
}

TEST_F(JanelaPrincipal, ExcecaoDeUmBotaoEAvisadaEmPortuguesEOProgramaContinua)
{
    // a handler that lets an error through, as a library that cannot be loaded did
    QPushButton b(QStringLiteral("&Salvar"));
    int cliques = 0;
    QObject::connect(&b, &QPushButton::clicked, [&] {
        ++cliques;
        throw banco::ErroBanco(QStringLiteral("lock conflict on no wait transaction"));
    });
    b.show();
    interacao.registros.clear();
    QTest::mouseClick(&b, Qt::LeftButton);
    ASSERT_EQ(interacao.registros.size(), 1u);
    EXPECT_EQ(interacao.registros[0].titulo, QStringLiteral("Erro"));
    EXPECT_EQ(interacao.registros[0].texto,
              QStringLiteral("Ocorreu um erro inesperado e a operação foi interrompida.\rErro: lock conflict on no wait transaction"));
    // the program goes on: the next click is handled again
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(cliques, 2);
    EXPECT_EQ(interacao.registros.size(), 2u);
}

TEST_F(JanelaPrincipal, AjudaEFerramentasSemDestinoDizemPorQue)
{
    usarBanco();
    TfrmMain w(&dm());
    w.show();
    w.primeiraExibicao();
    // a click on the item of the opened menu, as the user does
    auto clicarItem = [&](QMenu *menu, const char *nome) {
        QAction *a = menu->findChild<QAction *>(QString::fromLatin1(nome));
        if (!a) {
            for (QAction *x : menu->actions())
                if (x->objectName() == QLatin1String(nome))
                    a = x;
        }
        ASSERT_NE(a, nullptr) << nome;
        menu->popup(w.mapToGlobal(QPoint(10, 10)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        QTRY_VERIFY(!menu->isVisible());
    };
    struct Caso {
        QMenu *menu;
        const char *item;
        QString comeco;
    };
    const QString semManual = QStringLiteral("O endereço do Manual KEM-ST não foi configurado nesta instalação");
    for (const Caso &c : {Caso{w.menuAjuda(), "mManual", semManual}, Caso{w.menuAjuda(), "mConteudo", semManual},
                          Caso{w.menuFerramentas(), "mCentroControle",
                               QStringLiteral("O Centro de Controle do Firebird não está disponível neste sistema.\r\rO KEM-ST "
                                              "usa o Firebird embutido")}}) {
        SCOPED_TRACE(c.item);
        interacao.registros.clear();
        clicarItem(c.menu, c.item);
        ASSERT_EQ(interacao.registros.size(), 1u);
        EXPECT_TRUE(interacao.registros[0].texto.startsWith(c.comeco)) << interacao.registros[0].texto.toStdString();
    }
}

// Several users on one server: the main window open and idle, with its lists shown and a
// register saved, holds no transaction on the server (which would stop its garbage
// collection for everyone); after the server restarts under it, the next reload works and
// closing neither fails nor asks anything.
TEST_F(JanelaPrincipal, OciosaNoServidorNaoPrendeTransacao)
{
    teste::ServidorFirebirdTeste servidor;
    ASSERT_TRUE(servidor.iniciar()) << servidor.erro().toStdString();
    const QString banco = servidor.pasta() + QStringLiteral("/REMOTO.FDB");
    ASSERT_TRUE(QFile::copy(teste::pastaBin() + QStringLiteral("/banco/KEMST.fdb"), banco));
    GravarPadroes();
    ASSERT_TRUE(GravarConfig(QStringLiteral("Rede"), QStringLiteral("Conexao"), QStringLiteral("Remota")));
    ASSERT_TRUE(
        GravarConfig(QStringLiteral("Rede"), QStringLiteral("Servidor"), QStringLiteral("127.0.0.1/%1").arg(servidor.porta())));
    ASSERT_TRUE(GravarConfig(QStringLiteral("Rede"), QStringLiteral("Caminho"), banco));
    gravarSenhaBanco(servidor.senha());

    banco::Conexao monitor;
    banco::ParametrosConexao p;
    p.banco = QStringLiteral("127.0.0.1/%1:%2").arg(servidor.porta()).arg(banco);
    p.senha = servidor.senha();
    monitor.conectar(p);
    // the attachments and transactions of the users (the monitor's own and the server's
    // system attachments left out)
    auto contar = [&](const char *tabela) {
        const qint64 n = monitor
                             .consultarUm(QStringLiteral("SELECT COUNT(*) FROM %1 X JOIN MON$ATTACHMENTS A ON "
                                                         "A.MON$ATTACHMENT_ID = X.MON$ATTACHMENT_ID WHERE "
                                                         "A.MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND A.MON$SYSTEM_FLAG = 0")
                                              .arg(QLatin1String(tabela)))
                             ->inteiro(0);
        monitor.commit();
        return n;
    };

    TfrmMain w(&dm());
    w.resize(1200, 700);
    w.show();
    w.primeiraExibicao();
    gravarDeclarante();
    gravarContribuinte();
    for (const char *lista : {"kemst", "declarantes", "contribuintes"})
        w.acao(QString::fromLatin1(lista))->trigger();
    ASSERT_NE(w.listaDeclarantes(), nullptr);
    dm().avisarListas(ListaDeclarantes | ListaDeclaracoes | ListaContribuintes);
    EXPECT_EQ(w.listaDeclarantes()->modelo()->rowCount(), 1);
    QTest::qWait(600); // idle
    EXPECT_GE(contar("MON$ATTACHMENTS"), 1) << "the program is connected";
    EXPECT_EQ(contar("MON$TRANSACTIONS"), 0) << "an idle program holds a transaction open";

    // the server restarts under the idle program: the next reload connects again
    monitor.desconectar();
    ASSERT_TRUE(servidor.reiniciar()) << servidor.erro().toStdString();
    interacao.registros.clear();
    dm().avisarListas(ListaDeclarantes);
    EXPECT_EQ(w.listaDeclarantes()->modelo()->rowCount(), 1);
    // (the list reads on an attachment of its own; the program's own connection finds out
    // at its next statement)
    EXPECT_TRUE(dm().existeAlgumDeclarante());
    ASSERT_EQ(interacao.registros.size(), 1u);
    EXPECT_TRUE(interacao.registros[0].texto.contains(QStringLiteral("foi restabelecida")))
        << interacao.registros[0].texto.toStdString();

    QTest::qWait(600); // idle again: the read above holds nothing

    // and again, then the window is closed: nothing is said, nothing waits
    ASSERT_TRUE(servidor.reiniciar()) << servidor.erro().toStdString();
    interacao.registros.clear();
    dialogos.clear();
    QElapsedTimer relogio;
    relogio.start();
    w.close();
    EXPECT_LT(relogio.elapsed(), 5000);
    EXPECT_TRUE(interacao.registros.empty()) << interacao.registros.front().texto.toStdString();
    EXPECT_TRUE(dialogos.isEmpty()) << dialogos.join(u' ').toStdString();
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    AplicacaoKemSt app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
