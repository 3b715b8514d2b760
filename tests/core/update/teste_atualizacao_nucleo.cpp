// The update service seen from the core: the version rule, the application's data,
// the signature check, the requests over TLS (directly and through a proxy), the
// updater's start and the local socket on which the running program is closed.
#include "apoio/ambiente_teste.h"
#include "update/aplicativos.h"
#include "storage/auxiliares.h"
#include "update/assinatura.h"
#include "storage/cifra.h"
#include "storage/configuracoes.h"
#include "update/consulta_site.h"
#include "update/fechamento.h"
#include "update/iniciar_atualizador.h"
#include "platform/instancia_unica.h"
#include "core/update/servidores_teste.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QTemporaryDir>
#include <QThread>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace kemst;
using namespace kemst::teste;

namespace {

// Creates a single QCoreApplication on first use, because the tests use timers and local sockets,
// which rely on an application instance. argc and argv are static because QCoreApplication keeps
// references to them. The object is never deleted, so it lives until the program exits.
void garantirAplicacao()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char nome[] = "teste_atualizacao_nucleo";
    static char *argv[] = {nome, nullptr};
    new QCoreApplication(argc, argv);
}

// Short converter for UTF-8 literals, used for the expected texts that contain accented letters.
QString c(const char *s) { return QString::fromUtf8(s); }

// Returns true only when the file opened and every byte was written.
bool gravarArquivo(const QString &caminho, const QByteArray &conteudo)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(conteudo) == conteudo.size();
}

// Returns an empty array on failure, so a missing file and an empty file read the same.
QByteArray lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fixture shared by the update tests. After the base environment setup, GravarPadroes is given the
// interaction recorder, and any messages it records are then cleared. Each test therefore sees
// only the dialogs it caused itself.
class Atualizacao : public AmbienteTeste {
protected:
    void SetUp() override
    {
        garantirAplicacao();
        AmbienteTeste::SetUp();
        GravarPadroes(&interacao);
        interacao.registros.clear();
    }
};

} // namespace

TEST(VersaoMaisNova, DigitosJuntosComoUmNumero)
{
    const struct {
        const char *publicada, *atual;
        std::optional<bool> nova;
    } casos[] = {
        {"3.0.0.1", "3.0.0.1", false},
        {"3.0.0.0", "3.0.0.1", false},
        {"3.0.0.2", "3.0.0.1", true},
        {"3.1.5.0", "3.1.4.0", true},
        {"3.1.10.0", "3.2.0.0", true}, // 31100 > 3200
        {"3.2.0.0", "3.1.10.0", false},
        {"03.2.0.0", "3.2.0.0", false}, // leading zeros do not count
        {"99999.99999.99999.99999", "3.0.0.1", true}, // more than 64 bits
        {"3.a.0.0", "3.0.0.1", std::nullopt},
        {"3.0.0.1", "", std::nullopt},
        {"...", "3.0.0.1", std::nullopt},
        {"-3.0.0.1", "3.0.0.1", std::nullopt},
    };
    for (const auto &k : casos)
        EXPECT_EQ(versaoMaisNova(c(k.publicada), c(k.atual)), k.nova) << k.publicada << " x " << k.atual;
}

// Each value comes from a per-application table. The query and download bases can be overridden by
// configuration, and the path is appended to the configured base.
TEST_F(Atualizacao, DadosDoAplicativoVemDasConfiguracoes)
{
    const QString k = QStringLiteral("KEMST3");
    EXPECT_EQ(DadosAplicativo(k, QStringLiteral("cMainRegKey")), QStringLiteral("KEMST3"));
    EXPECT_EQ(DadosAplicativo(k, QStringLiteral("cProgName")), QStringLiteral("KEM-ST 3"));
    EXPECT_EQ(DadosAplicativo(k, QStringLiteral("cSiteQuery")),
              QStringLiteral("https://atualizacoes.kemst.com.br/ASP/include/VersoesAplicativos.asp?parametro="));
    EXPECT_EQ(DadosAplicativo(k, QStringLiteral("cDirectDonwload")),
              QStringLiteral("https://atualizacoes.kemst.com.br/asp/download/sat/kemst/AKEMST3.exe"));
    EXPECT_EQ(chavePublicaEditor(), QString::fromUtf16(ChavePublicaPadrao));

    CriarConfig(QStringLiteral("Atualiza"), QStringLiteral("ServidorConsulta"), QStringLiteral("https://a.example:8443/"));
    CriarConfig(QStringLiteral("Atualiza"), QStringLiteral("ServidorDownload"), QStringLiteral("https://b.example"));
    EXPECT_EQ(DadosAplicativo(k, QStringLiteral("cSiteQuery")),
              QStringLiteral("https://a.example:8443/ASP/include/VersoesAplicativos.asp?parametro="));
    EXPECT_EQ(DadosAplicativo(k, QStringLiteral("cDirectDonwload")),
              QStringLiteral("https://b.example/asp/download/sat/kemst/AKEMST3.exe"));

    // the program: "Caminho" when the program is there, else beside the updater
    EXPECT_EQ(DadosAplicativo(k, QStringLiteral("cAppPath")), arquivoExecutavel(QStringLiteral("ProjetoKemSt")));
    // Placing a program file in another folder and saving that folder as Caminho makes cAppPath
    // point there instead.
    const QString outra = home() + QStringLiteral("/programa");
    QDir().mkpath(outra);
    ASSERT_TRUE(gravarArquivo(outra + QStringLiteral("/ProjetoKemSt"), "#!/bin/sh\n"));
    CriarConfig(QStringLiteral("Sistema"), QStringLiteral("Caminho"), outra + u'/');
    EXPECT_EQ(DadosAplicativo(k, QStringLiteral("cAppPath")), outra + QStringLiteral("/ProjetoKemSt"));

    // An unknown application key gives an empty string for every column, not a fallback.
    for (const char *col : {"cMainRegKey", "cProgName", "cSiteQuery", "cDirectDonwload", "cAppPath"})
        EXPECT_EQ(DadosAplicativo(QStringLiteral("OUTRO"), c(col)), QString()) << col;
}

TEST_F(Atualizacao, GravacaoQueFalhaMostraANomeDoPrograma)
{
    // a section that does not exist is not created
    EXPECT_FALSE(gravarConfigAplicativo(QStringLiteral("KEMST3"), QStringLiteral("SemSecao"), QStringLiteral("X"),
                                        QStringLiteral("1"), interacao));
    // Exactly one dialog is recorded, and its text names the program by its display name.
    ASSERT_EQ(interacao.registros.size(), 1u);
    EXPECT_EQ(interacao.registros[0].titulo, QStringLiteral("Atenção"));
    EXPECT_EQ(interacao.registros[0].texto,
              c("Não foi possível atuailzar o Registro.\rPode ser necessário reinstalar o programa KEM-ST 3"));
    EXPECT_FALSE(ExisteSecao(QStringLiteral("SemSecao")));
    // The same call on an existing section succeeds, and the value can be read back.
    EXPECT_TRUE(gravarConfigAplicativo(QStringLiteral("KEMST3"), QStringLiteral("Atualiza"), QStringLiteral("Atualizou"),
                                       QStringLiteral("0"), interacao));
    EXPECT_EQ(LerConfigVazio(QStringLiteral("Atualiza"), QStringLiteral("Atualizou")), QStringLiteral("0"));
}

// ------------------------------------------------------------------ signatures

class Assinatura : public Atualizacao {
protected:
    // Two independent key pairs let a signature be checked against the wrong key. The signed file
    // is a short shell script padded with 200000 bytes.
    void SetUp() override
    {
        Atualizacao::SetUp();
        QString erro;
        ASSERT_TRUE(chave.gerar(home() + QStringLiteral("/chave"), &erro)) << erro.toStdString();
        ASSERT_TRUE(outra.gerar(home() + QStringLiteral("/outra"), &erro)) << erro.toStdString();
        arquivo = home() + QStringLiteral("/AKEMST3.exe");
        ASSERT_TRUE(gravarArquivo(arquivo, QByteArray("#!/bin/sh\necho instalador\n") + QByteArray(200000, 'x')));
    }
    // Reads the signature that minisign wrote beside the file as arquivo + ".minisig".
    QByteArray assinatura() const { return lerArquivo(arquivo + QStringLiteral(".minisig")); }

    ChaveMinisign chave, outra;
    QString arquivo;
};

// The trusted comment is handed back through the out-parameter exactly as it was signed.
TEST_F(Assinatura, AssinaturaDoMinisignConfere)
{
    QString erro;
    ASSERT_TRUE(chave.assinar(arquivo, false, &erro, QStringLiteral("KEM-ST 3.1.4.0 AKEMST3.exe"))) << erro.toStdString();
    QByteArray comentario;
    EXPECT_EQ(verificarAssinatura(arquivo, assinatura(), chave.publica, &comentario), ResultadoAssinatura::Valida);
    EXPECT_EQ(comentario, QByteArray("KEM-ST 3.1.4.0 AKEMST3.exe"));
    // the whole ".pub" file is accepted as the key too
    EXPECT_EQ(
        verificarAssinatura(arquivo, assinatura(), QString::fromLatin1(lerArquivo(chave.pasta + QStringLiteral("/chave.pub")))),
        ResultadoAssinatura::Valida);

    // the legacy form signs the whole file at once: it would have to be held in memory
    ASSERT_TRUE(chave.assinar(arquivo, true, &erro)) << erro.toStdString();
    // A legacy signature is reported as FormatoAntigo rather than being checked, and that result
    // has a non-empty reason text.
    EXPECT_EQ(verificarAssinatura(arquivo, assinatura(), chave.publica), ResultadoAssinatura::FormatoAntigo);
    EXPECT_FALSE(motivoAssinatura(ResultadoAssinatura::FormatoAntigo).isEmpty());
}

// A comment is accepted only as a product followed by a four-part version, with anything after
// that ignored. A three-part version, a non-version word, the tool's default timestamp comment and
// an empty text are all rejected.
TEST(ComentarioConfiavel, NomeiaProdutoEVersao)
{
    const struct {
        const char *comentario;
        bool ok;
        const char *produto, *versao;
    } casos[] = {
        {"KEM-ST 3.1.4.0 AKEMST3.exe", true, "KEM-ST", "3.1.4.0"},
        {"KEM-ST 3.1.10.0", true, "KEM-ST", "3.1.10.0"},
        {"KEM-ST teste", false, "", ""},
        {"KEM-ST 3.1.4 AKEMST3.exe", false, "", ""},
        {"timestamp:1700000000\tfile:AKEMST3.exe", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto &k : casos) {
        QString produto, versao;
        EXPECT_EQ(lerComentarioConfiavel(k.comentario, &produto, &versao), k.ok) << k.comentario;
        if (k.ok) {
            EXPECT_EQ(produto, QString::fromUtf8(k.produto));
            EXPECT_EQ(versao, QString::fromUtf8(k.versao));
        }
    }
    // Maps the application key to the product name that the trusted comment must carry.
    EXPECT_EQ(produtoAssinado(QStringLiteral("KEMST3")), QStringLiteral("KEM-ST"));
}

// Each result code separates one failure: a different key, a malformed signature, a malformed key,
// a content mismatch, or an unreadable file.
TEST_F(Assinatura, InstaladorAlteradoOutraChaveOuAssinaturaRuimSaoRecusados)
{
    ASSERT_TRUE(chave.assinar(arquivo));
    const QByteArray sig = assinatura();

    EXPECT_EQ(verificarAssinatura(arquivo, sig, outra.publica), ResultadoAssinatura::OutraChave);
    EXPECT_EQ(verificarAssinatura(arquivo, QByteArray(), chave.publica), ResultadoAssinatura::AssinaturaInvalida);
    EXPECT_EQ(verificarAssinatura(arquivo, "nao encontrado", chave.publica), ResultadoAssinatura::AssinaturaInvalida);
    // A truncated key string and an empty one are both ChaveInvalida, not a mismatch.
    EXPECT_EQ(verificarAssinatura(arquivo, sig, QStringLiteral("RWQ")), ResultadoAssinatura::ChaveInvalida);
    EXPECT_EQ(verificarAssinatura(arquivo, sig, QString()), ResultadoAssinatura::ChaveInvalida);

    // the trusted comment is covered by the signature
    QByteArray comentario = sig;
    // Changing only the trusted comment leaves the signature well-formed and under the right key
    // id, so the result must be NaoConfere.
    comentario.replace("trusted comment: KEM-ST teste", "trusted comment: KEM-ST outro");
    ASSERT_NE(comentario, sig);
    EXPECT_EQ(verificarAssinatura(arquivo, comentario, chave.publica), ResultadoAssinatura::NaoConfere);

    // another key's signature under this key's id
    ASSERT_TRUE(outra.assinar(arquivo));
    QList<QByteArray> l = assinatura().split('\n');
    QByteArray b = QByteArray::fromBase64(l[1]);
    const QByteArray idCerto = QByteArray::fromBase64(sig.split('\n')[1]).mid(2, 8);
    b.replace(2, 8, idCerto);
    l[1] = b.toBase64();
    EXPECT_EQ(verificarAssinatura(arquivo, l.join('\n'), chave.publica), ResultadoAssinatura::NaoConfere);

    // one byte of the installer changed
    QByteArray conteudo = lerArquivo(arquivo);
    // Changes one byte in the middle of the file.
    conteudo[100000] = 'y';
    ASSERT_TRUE(gravarArquivo(arquivo, conteudo));
    EXPECT_EQ(verificarAssinatura(arquivo, sig, chave.publica), ResultadoAssinatura::NaoConfere);
    // With the file gone, the result is ArquivoIlegivel instead of a mismatch.
    QFile::remove(arquivo);
    EXPECT_EQ(verificarAssinatura(arquivo, sig, chave.publica), ResultadoAssinatura::ArquivoIlegivel);
}

// ------------------------------------------------------------------ requests

class Site : public Atualizacao {
protected:
    // Starts a fresh HTTPS server for each test and points both the query base and the download
    // base at it. The test authority is added as an extra trusted certificate, so the loopback
    // certificate is accepted.
    void SetUp() override
    {
        Atualizacao::SetUp();
        site = std::make_unique<SiteTeste>(home() + QStringLiteral("/site"));
        QString erro;
        ASSERT_TRUE(site->iniciar(&erro)) << erro.toStdString();
        CriarConfig(QStringLiteral("Atualiza"), QStringLiteral("ServidorConsulta"), site->endereco());
        CriarConfig(QStringLiteral("Atualiza"), QStringLiteral("ServidorDownload"), site->endereco());
        CriarConfig(QStringLiteral("Atualiza"), QStringLiteral("CertificadosAdicionais"),
                    pastaCertificados() + QStringLiteral("/ac.pem"));
    }
    // site.reset destroys the server, and the ProcessoServidor destructor ends its helper. The
    // proxy is stopped explicitly before the base teardown runs.
    void TearDown() override
    {
        site.reset();
        proxy.encerrar();
        Atualizacao::TearDown();
    }
    // Helper mode "proxy" takes the accepted user:password and a log file. The configuration then
    // turns the proxy on with "Sim" and points it at the loopback port.
    void iniciarProxy(const QString &credenciais)
    {
        QString erro;
        ASSERT_TRUE(proxy.iniciar({QStringLiteral("proxy"), credenciais, home() + QStringLiteral("/proxy.log")}, &erro))
            << erro.toStdString();
        CriarConfig(QStringLiteral("Proxy"), QStringLiteral("Ativo"), QStringLiteral("Sim"));
        CriarConfig(QStringLiteral("Proxy"), QStringLiteral("Servidor"), QStringLiteral("127.0.0.1"));
        CriarConfig(QStringLiteral("Proxy"), QStringLiteral("Porta"), QString::number(proxy.porta()));
    }
    // The second argument true selects the version query; the download tests pass false.
    ResultadoConsulta consultar() { return ConsultarSite(QStringLiteral("KEMST3"), true, ConfiguracaoRede::lerConfig()); }

    const QString consulta = QStringLiteral("/ASP/include/VersoesAplicativos.asp");
    const QString instalador = QStringLiteral("/asp/download/sat/kemst/AKEMST3.exe");
    std::unique_ptr<SiteTeste> site;
    ProcessoServidor proxy;
};

// The body comes back verbatim, including an empty body, a non-version text and a trailing CRLF.
// The server's request log shows the query string and headers that were sent.
TEST_F(Site, ConsultaDevolveOCorpoEMandaOsCabecalhos)
{
    const struct {
        QByteArray corpo;
    } casos[] = {{"3.2.0.0"}, {"?"}, {""}, {"3.1.10.0\r\n"}};
    for (const auto &k : casos) {
        site->publicar(consulta, k.corpo);
        const ResultadoConsulta r = consultar();
        EXPECT_EQ(r.texto, QString::fromLatin1(k.corpo));
        EXPECT_EQ(r.mensagem, QString());
    }
    const QByteArray log = site->pedidos();
    EXPECT_TRUE(log.contains("\"consulta\": \"parametro=KEMST3\"")) << log.constData();
    EXPECT_TRUE(log.contains("\"Accept\": \"text/html, */*\"")) << log.constData();
    EXPECT_TRUE(log.contains("\"User-Agent\": \"Mozilla/3.0 (compatible; Indy Library)\"")) << log.constData();
}

// Every failure gives texto "0". An HTTP error shows its code and reason, and 407 has a text of
// its own. Connection-level failures show a generic no-Internet text, with the actual cause after
// "Motivo:" and also in motivo.
TEST_F(Site, StatusDiferenteDe200ESemRespostaDaoAsMensagens)
{
    const QString inicio = c("Ocorreu um erro ao tentar acessar o site da TESORIA.\r");
    site->remover(consulta);
    ResultadoConsulta r = consultar();
    EXPECT_EQ(r.texto, QStringLiteral("0"));
    EXPECT_EQ(r.mensagem, inicio + QStringLiteral("Erro: 404\rMensagem: Not Found"));

    site->responderStatus(consulta, QStringLiteral("500 Erro Interno do Servidor"));
    r = consultar();
    EXPECT_EQ(r.texto, QStringLiteral("0"));
    EXPECT_EQ(r.mensagem, inicio + c("Erro: 500\rMensagem: Erro Interno do Servidor"));

    site->responderStatus(consulta, QStringLiteral("407 Proxy Authentication Required"));
    r = consultar();
    EXPECT_EQ(r.texto, QStringLiteral("0"));
    EXPECT_EQ(r.mensagem, inicio + c("Sua rede possui proxy e este requer autenticação. Consulte o Administrador da rede."));

    // a certificate signed by an authority nobody added: no answer at all
    site->publicar(consulta, "3.2.0.0");
    // An empty list of extra certificates leaves the test authority untrusted.
    CriarConfig(QStringLiteral("Atualiza"), QStringLiteral("CertificadosAdicionais"), QString());
    r = consultar();
    // the usual text, and the real cause beneath it
    const QString semInternet =
        inicio + c("A conexão com a Internet não foi detectada ou não está funcionando corretamente.\r\rMotivo: ");
    EXPECT_EQ(r.texto, QStringLiteral("0"));
    EXPECT_EQ(r.mensagem, semInternet + c("O certificado do site foi recusado: não foi emitido por uma autoridade confiável."));
    EXPECT_EQ(r.motivo, c("O certificado do site foi recusado: não foi emitido por uma autoridade confiável."));

    CriarConfig(QStringLiteral("Atualiza"), QStringLiteral("CertificadosAdicionais"),
                pastaCertificados() + QStringLiteral("/ac.pem"));
    // Saved before the server stops, because endereco() reads the port and encerrar resets it to
    // 0. The saved address keeps the old port, where nobody is listening now.
    const QString endereco = site->endereco();

    // nobody listening
    site->processo.encerrar();
    CriarConfig(QStringLiteral("Atualiza"), QStringLiteral("ServidorConsulta"), endereco);
    r = consultar();
    EXPECT_EQ(r.texto, QStringLiteral("0"));
    EXPECT_EQ(r.mensagem, semInternet + c("O servidor 127.0.0.1 recusou a conexão."));
}

// The proxy password is stored encoded with the configuration cipher. The proxy's log shows
// whether it accepted the credentials.
TEST_F(Site, ProxyComAutenticacao)
{
    site->publicar(consulta, "3.2.0.0");
    iniciarProxy(QStringLiteral("fiscal:s3nh@"));
    CriarConfig(QStringLiteral("Proxy"), QStringLiteral("User"), QStringLiteral("fiscal"));
    CriarConfig(QStringLiteral("Proxy"), QStringLiteral("Pass"), EncodeStringConfig(chaveCifra(), QStringLiteral("s3nh@")));
    ResultadoConsulta r = consultar();
    EXPECT_EQ(r.texto, QStringLiteral("3.2.0.0"));
    EXPECT_EQ(r.mensagem, QString());
    EXPECT_TRUE(lerArquivo(home() + QStringLiteral("/proxy.log")).contains("autorizado"));

    // A wrong password is answered with 407, which maps to the proxy-authentication text.
    CriarConfig(QStringLiteral("Proxy"), QStringLiteral("Pass"), EncodeStringConfig(chaveCifra(), QStringLiteral("errada")));
    r = consultar();
    EXPECT_EQ(r.texto, QStringLiteral("0"));
    EXPECT_EQ(r.mensagem, c("Ocorreu um erro ao tentar acessar o site da TESORIA.\rSua rede possui proxy e este requer "
                            "autenticação. Consulte o Administrador da rede."));
    EXPECT_TRUE(lerArquivo(home() + QStringLiteral("/proxy.log")).contains("recusado"));

    // without "Sim" the proxy is not used
    CriarConfig(QStringLiteral("Proxy"), QStringLiteral("Ativo"), QStringLiteral("Nao"));
    r = consultar();
    EXPECT_EQ(r.texto, QStringLiteral("3.2.0.0"));
}

// KEMST_PLUGINS points at home, so the download lands at home/TempFile. The variable is set back
// to the bin folder at the end.
TEST_F(Site, DownloadGravaTempFileComProgresso)
{
    qputenv("KEMST_PLUGINS", QFile::encodeName(home()));
    const QByteArray conteudo = QByteArray("#!/bin/sh\n") + QByteArray(300000, 'k');
    site->publicar(instalador, conteudo);
    // Starts from values that progress never reports, so a callback that never ran is caught.
    qint64 ultimo = -1, total = -2;
    OpcoesRequisicao op;
    op.progresso = [&](qint64 r, qint64 t) {
        ultimo = r;
        total = t;
    };
    ResultadoConsulta r = ConsultarSite(QStringLiteral("KEMST3"), false, ConfiguracaoRede::lerConfig(), op);
    EXPECT_EQ(r.texto, home() + QStringLiteral("/TempFile"));
    EXPECT_EQ(lerArquivo(home() + QStringLiteral("/TempFile")), conteudo);
    // The last report gives the full size as both received and total.
    EXPECT_EQ(ultimo, conteudo.size());
    EXPECT_EQ(total, conteudo.size());

    // A missing file gives texto "0" and leaves no TempFile behind.
    site->remover(instalador);
    r = ConsultarSite(QStringLiteral("KEMST3"), false, ConfiguracaoRede::lerConfig(), op);
    EXPECT_EQ(r.texto, QStringLiteral("0"));
    EXPECT_FALSE(QFile::exists(home() + QStringLiteral("/TempFile")));

    // an announced length above the ceiling is refused before anything is written
    site->publicar(instalador, conteudo);
    // The ceiling is below the body's 300010 bytes, which are 10 header bytes plus 300000. This
    // refusal gives an empty texto and a reason in motivo.
    op.limiteCorpo = 100000;
    r = ConsultarSite(QStringLiteral("KEMST3"), false, ConfiguracaoRede::lerConfig(), op);
    EXPECT_EQ(r.texto, QString());
    EXPECT_EQ(r.motivo,
              c("A resposta do site passou de 100000 bytes, mais do que o esperado; a transferência foi interrompida."));
    EXPECT_FALSE(QFile::exists(home() + QStringLiteral("/TempFile")));
    qputenv("KEMST_PLUGINS", QFile::encodeName(pastaBin()));
}

// An endless body is cut three ways. In the first case a 3 MiB ceiling stops it. In the second the
// server pauses 50 ms between 64 KiB pieces and a 1.5 s total time stops it. In the third the
// interrupt callback turns true after 800 ms, and only this case sets interrompida. limite -1 is
// used where no ceiling applies, and the ceiling checks are skipped there.
TEST_F(Site, DownloadSemFimEhCortadoPeloTetoPeloTempoEAPedido)
{
    qputenv("KEMST_PLUGINS", QFile::encodeName(home()));
    const QString temp = home() + QStringLiteral("/TempFile");
    const struct {
        const char *caso;
        double pausa;
        qint64 limite, tempoTotal;
        int interromperApos; // ms, 0: never
        const char *motivo;
        bool interrompida;
    } casos[] = {
        {"teto", 0, 3 * 1024 * 1024, 60000, 0, "passou de 3 MB", false},
        {"tempo total", 0.05, -1, 1500, 0, "não terminou em", false},
        {"Fechar", 0.05, -1, 60000, 800, "interrompida a pedido", true},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.caso);
        site->remover(instalador);
        site->publicarSemFim(instalador, k.pausa);
        qint64 maior = 0;
        qint64 maiorArquivo = 0;
        QElapsedTimer relogio;
        relogio.start();
        OpcoesRequisicao op;
        op.limiteCorpo = k.limite;
        op.tempoTotalMs = k.tempoTotal;
        // Records the highest received count, and the highest size of the temp file, seen at any
        // progress report.
        op.progresso = [&](qint64 r, qint64) {
            maior = qMax(maior, r);
            maiorArquivo = qMax(maiorArquivo, QFileInfo(temp).size());
        };
        if (k.interromperApos)
            op.interromper = [&] { return relogio.elapsed() > k.interromperApos; };
        const ResultadoConsulta r = ConsultarSite(QStringLiteral("KEMST3"), false, ConfiguracaoRede::lerConfig(), op);
        EXPECT_EQ(r.texto, QString());
        EXPECT_EQ(r.interrompida, k.interrompida);
        EXPECT_TRUE(r.motivo.contains(c(k.motivo))) << r.motivo.toStdString();
        EXPECT_TRUE(r.mensagem.isEmpty());
        // the partial file is gone, and it never grew past the ceiling (what was received
        // but not yet written is bounded by the read buffer)
        EXPECT_FALSE(QFile::exists(temp));
        EXPECT_GT(maior, 0);
        if (k.limite > 0) {
            EXPECT_LE(maiorArquivo, k.limite);
            // For the 3 MiB case, up to 7 MiB may have been received while the file itself stays
            // within 3 MiB.
            EXPECT_LE(maior, k.limite + 4 * 1024 * 1024);
        }
        // Every case ends well within 20 s, including those stopped only by the time limit or the
        // interrupt.
        EXPECT_LT(relogio.elapsed(), 20000);
    }
    qputenv("KEMST_PLUGINS", QFile::encodeName(pastaBin()));
}

// ------------------------------------------------------------------ the main program's side

TEST_F(Atualizacao, IniciarAtualizadorPassaOTituloComoUmArgumento)
{
    // With no updater in the plugins folder, the call does nothing. Then a shell script named
    // pRenovo writes one bracketed line per argument to a .tmp file and renames it, so the marker
    // file appears complete at once.
    const QString pasta = home() + QStringLiteral("/bin");
    QDir().mkpath(pasta);
    qputenv("KEMST_PLUGINS", QFile::encodeName(pasta));
    QCoreApplication::setApplicationName(QStringLiteral("KEM-ST  3.0.0"));
    qunsetenv("KEMST_SEM_ATUALIZADOR");
    IniciarAtualizador(); // missing: nothing happens

    const QString marca = home() + QStringLiteral("/argumentos");
    ASSERT_TRUE(gravarArquivo(pasta + QStringLiteral("/pRenovo"),
                              "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"" + marca.toUtf8() +
                                  ".tmp\"\nmv \"" + marca.toUtf8() + ".tmp\" \"" + marca.toUtf8() + "\"\n"));
    QFile::setPermissions(pasta + QStringLiteral("/pRenovo"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    IniciarAtualizador();
    // Polls up to 100 times at 50 ms, about 5 s, because the marker appears only after the started
    // process has run.
    for (int i = 0; i < 100 && !QFile::exists(marca); ++i)
        QThread::msleep(50);
    // The arguments are the application key, the four-part program version and the title, with its
    // double space intact, passed as one argument.
    EXPECT_EQ(QString::fromUtf8(lerArquivo(marca)),
              QStringLiteral("[KEMST3]\n[%1]\n[KEM-ST  3.0.0]\n").arg(textoVersao(VersaoPrograma(), 4)));
    qputenv("KEMST_PLUGINS", QFile::encodeName(pastaBin()));
    qputenv("KEMST_SEM_ATUALIZADOR", "1");
}

// Lock files and the closing channel name carry the user id, so different users never share them.
// The runtime variables are saved here and set back before the test ends.
TEST_F(Atualizacao, TravasECanalSaoDeCadaUsuarioMesmoSemPastaDeExecucao)
{
    const QByteArray runtime = qgetenv("KEMST_RUNTIME");
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    const QString uid = identificacaoUsuario();
    ASSERT_FALSE(uid.isEmpty());
    // without a runtime folder the shared temporary folder is used: the user is in the name
    qunsetenv("KEMST_RUNTIME");
    qunsetenv("XDG_RUNTIME_DIR");
    for (const char *nome : {"RenovoMutex", "KEMST3Mutex"}) {
        const QString caminho = InstanciaUnica::caminho(QString::fromLatin1(nome));
        // The lock sits directly in the temporary folder, named name-uid.lock, for both the
        // updater lock and the program lock.
        EXPECT_EQ(QFileInfo(caminho).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        EXPECT_EQ(QFileInfo(caminho).fileName(), QString::fromLatin1(nome) + u'-' + uid + QStringLiteral(".lock"));
    }
    const QString canal = nomeCanalFechamento(QStringLiteral("KEM-ST  3.0.0"));
    // The channel name starts with "kemst-", the uid and a dash.
    EXPECT_TRUE(QFileInfo(canal).fileName().startsWith(QStringLiteral("kemst-") + uid + u'-')) << canal.toStdString();
    // with one, the same names inside it
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home() + QStringLiteral("/xdg")));
    EXPECT_EQ(InstanciaUnica::caminho(QStringLiteral("RenovoMutex")),
              home() + QStringLiteral("/xdg/RenovoMutex-") + uid + QStringLiteral(".lock"));
    qputenv("KEMST_RUNTIME", runtime);
    if (xdg.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", xdg);
#ifdef Q_OS_UNIX
    // On Unix the id is the numeric getuid value.
    EXPECT_EQ(uid, QString::number(::getuid()));
#endif
}

// FecharAplicativo connects to the local socket whose name is derived from the title. With nobody
// listening, the result is NaoAberto.
TEST_F(Atualizacao, CanalDeFechamentoPedeFecharEDepoisDa50aOlhadaSair)
{
    const QString titulo = QStringLiteral("KEM-ST  teste canal");
    EXPECT_EQ(FecharAplicativo(titulo), ResultadoFechamento::NaoAberto); // nobody listening

    // a program that closes at the first request
    {
        int fechar = 0, sair = 0;
        std::unique_ptr<ServidorFechamento> s;
        // The first server answers "FECHANDO" and destroys itself on the next event-loop turn. The
        // closer sees it gone, so the result is Fechado, the close callback runs once and quit is
        // never asked.
        s = std::make_unique<ServidorFechamento>(
            titulo,
            [&](const ResponderFechamento &responder) {
                ++fechar;
                responder("FECHANDO");
                QTimer::singleShot(0, [&] { s.reset(); });
            },
            [&] { ++sair; });
        ASSERT_TRUE(s->ouvindo());
        // only this user may connect
        const QFileInfo info(s->nome());
        // The socket file has no group or other read or write bits.
        EXPECT_FALSE(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
        EXPECT_EQ(FecharAplicativo(titulo), ResultadoFechamento::Fechado);
        EXPECT_EQ(fechar, 1);
        EXPECT_EQ(sair, 0);
        // The server was destroyed by its own callback during FecharAplicativo.
        EXPECT_FALSE(s);
    }

    // a program whose user is asked: no quit request while the question is open, then
    // the answer "keep it open" postpones
    {
        int fechar = 0, sair = 0, conexoes = 0;
        ResponderFechamento resposta;
        // The second server answers "PERGUNTA", keeps the responder, and answers "ADIADO" through
        // it 4 s later. The closer keeps looking the whole time without sending quit, and then
        // returns Adiado.
        std::unique_ptr<ServidorFechamento> s = std::make_unique<ServidorFechamento>(
            titulo,
            [&](const ResponderFechamento &responder) {
                ++fechar;
                responder("PERGUNTA");
                resposta = responder;
                // the user answers after far more than 50 looks
                QTimer::singleShot(4000, [&] { resposta("ADIADO"); });
            },
            [&] { ++sair; });
        // Counts connections through the server's QLocalServer child, to show how many looks the
        // closer made.
        QObject::connect(s->findChild<QLocalServer *>(), &QLocalServer::newConnection, [&] { ++conexoes; });
        EXPECT_EQ(FecharAplicativo(titulo), ResultadoFechamento::Adiado);
        EXPECT_EQ(fechar, 1);
        EXPECT_EQ(sair, 0);
        EXPECT_GT(conexoes, 51);
        EXPECT_TRUE(s->ouvindo());
    }

    // a program that does not close: from the 50th look on it is asked to quit
    {
        int fechar = 0, sair = 0, conexoes = 0;
        // The third server ignores the close request. Its quit callback destroys it, so the
        // closer's next look finds it gone and returns Fechado.
        std::unique_ptr<ServidorFechamento> s = std::make_unique<ServidorFechamento>(
            titulo, [&](const ResponderFechamento &) { ++fechar; },
            [&] {
                ++sair;
                QTimer::singleShot(0, [&] { s.reset(); });
            });
        QObject::connect(s->findChild<QLocalServer *>(), &QLocalServer::newConnection, [&] { ++conexoes; });
        // The close callback and the quit callback each run exactly once.
        EXPECT_EQ(FecharAplicativo(titulo), ResultadoFechamento::Fechado);
        EXPECT_EQ(fechar, 1);
        EXPECT_EQ(sair, 1);
        EXPECT_EQ(conexoes, 51); // the close request and 50 looks
    }
}
