// The updater's window against a loopback HTTPS server (and proxy), the whole update
// with a signed installer and a stand-in main program, the updater program itself,
// and the main program's start-up rule on "Atualizou".
#include "apoio/ambiente_teste.h"
#include "apoio/janelas_teste.h"
#include "storage/auxiliares.h"
#include "gui/comum/caixas.h"
#include "registers/cadastro_contribuinte.h"
#include "registers/cadastro_declarante.h"
#include "gui/comum/campos.h"
#include "declaration/declaracao_atual.h"
#include "storage/dmkemst.h"
#include "gui/declaration/editor_declaracao.h"
#include "gui/update/servidor_fechamento.h"
#include "gui/declaration/vencimentos_janela.h"
#include "storage/configuracoes.h"
#include "gui/app/dialogos_principal.h"
#include "update/fechamento.h"
#include "platform/instancia_unica.h"
#include "gui/update/janela_atualizacoes.h"
#include "gui/app/janela_principal.h"
#include "gui/app/regional.h"
#include "core/update/servidores_teste.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <map>

using namespace kemst;
using namespace kemst::teste;

namespace {

QString c(const char *s) { return QString::fromUtf8(s); }

bool gravarArquivo(const QString &caminho, const QByteArray &conteudo, bool executavel = false)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(conteudo) != conteudo.size())
        return false;
    f.close();
    if (executavel)
        QFile::setPermissions(caminho, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

QByteArray lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QString Consulta = QStringLiteral("/ASP/include/VersoesAplicativos.asp");
const QString Instalador = QStringLiteral("/asp/download/sat/kemst/AKEMST3.exe");
const QString Titulo = QStringLiteral("KEM-ST  3.2.0");

// The main program's stand-in, ended by its PID.
class PrincipalSimulado {
public:
    bool iniciar(const QString &marcador, bool recusar = false, bool adiar = false)
    {
        QStringList a{Titulo, marcador};
        if (recusar)
            a << QStringLiteral("recusar");
        else if (adiar)
            a << QStringLiteral("adiar");
        p_.start(QStringLiteral(KEMST_PRINCIPAL_SIMULADO), a);
        return p_.waitForStarted(10000) && p_.waitForReadyRead(15000) && p_.readAllStandardOutput().contains("PRONTO");
    }
    bool terminou(int ms) { return p_.state() == QProcess::NotRunning || p_.waitForFinished(ms); }
    bool rodando() const { return p_.state() == QProcess::Running; }
    ~PrincipalSimulado()
    {
        if (p_.state() != QProcess::NotRunning) {
            ::kill(pid_t(p_.processId()), SIGTERM);
            p_.waitForFinished(5000);
        }
    }

private:
    QProcess p_;
};

class Atualizador : public AmbienteTeste {
protected:
    void SetUp() override
    {
        AmbienteTeste::SetUp();
        GravarPadroes(&interacao);
        CriarConfig(QStringLiteral("Atualiza"), QStringLiteral("UltimaAtualizacao"), QStringLiteral("01012000"));
        interacao.registros.clear();
        site = std::make_unique<SiteTeste>(home() + QStringLiteral("/site"));
        QString erro;
        ASSERT_TRUE(site->iniciar(&erro)) << erro.toStdString();
        ASSERT_TRUE(chave.gerar(home() + QStringLiteral("/chave"), &erro)) << erro.toStdString();
        CriarConfig(QStringLiteral("Atualiza"), QStringLiteral("ServidorConsulta"), site->endereco());
        CriarConfig(QStringLiteral("Atualiza"), QStringLiteral("ServidorDownload"), site->endereco());
        CriarConfig(QStringLiteral("Atualiza"), QStringLiteral("CertificadosAdicionais"),
                    pastaCertificados() + QStringLiteral("/ac.pem"));
        CriarConfig(QStringLiteral("Atualiza"), QStringLiteral("ChavePublica"), chave.publica);
        // the updater's folder (TempFile lands there) and the program it starts again
        bin = home() + QStringLiteral("/bin");
        QDir().mkpath(bin);
        qputenv("KEMST_PLUGINS", QFile::encodeName(bin));
        const QString programa = home() + QStringLiteral("/programa");
        QDir().mkpath(programa);
        CriarConfig(QStringLiteral("Sistema"), QStringLiteral("Caminho"), programa + u'/');
        ASSERT_TRUE(gravarArquivo(programa + QStringLiteral("/ProjetoKemSt"),
                                  "#!/bin/sh\necho iniciado > \"" + marca(QStringLiteral("reiniciado")).toUtf8() + "\"\n",
                                  true));
    }
    void TearDown() override
    {
        site.reset();
        proxy.encerrar();
        qputenv("KEMST_PLUGINS", QFile::encodeName(pastaBin()));
        AmbienteTeste::TearDown();
    }

    QString marca(const QString &nome) const { return home() + QStringLiteral("/marca-") + nome; }

    std::unique_ptr<TfrmAtualizacoes> abrir(const QString &atual, const QString &fechar = {})
    {
        QStringList a{QStringLiteral("KEMST3"), atual, Titulo};
        if (!fechar.isEmpty())
            a << fechar;
        auto w = std::make_unique<TfrmAtualizacoes>(a, interacao);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }

    // A signed installer that notes its arguments and whether the program was closed before
    // it; its trusted comment names the product and that version.
    void publicarInstalador(const QString &versao, const QString &comentario = {}, const QByteArray &fim = {})
    {
        const QByteArray m = marca(QStringLiteral("instalador")).toUtf8();
        const QByteArray fechado = marca(QStringLiteral("principal")).toUtf8();
        const QByteArray script = "#!/bin/sh\n{ echo \"argumentos: $*\"; grep -q fechado \"" + fechado
                                  + "\" 2>/dev/null && echo 'principal fechado antes'; } > \"" + m + ".tmp\"\nmv \"" + m
                                  + ".tmp\" \"" + m + "\"\n" + fim;
        const QString local = home() + QStringLiteral("/AKEMST3.exe");
        ASSERT_TRUE(gravarArquivo(local, script));
        QString erro;
        ASSERT_TRUE(chave.assinar(local, false, &erro,
                                  comentario.isEmpty() ? QStringLiteral("KEM-ST %1 AKEMST3.exe").arg(versao) : comentario))
            << erro.toStdString();
        site->publicar(Instalador, lerArquivo(local));
        site->publicar(Instalador + QStringLiteral(".minisig"), lerArquivo(local + QStringLiteral(".minisig")));
    }

    static bool esperar(const std::function<bool()> &f, int ms = 20000) { return QTest::qWaitFor(f, ms); }

    std::unique_ptr<SiteTeste> site;
    ProcessoServidor proxy;
    ChaveMinisign chave;
    QString bin;
};

} // namespace

TEST_F(Atualizador, RespostasDaConsulta)
{
    const QString hoje = QDate::currentDate().toString(QStringLiteral("ddMMyyyy"));
    const struct {
        const char *corpo;   // nullptr: the status below
        const char *status;
        const char *atual, *site, *mensagem, *aviso;
        bool data; // "UltimaAtualizacao" written
    } casos[] = {
        {"3.0.0.1", nullptr, "3.0.0.1", "3.0.0.1", "Você está utilizando a versão mais recente.", nullptr, true},
        {"3.0.0.0\r\n", nullptr, "3.0.0.1", "3.0.0.0", "Você está utilizando a versão mais recente.", nullptr, true},
        {"?", nullptr, "3.0.0.1", "?", "A consulta retornou um valor inválido. Tente novamente mais tarde.", nullptr,
         true},
        {"", nullptr, "3.0.0.1", "?", "A consulta retornou um valor inválido. Tente novamente mais tarde.", nullptr, true},
        {nullptr, "503 Service Unavailable", "3.0.0.1", "?", "Erro ao tentar acessar o site da TESORIA.",
         "Ocorreu um erro ao tentar acessar o site da TESORIA.\rErro: 503\rMensagem: Service Unavailable", true},
        // not a version: the query ends without a word
        {"versao nova", nullptr, "3.0.0.1", "", "Consultando TESORIA...", nullptr, false},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.corpo ? k.corpo : k.status);
        CriarConfig(QStringLiteral("Atualiza"), QStringLiteral("UltimaAtualizacao"), QStringLiteral("01012000"));
        interacao.registros.clear();
        if (k.corpo)
            site->publicar(Consulta, k.corpo);
        else
            site->responderStatus(Consulta, c(k.status));
        auto w = abrir(c(k.atual));
        EXPECT_EQ(w->versaoAtual()->text(), c(k.atual));
        ASSERT_TRUE(esperar([&] { return w->botaoFechar()->isEnabled(); }));
        EXPECT_EQ(w->versaoSite()->text(), c(k.site));
        EXPECT_EQ(w->mensagem()->text(), c(k.mensagem));
        EXPECT_FALSE(w->botaoAtualizar()->isVisible());
        if (k.aviso) {
            ASSERT_EQ(interacao.registros.size(), 1u);
            EXPECT_EQ(interacao.registros[0].titulo, QStringLiteral("Atenção"));
            EXPECT_EQ(interacao.registros[0].texto, c(k.aviso));
        } else {
            EXPECT_TRUE(interacao.registros.empty());
        }
        EXPECT_EQ(LerConfigVazio(QStringLiteral("Atualiza"), QStringLiteral("UltimaAtualizacao")),
                  k.data ? hoje : QStringLiteral("01012000"));
        // Escape presses "&Fechar"
        QTest::keyClick(w.get(), Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible());
    }
    EXPECT_TRUE(site->pedidos().contains("parametro=KEMST3"));
}

TEST_F(Atualizador, ComArgumento1AJanelaFechaSozinhaAposAConsulta)
{
    for (bool erro : {false, true}) {
        interacao.registros.clear();
        if (erro)
            site->remover(Consulta);
        else
            site->publicar(Consulta, "3.0.0.1");
        auto w = abrir(QStringLiteral("3.0.0.1"), QStringLiteral("1"));
        EXPECT_TRUE(esperar([&] { return !w->isVisible(); })) << erro;
        EXPECT_EQ(interacao.registros.size(), erro ? 1u : 0u);
    }
}

TEST_F(Atualizador, ProxySemCredenciaisValidas)
{
    site->publicar(Consulta, "3.9.0.0");
    QString erro;
    ASSERT_TRUE(proxy.iniciar({QStringLiteral("proxy"), QStringLiteral("fiscal:certa"), home() + QStringLiteral("/proxy.log")},
                              &erro))
        << erro.toStdString();
    CriarConfig(QStringLiteral("Proxy"), QStringLiteral("Ativo"), QStringLiteral("Sim"));
    CriarConfig(QStringLiteral("Proxy"), QStringLiteral("Servidor"), QStringLiteral("127.0.0.1"));
    CriarConfig(QStringLiteral("Proxy"), QStringLiteral("Porta"), QString::number(proxy.porta()));
    CriarConfig(QStringLiteral("Proxy"), QStringLiteral("User"), QStringLiteral("fiscal"));
    auto w = abrir(QStringLiteral("3.0.0.1"));
    ASSERT_TRUE(esperar([&] { return w->botaoFechar()->isEnabled(); }));
    ASSERT_EQ(interacao.registros.size(), 1u);
    EXPECT_EQ(interacao.registros[0].texto, c("Ocorreu um erro ao tentar acessar o site da TESORIA.\rSua rede possui "
                                              "proxy e este requer autenticação. Consulte o Administrador da rede."));
    EXPECT_EQ(w->mensagem()->text(), QStringLiteral("Erro ao tentar acessar o site da TESORIA."));
    EXPECT_EQ(w->versaoSite()->text(), QStringLiteral("?"));
    EXPECT_FALSE(w->botaoAtualizar()->isVisible());
}

TEST_F(Atualizador, AtualizacaoCompleta)
{
    // 3.1.10.0 reads 31100, newer than 3.2.0.0 (3200)
    site->publicar(Consulta, "3.1.10.0");
    publicarInstalador(QStringLiteral("3.1.10.0"));
    PrincipalSimulado principal;
    ASSERT_TRUE(principal.iniciar(marca(QStringLiteral("principal"))));

    auto w = abrir(QStringLiteral("3.2.0.0"));
    ASSERT_TRUE(esperar([&] { return !w->isVisible(); }, 30000));
    EXPECT_EQ(w->versaoSite()->text(), QStringLiteral("3.1.10.0"));
    EXPECT_EQ(w->mensagem()->text(), c("Existe uma atualização disponível para download."));
    EXPECT_EQ(w->progresso()->text(), c("Atualização concluída"));
    EXPECT_EQ(w->barra()->value(), w->barra()->maximum());
    EXPECT_EQ(w->barra()->maximum(), int(lerArquivo(home() + QStringLiteral("/AKEMST3.exe")).size()));

    // the program went through its orderly closing, then the installer ran silently
    EXPECT_TRUE(principal.terminou(10000));
    EXPECT_EQ(lerArquivo(marca(QStringLiteral("principal"))), QByteArray("fechado\nsaiu\n"));
    ASSERT_TRUE(esperar([&] { return QFile::exists(marca(QStringLiteral("instalador"))); }, 10000));
    EXPECT_EQ(lerArquivo(marca(QStringLiteral("instalador"))),
              QByteArray("argumentos: /VERYSILENT\nprincipal fechado antes\n"));
    EXPECT_EQ(LerConfigVazio(QStringLiteral("Atualiza"), QStringLiteral("Atualizou")), QStringLiteral("0"));
    ASSERT_FALSE(interacao.registros.empty());
    EXPECT_EQ(interacao.registros.back().titulo, c("Informação"));
    EXPECT_EQ(interacao.registros.back().texto, c("Atualização concluída.      "));
    EXPECT_EQ(interacao.registros.size(), 1u);
    EXPECT_FALSE(QFile::exists(bin + QStringLiteral("/TempFile")));
    // and the program is started again
    EXPECT_TRUE(esperar([&] { return QFile::exists(marca(QStringLiteral("reiniciado"))); }, 10000));
}

TEST_F(Atualizador, InstaladorSemAssinaturaValidaNaoRoda)
{
    site->publicar(Consulta, "3.3.0.0");
    PrincipalSimulado principal;
    ASSERT_TRUE(principal.iniciar(marca(QStringLiteral("principal"))));
    ChaveMinisign outra;
    ASSERT_TRUE(outra.gerar(home() + QStringLiteral("/outra")));
    // the announced version is 3.3.0.0 and the running one 3.2.0.0
    enum Caso { Alterado, OutraChave, SemAssinatura, Antigo, NaoAnunciado, SemVersao, OutroProduto };
    const std::map<Caso, const char *> motivos{
        {Alterado, "A assinatura do instalador não confere: o arquivo ou a sua descrição foi alterado."},
        {OutraChave, "O instalador foi assinado com outra chave, não com a do editor."},
        {SemAssinatura, "A assinatura do instalador não foi obtida do site. O site respondeu 404 Not Found."},
        // a genuine older installer replayed behind a newer answer
        {Antigo, "O instalador assinado é da versão 3.1.0.0, não da versão anunciada 3.3.0.0."},
        {NaoAnunciado, "O instalador assinado é da versão 3.4.0.0, não da versão anunciada 3.3.0.0."},
        {SemVersao, "O instalador assinado não se identifica como KEM-ST (descrição assinada: \"KEM-ST teste\")."},
        {OutroProduto, "O instalador assinado não se identifica como KEM-ST (descrição assinada: \"OUTRO 3.3.0.0 "
                       "AKEMST3.exe\")."},
    };
    for (const auto &[caso, motivo] : motivos) {
        SCOPED_TRACE(int(caso));
        if (caso == Antigo)
            publicarInstalador(QStringLiteral("3.1.0.0"));
        else if (caso == NaoAnunciado)
            publicarInstalador(QStringLiteral("3.4.0.0"));
        else if (caso == SemVersao)
            publicarInstalador({}, QStringLiteral("KEM-ST teste"));
        else if (caso == OutroProduto)
            publicarInstalador({}, QStringLiteral("OUTRO 3.3.0.0 AKEMST3.exe"));
        else
            publicarInstalador(QStringLiteral("3.3.0.0"));
        CriarConfig(QStringLiteral("Atualiza"), QStringLiteral("ChavePublica"), chave.publica);
        if (caso == Alterado)
            site->publicar(Instalador, lerArquivo(home() + QStringLiteral("/AKEMST3.exe")) + "rm -rf /tmp/x\n");
        else if (caso == OutraChave)
            CriarConfig(QStringLiteral("Atualiza"), QStringLiteral("ChavePublica"), outra.publica);
        else if (caso == SemAssinatura)
            site->remover(Instalador + QStringLiteral(".minisig"));
        interacao.registros.clear();
        auto w = abrir(QStringLiteral("3.2.0.0"));
        ASSERT_TRUE(esperar([&] { return w->progresso()->text() == u"Erro ao tentar acessar o site da TESORIA."; }));
        // the cause beneath
        EXPECT_EQ(w->motivo()->text().toStdString(), std::string(motivo));
        EXPECT_FALSE(w->motivo()->isHidden());
        EXPECT_TRUE(w->botaoFechar()->isEnabled());
        EXPECT_FALSE(w->botaoAtualizar()->isEnabled());
        EXPECT_TRUE(interacao.registros.empty());
        EXPECT_FALSE(QFile::exists(bin + QStringLiteral("/TempFile")));
        QTest::keyClick(w.get(), Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible());
    }
    // nothing ran and the program was never asked to close
    QTest::qWait(200);
    EXPECT_FALSE(QFile::exists(marca(QStringLiteral("instalador"))));
    EXPECT_TRUE(principal.rodando());
    EXPECT_FALSE(QFile::exists(marca(QStringLiteral("principal"))));
    EXPECT_EQ(LerConfigVazio(QStringLiteral("Atualiza"), QStringLiteral("Atualizou")), QStringLiteral("-1"));
}

TEST_F(Atualizador, InstaladorQueNaoIniciaNaoContaComoAtualizacao)
{
    // signed, but not something the system can run
    site->publicar(Consulta, "3.3.0.0");
    const QString local = home() + QStringLiteral("/AKEMST3.exe");
    ASSERT_TRUE(gravarArquivo(local, QByteArray("\x7f" "ELF quebrado", 12)));
    ASSERT_TRUE(chave.assinar(local, false, nullptr, QStringLiteral("KEM-ST 3.3.0.0 AKEMST3.exe")));
    site->publicar(Instalador, lerArquivo(local));
    site->publicar(Instalador + QStringLiteral(".minisig"), lerArquivo(local + QStringLiteral(".minisig")));
    PrincipalSimulado principal;
    ASSERT_TRUE(principal.iniciar(marca(QStringLiteral("principal"))));

    auto w = abrir(QStringLiteral("3.2.0.0"));
    ASSERT_TRUE(esperar([&] { return !w->isVisible(); }, 30000));
    ASSERT_EQ(interacao.registros.size(), 1u);
    EXPECT_EQ(interacao.registros[0].titulo, c("Atenção"));
    EXPECT_TRUE(interacao.registros[0].texto.startsWith(
        c("A atualização não foi instalada.\r\rMotivo: O instalador não pôde ser iniciado (")))
        << interacao.registros[0].texto.toStdString();
    EXPECT_EQ(LerConfigVazio(QStringLiteral("Atualiza"), QStringLiteral("Atualizou")), QStringLiteral("-1"));
    EXPECT_FALSE(QFile::exists(bin + QStringLiteral("/TempFile")));
    // the program that was closed for it is started again
    EXPECT_TRUE(principal.terminou(10000));
    EXPECT_TRUE(esperar([&] { return QFile::exists(marca(QStringLiteral("reiniciado"))); }, 10000));
}

TEST_F(Atualizador, InstaladorQueFalhaEhDitoEAtualizouNaoMuda)
{
    site->publicar(Consulta, "3.3.0.0");
    // it runs, then cannot write the programs' folder
    publicarInstalador(QStringLiteral("3.3.0.0"), {},
                       "echo \"mv: não foi possível mover 'ProjetoKemSt': Permissão negada\" >&2\nexit 1\n");
    PrincipalSimulado principal;
    ASSERT_TRUE(principal.iniciar(marca(QStringLiteral("principal"))));

    auto w = abrir(QStringLiteral("3.2.0.0"));
    ASSERT_TRUE(esperar([&] { return !w->isVisible(); }, 30000));
    EXPECT_TRUE(QFile::exists(marca(QStringLiteral("instalador"))));
    ASSERT_EQ(interacao.registros.size(), 1u);
    EXPECT_EQ(interacao.registros[0].titulo, c("Atenção"));
    EXPECT_EQ(interacao.registros[0].texto,
              c("A atualização não foi instalada.\r\rMotivo: O instalador terminou com o código 1: mv: não foi possível "
                "mover 'ProjetoKemSt': Permissão negada"));
    EXPECT_EQ(w->progresso()->text(), c("A atualização não foi instalada."));
    EXPECT_EQ(LerConfigVazio(QStringLiteral("Atualiza"), QStringLiteral("Atualizou")), QStringLiteral("-1"));
    EXPECT_FALSE(QFile::exists(bin + QStringLiteral("/TempFile")));
    // the program closed for it is started again
    EXPECT_TRUE(principal.terminou(10000));
    EXPECT_TRUE(esperar([&] { return QFile::exists(marca(QStringLiteral("reiniciado"))); }, 10000));
}

TEST_F(Atualizador, DownloadSemFimCortadoNoTetoEPeloFechar)
{
    site->publicar(Consulta, "3.3.0.0");
    site->publicarSemFim(Instalador, 0.02);
    PrincipalSimulado principal;
    ASSERT_TRUE(principal.iniciar(marca(QStringLiteral("principal"))));
    const QString temp = bin + QStringLiteral("/TempFile");
    const QStringList args{QStringLiteral("KEMST3"), QStringLiteral("3.2.0.0"), Titulo};

    // the ceiling: the transfer stops and says why
    {
        TfrmAtualizacoes w(args, interacao);
        w.definirLimitesDownload(2 * 1024 * 1024, 60000);
        w.show();
        ASSERT_TRUE(esperar([&] { return w.progresso()->text() == u"Erro ao tentar acessar o site da TESORIA."; }, 30000));
        EXPECT_TRUE(w.motivo()->text().contains(c("passou de 2 MB"))) << w.motivo()->text().toStdString();
        EXPECT_FALSE(QFile::exists(temp));
        EXPECT_TRUE(w.botaoFechar()->isEnabled());
        EXPECT_TRUE(interacao.registros.empty());
        w.close();
    }

    // "&Fechar" while it runs (pressed from inside the transfer, as a user's click comes)
    {
        TfrmAtualizacoes w(args, interacao);
        qint64 tamanhoAoFechar = 0;
        QTimer vigia;
        vigia.setInterval(50);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            if (QFileInfo(temp).size() > 256 * 1024 && w.botaoFechar()->isEnabled()) {
                tamanhoAoFechar = QFileInfo(temp).size();
                vigia.stop();
                QTest::mouseClick(w.botaoFechar(), Qt::LeftButton);
            }
        });
        vigia.start();
        w.show();
        ASSERT_TRUE(esperar([&] { return tamanhoAoFechar > 0 && !w.isVisible(); }, 30000));
        EXPECT_FALSE(QFile::exists(temp));
        EXPECT_EQ(w.progresso()->text(), c("Download cancelado."));
    }
    // nothing ran and the program was never asked to close
    QTest::qWait(200);
    EXPECT_FALSE(QFile::exists(marca(QStringLiteral("instalador"))));
    EXPECT_TRUE(principal.rodando());
    EXPECT_FALSE(QFile::exists(marca(QStringLiteral("principal"))));
    EXPECT_EQ(LerConfigVazio(QStringLiteral("Atualiza"), QStringLiteral("Atualizou")), QStringLiteral("-1"));
}

TEST_F(Atualizador, PastaDosProgramasSemEscritaSoAnuncia)
{
    site->publicar(Consulta, "3.3.0.0");
    publicarInstalador(QStringLiteral("3.3.0.0"));
    // a folder nobody may write, not even the superuser
    qputenv("KEMST_PLUGINS", "/proc");
    auto w = abrir(QStringLiteral("3.2.0.0"));
    ASSERT_TRUE(esperar([&] { return w->botaoFechar()->isEnabled(); }));
    QTest::qWait(300);
    EXPECT_EQ(w->versaoSite()->text(), QStringLiteral("3.3.0.0"));
    EXPECT_EQ(w->mensagem()->text(), c("Existe uma atualização disponível para download."));
    EXPECT_EQ(w->motivo()->text(), TextoInstalacaoDoSistema);
    EXPECT_FALSE(w->motivo()->isHidden());
    EXPECT_FALSE(w->botaoAtualizar()->isVisible());
    EXPECT_TRUE(w->progresso()->isHidden());
    EXPECT_TRUE(interacao.registros.empty());
    EXPECT_FALSE(site->pedidos().contains("AKEMST3.exe"));
    qputenv("KEMST_PLUGINS", QFile::encodeName(bin));
}

TEST_F(Atualizador, UsuarioQueMantemOProgramaAbertoAdiaAAtualizacao)
{
    site->publicar(Consulta, "3.3.0.0");
    publicarInstalador(QStringLiteral("3.3.0.0"));
    PrincipalSimulado principal;
    ASSERT_TRUE(principal.iniciar(marca(QStringLiteral("principal")), false, true));

    auto w = abrir(QStringLiteral("3.2.0.0"));
    ASSERT_TRUE(esperar([&] { return !w->isVisible(); }, 30000));
    EXPECT_EQ(lerArquivo(marca(QStringLiteral("principal"))), QByteArray("perguntou\n"));
    ASSERT_EQ(interacao.registros.size(), 1u);
    EXPECT_EQ(interacao.registros[0].titulo, c("Informação"));
    EXPECT_EQ(interacao.registros[0].texto, c("A atualização foi adiada: o KEM-ST 3 continua aberto.\rEla será oferecida "
                                              "de novo quando o programa for iniciado outra vez."));
    EXPECT_EQ(w->progresso()->text(), c("A atualização foi adiada: o KEM-ST 3 continua aberto."));
    QTest::qWait(300);
    EXPECT_FALSE(QFile::exists(marca(QStringLiteral("instalador"))));
    EXPECT_FALSE(QFile::exists(bin + QStringLiteral("/TempFile")));
    EXPECT_TRUE(principal.rodando());
    EXPECT_FALSE(QFile::exists(marca(QStringLiteral("reiniciado"))));
    EXPECT_EQ(LerConfigVazio(QStringLiteral("Atualiza"), QStringLiteral("Atualizou")), QStringLiteral("-1"));
}

TEST_F(Atualizador, ProgramaQueNaoFechaRecebeOPedidoDeSair)
{
    PrincipalSimulado principal;
    ASSERT_TRUE(principal.iniciar(marca(QStringLiteral("principal")), true));
    EXPECT_EQ(FecharAplicativo(Titulo), ResultadoFechamento::Fechado);
    EXPECT_TRUE(principal.terminou(5000));
    EXPECT_EQ(lerArquivo(marca(QStringLiteral("principal"))), QByteArray("recusou\nsaiu\n"));
}

TEST_F(Atualizador, SemArgumentosMostraOErro)
{
    QString titulo, texto;
    QTimer::singleShot(0, [&] {
        (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            titulo = box->windowTitle();
            texto = box->text();
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    EXPECT_EQ(executarAtualizador({}), 0);
    EXPECT_EQ(titulo, QStringLiteral("ERRO"));
    EXPECT_EQ(texto, c("Este aplicativo deve ser executado a partir dos programas da TESORIA.    "));
    EXPECT_TRUE(site->pedidos().isEmpty());
}

TEST_F(Atualizador, ProgramaPRenovo)
{
    site->publicar(Consulta, "3.0.0.1");
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    amb.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/config"));
    const QStringList args{QStringLiteral("KEMST3"), QStringLiteral("3.0.0.1"), Titulo, QStringLiteral("1")};

    // a second updater ends silently, without asking anything
    {
        InstanciaUnica outro(QStringLiteral("RenovoMutex"));
        ASSERT_TRUE(outro.obter());
        QProcess p;
        p.setProcessEnvironment(amb);
        p.start(QStringLiteral(KEMST_PRENOVO), args);
        ASSERT_TRUE(p.waitForFinished(15000));
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_TRUE(site->pedidos().isEmpty());
    }
    // alone, with "1": queries, notes the date and closes by itself
    QProcess p;
    p.setProcessEnvironment(amb);
    p.start(QStringLiteral(KEMST_PRENOVO), args);
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(site->pedidos().contains("parametro=KEMST3"));
    EXPECT_EQ(LerConfigVazio(QStringLiteral("Atualiza"), QStringLiteral("UltimaAtualizacao")),
              QDate::currentDate().toString(QStringLiteral("ddMMyyyy")));

    QProcess v;
    v.start(QStringLiteral(KEMST_PRENOVO), {QStringLiteral("--version")});
    ASSERT_TRUE(v.waitForFinished(10000));
    EXPECT_TRUE(v.readAllStandardOutput().startsWith(textoVersao(VersaoPrograma(), 4).toLatin1()));
}

// ------------------------------------------------------------------ main program's side

class InicioPrincipal : public AmbienteTeste, protected teste::JanelasTeste {
protected:
    void SetUp() override
    {
        AmbienteTeste::SetUp();
        // the update state is each test's own
        prepararJanelas(true);
        respostaPadrao = QDialog::Accepted;
    }
    void TearDown() override
    {
        encerrarJanelas();
        AmbienteTeste::TearDown();
    }
    // The main window whose updater starts are counted instead of run.
    class PrincipalContada : public TfrmMain {
    public:
        PrincipalContada(TDMKEMST *dm, int &contador) : TfrmMain(dm), contador_(contador) {}

    protected:
        void iniciarAtualizador() override { ++contador_; }

    private:
        int &contador_;
    };
    int atualizadores = 0;
};

TEST_F(InicioPrincipal, AtualizouDecideEntreAvisoEAtualizador)
{
    usarBanco();
    dm();
    // the programs' folder: the updater's files, never the data folder
    const QString bin = home() + QStringLiteral("/bin");
    QDir().mkpath(bin);
    ASSERT_TRUE(gravarArquivo(bin + QStringLiteral("/TempFile"), "instalador"));
    ASSERT_TRUE(gravarArquivo(bin + QStringLiteral("/pRenovo"), "antigo"));
    ASSERT_TRUE(gravarArquivo(bin + QStringLiteral("/pRenovoNew"), "novo"));
    qputenv("KEMST_PLUGINS", QFile::encodeName(bin));

    CriarConfig(QStringLiteral("Atualiza"), QStringLiteral("Atualizou"), QStringLiteral("0"));
    {
        PrincipalContada w(&dm(), atualizadores);
        w.primeiraExibicao();
        EXPECT_EQ(atualizadores, 0);
        EXPECT_EQ(dialogos.count(QStringLiteral("kemst::TfrmAtualizado")), 1) << dialogos.join(u',').toStdString();
        EXPECT_EQ(LerConfigVazio(QStringLiteral("Atualiza"), QStringLiteral("Atualizou")), QStringLiteral("-1"));
        w.close();
    }
    EXPECT_FALSE(QFile::exists(bin + QStringLiteral("/TempFile")));
    EXPECT_FALSE(QFile::exists(bin + QStringLiteral("/pRenovoNew")));
    EXPECT_EQ(lerArquivo(bin + QStringLiteral("/pRenovo")), QByteArray("novo"));

    // "-1" (and absent): the updater is started at every start, once, and no notice
    dialogos.clear();
    for (bool ausente : {false, true}) {
        if (ausente) {
            QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("KEMST3"));
            s.remove(QStringLiteral("Atualiza/Atualizou"));
        }
        PrincipalContada w(&dm(), atualizadores);
        w.primeiraExibicao();
        w.close();
    }
    EXPECT_EQ(atualizadores, 2);
    EXPECT_EQ(dialogos.count(QStringLiteral("kemst::TfrmAtualizado")), 0);
    qputenv("KEMST_PLUGINS", QFile::encodeName(pastaBin()));
}

// The updater's close request reaches a program with a declaration open and a due date
// saved in its window but not in the declaration: the user is asked; "Não" keeps
// everything as it was and the updater is told so; "Sim" goes the way of the editor's
// "Cancelar", and only then does the main window close.
TEST_F(InicioPrincipal, PedidoDeFecharComEdicaoNaoSalvaPerguntaENadaGrava)
{
    usarBanco();
    carregarEstados(dm().estados());
    EntradaContribuinte ec{QStringLiteral("SP"),
                           QStringLiteral("110042490114"),
                           QStringLiteral("11222333000181"),
                           QStringLiteral("Comercial Andrade Ltda"),
                           QStringLiteral("Rua das Flores, 10"),
                           QStringLiteral("Campinas"),
                           QStringLiteral("SP"),
                           QStringLiteral("13010100"),
                           QStringLiteral("19"),
                           QStringLiteral("32345678")};
    ASSERT_FALSE(SalvarContribuinte(dm(), ec).has_value());
    EntradaDeclarante ed{QStringLiteral("52998224725"),
                         QStringLiteral("Maria Souza"),
                         QStringLiteral("Contadora"),
                         QStringLiteral("19"),
                         QStringLiteral("32101234"),
                         {},
                         {},
                         QStringLiteral("maria@empresa.com.br")};
    ASSERT_FALSE(SalvarDeclarante(dm(), ed).has_value());
    const ChaveDeclaracao chave{35, QStringLiteral("110042490114"), 5, 2017};
    Declaracao d;
    d.chave = chave;
    d.data = QStringLiteral("01012020");
    d.cpfDeclarante = 52998224725;
    d.cnpjContribuinte = 11222333000181;
    d.inconsistente = QStringLiteral("S");
    dm().kemstInsert(d);
    dm().commit();

    const QString nomeAnterior = QCoreApplication::applicationName();
    TfrmMain w(&dm());
    // the title the window gave the application, as the updater receives it
    const QString titulo = QCoreApplication::applicationName();
    w.show();
    auto servidor = instalarServidorFechamento(&w);
    ASSERT_TRUE(w.isVisible());
    ASSERT_TRUE(static_cast<ServidorFechamento *>(servidor.get())->ouvindo());
    // as the program does when its event loop ends with the main window
    QTimer fim;
    fim.setInterval(20);
    QObject::connect(&fim, &QTimer::timeout, [&] {
        if (!w.isVisible())
            servidor.reset();
    });
    fim.start();

    DeclaracaoAtual atual(dm());
    ASSERT_TRUE(atual.carregar(chave));
    for (bool sim : {false, true}) {
        SCOPED_TRACE(sim);
        TfrmKemKemI3 editor(atual, true);
        ResultadoFechamento resultado = ResultadoFechamento::NaoAberto;
        size_t vencimentosNaTransacao = 0;
        bool editorAbertoAposPergunta = false;
        QTimer::singleShot(0, &editor, [&] {
            // the due date saved in its own window: in the editor's transaction, not committed
            {
                TfrmKemKemI4 v(atual, &editor);
                v.show();
                v.data(0)->setText(QStringLiteral("10/06/2017"));
                v.icms(0)->setText(QStringLiteral("100,00"));
                interacao.responder(false);
                v.btnSalvarClick();
            }
            vencimentosNaTransacao = size_t(dm().vencSelect(chave).size());
            interacao.registros.clear();
            interacao.responder(sim);
            resultado = FecharAplicativo(titulo);
            editorAbertoAposPergunta = editor.isVisible();
            if (editor.isVisible())
                editor.reject(); // the user's own "Cancelar", later
        });
        editor.exec();
        EXPECT_EQ(vencimentosNaTransacao, 1u);
        EXPECT_EQ(interacao.registros.size(), 1u) << int(resultado);
        if (!interacao.registros.empty()) {
            EXPECT_EQ(interacao.registros[0].titulo, c("Atenção"));
            EXPECT_EQ(interacao.registros[0].texto, TextoFecharParaAtualizar);
            EXPECT_TRUE(interacao.registros[0].foiPergunta);
            EXPECT_TRUE(interacao.registros[0].naoPreselecionado);
        }
        if (!sim) {
            EXPECT_EQ(resultado, ResultadoFechamento::Adiado);
            EXPECT_TRUE(editorAbertoAposPergunta);
            EXPECT_TRUE(w.isVisible());
        } else {
            EXPECT_EQ(resultado, ResultadoFechamento::Fechado);
            EXPECT_FALSE(editorAbertoAposPergunta);
            EXPECT_FALSE(w.isVisible());
        }
        // the due date the user never saved with the declaration is nowhere
        if (!dm().conectado())
            dm().conectar();
        EXPECT_TRUE(dm().vencSelect(chave).isEmpty());
    }
    QCoreApplication::setApplicationName(nomeAnterior);
}
