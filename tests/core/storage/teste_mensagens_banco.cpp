// Connection failures said in Portuguese: the engine's errors (first code and text, as
// Firebird 3 gives them) classified, and the message naming server and database with the
// engine's text as detail; then the same four failures produced by a real server.
#include "apoio/ambiente_teste.h"
#include "storage/configuracoes.h"
#include "storage/mensagens_banco.h"
#include "core/storage/servidor_teste.h"

#include <QFile>

using namespace kemst;

namespace {

// One classification case: the engine's first error code, its text, and the expected class.
struct Caso {
    int codigo;
    const char *texto;
    FalhaDeConexao falha;
};

// Several codes occur more than once with different texts and different expected classes. Code
// 335544721 expects ServidorInacessivel with one text and ConexaoPerdida with another, and
// 335544344 expects BancoInexistente or Outra, so classification must look at the text and not
// only at the code.
const Caso Casos[] = {
    {335544472, "Your user name and password are not defined. Ask your database administrator to set up a Firebird login.",
     FalhaDeConexao::SenhaRecusada},
    {335544721, "Unable to complete network request to host \"127.0.0.1\".\n-Failed to establish a connection.",
     FalhaDeConexao::ServidorInacessivel},
    {335544722, "Failed to establish a connection.", FalhaDeConexao::ServidorInacessivel},
    {335544704, "Unable to complete network request to host \"srv01\".\n-Failed to locate host machine.",
     FalhaDeConexao::ServidorInacessivel},
    {335544344,
     "I/O error during \"open\" operation for file \"/srv/X.FDB\"\n-Error while trying to open file\n-No such file or directory",
     FalhaDeConexao::BancoInexistente},
    {335544734, "Error while trying to open file", FalhaDeConexao::BancoInexistente},
    {335544727, "Error writing data to the connection.\n-send_packet/send", FalhaDeConexao::ConexaoPerdida},
    {335544726, "Error reading data from the connection.", FalhaDeConexao::ConexaoPerdida},
    // the network's general code with the text of a broken connection
    {335544721, "Unable to complete network request to host \"srv01\".\n-Error writing data to the connection.",
     FalhaDeConexao::ConexaoPerdida},
    {335544648, "connection lost to database", FalhaDeConexao::ConexaoPerdida},
    {335544856, "connection shutdown", FalhaDeConexao::ConexaoPerdida},
    {335544741, "Connection lost to database", FalhaDeConexao::ConexaoPerdida},
    // errors without a code (raised by this program) are known by their text
    {0, "Unable to complete network request to host \"x\".", FalhaDeConexao::ServidorInacessivel},
    // other errors stay the engine's
    {335544344, "I/O error during \"write\" operation for file \"/srv/X.FDB\"\n-Error while trying to write to file",
     FalhaDeConexao::Outra},
    {335544665, "violation of PRIMARY or UNIQUE KEY constraint \"PK_DECLARANTE\" on table \"DECLARANTE\"", FalhaDeConexao::Outra},
    {335544336, "deadlock\n-update conflicts with concurrent update", FalhaDeConexao::Outra},
    {335544466, "violation of FOREIGN KEY constraint \"FK_KEMST_1\" on table \"KEMST\"", FalhaDeConexao::Outra},
};

} // namespace

// The enums are compared as int so that a mismatch prints as a number. The case text is attached
// to each failure.
TEST(MensagensBanco, ErrosDoMotorSaoClassificados)
{
    for (const Caso &c : Casos)
        EXPECT_EQ(int(classificarFalha(c.codigo, QString::fromUtf8(c.texto))), int(c.falha)) << c.texto;
}

TEST(MensagensBanco, MensagemNomeiaServidorEBancoComODetalhe)
{
    // A remote location written as server/port:path. The expected messages split it into
    // "srv01/3051" and "/srv/kemst/KEMST.FDB".
    const QString remoto = QStringLiteral("srv01/3051:/srv/kemst/KEMST.FDB");
    // The expected start of the message for each of the four connection failures. The detail
    // suffix is checked separately.
    const struct {
        FalhaDeConexao falha;
        const char16_t *inicio;
    } esperado[] = {
        {FalhaDeConexao::SenhaRecusada, u"O servidor \"srv01/3051\" recusou a senha do Banco de Dados \"/srv/kemst/KEMST.FDB\"."},
        {FalhaDeConexao::ServidorInacessivel,
         u"Não foi possível conectar ao servidor \"srv01/3051\" para abrir o Banco de Dados \"/srv/kemst/KEMST.FDB\"."},
        {FalhaDeConexao::BancoInexistente,
         u"O Banco de Dados \"/srv/kemst/KEMST.FDB\" não foi encontrado no servidor \"srv01/3051\" ou não pôde ser aberto."},
        {FalhaDeConexao::ConexaoPerdida,
         u"A conexão com o servidor \"srv01/3051\" (Banco de Dados \"/srv/kemst/KEMST.FDB\") foi perdida."},
    };
    for (const auto &e : esperado) {
        const QString m = mensagemFalhaConexao(e.falha, remoto, QStringLiteral("texto do motor"));
        EXPECT_TRUE(m.startsWith(QString::fromUtf16(e.inicio))) << m.toStdString();
        // Every message ends with two carriage returns, then "Detalhe: " and the engine's text
        // passed in.
        EXPECT_TRUE(m.endsWith(QStringLiteral("\r\rDetalhe: texto do motor"))) << m.toStdString();
    }
    // Outra produces no connection message at all. This is what lets textoErroBanco fall back to
    // the engine's text.
    EXPECT_TRUE(mensagemFalhaConexao(FalhaDeConexao::Outra, remoto, QStringLiteral("x")).isEmpty());
    // a Windows path on the server and a local file
    EXPECT_EQ(localDoBanco(QStringLiteral("srv01:C:\\Dados\\X.FDB")).servidor, QStringLiteral("srv01"));
    // With "srv01:C:\Dados\X.FDB" the split is at the first colon, so the drive letter stays in
    // the path.
    EXPECT_EQ(localDoBanco(QStringLiteral("srv01:C:\\Dados\\X.FDB")).banco, QStringLiteral("C:\\Dados\\X.FDB"));
    EXPECT_TRUE(localDoBanco(QStringLiteral("/home/u/Dados/KEMST.fdb")).servidor.isEmpty());
    // A drive letter alone is not taken for a server, so a Windows local path has an empty server.
    EXPECT_TRUE(localDoBanco(QStringLiteral("C:\\Dados\\KEMST.fdb")).servidor.isEmpty());
    // With no server, the BancoInexistente message speaks of this computer instead of naming a
    // server.
    EXPECT_TRUE(mensagemFalhaConexao(FalhaDeConexao::BancoInexistente, QStringLiteral("/d/KEMST.fdb"), QStringLiteral("x"))
                    .startsWith(QStringLiteral("O Banco de Dados \"/d/KEMST.fdb\" não foi encontrado neste computador")));
    // any other error reads as the engine's text
    const banco::ErroBanco pk(QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint"), {}, 335544665);
    EXPECT_EQ(textoErroBanco(pk, remoto), pk.texto());
}

// Uses the plain test environment; each test starts its own server.
class MensagensBancoServidor : public teste::AmbienteTeste {};

// The four failures as a real server gives them.
TEST_F(MensagensBancoServidor, FalhasReaisDeUmServidor)
{
    teste::ServidorFirebirdTeste servidor;
    ASSERT_TRUE(servidor.iniciar()) << servidor.erro().toStdString();
    const QString arquivo = servidor.pasta() + QStringLiteral("/REMOTO.FDB");
    // The server works on a copy of the delivered database placed in its own folder.
    ASSERT_TRUE(QFile::copy(teste::pastaBin() + QStringLiteral("/banco/KEMST.fdb"), arquivo));
    const QString endereco = QStringLiteral("127.0.0.1/%1").arg(servidor.porta());
    // Tries one connection and returns the failure class with the text the user would read. If the
    // connection succeeds, it returns Outra with "conectou", so the expectations below fail
    // showing that.
    auto falhaAoConectar = [&](const QString &caminho, const QString &senha) {
        banco::Conexao c;
        banco::ParametrosConexao p;
        p.banco = caminho;
        p.senha = senha;
        try {
            c.conectar(p);
        } catch (const banco::ErroBanco &e) {
            return std::make_pair(classificarFalha(e.codigo(), e.texto()), textoErroBanco(e, caminho));
        }
        return std::make_pair(FalhaDeConexao::Outra, QStringLiteral("conectou"));
    };

    // The right file with a wrong password.
    auto r = falhaAoConectar(endereco + u':' + arquivo, QStringLiteral("errada"));
    EXPECT_EQ(int(r.first), int(FalhaDeConexao::SenhaRecusada)) << r.second.toStdString();
    EXPECT_TRUE(r.second.contains(endereco) && r.second.contains(arquivo)) << r.second.toStdString();

    // The right password with a file that does not exist in the server's folder.
    r = falhaAoConectar(endereco + u':' + servidor.pasta() + QStringLiteral("/NAO_EXISTE.FDB"), servidor.senha());
    EXPECT_EQ(int(r.first), int(FalhaDeConexao::BancoInexistente)) << r.second.toStdString();
    EXPECT_TRUE(r.second.contains(QStringLiteral("NAO_EXISTE.FDB"))) << r.second.toStdString();
    // The detail carries the engine's I/O error text.
    EXPECT_TRUE(r.second.contains(QStringLiteral("Detalhe: I/O error"))) << r.second.toStdString();

    // a connection in use when the server goes away
    banco::Conexao viva;
    banco::ParametrosConexao p;
    p.banco = endereco + u':' + arquivo;
    p.senha = servidor.senha();
    // A connection that has actually been used and committed before the server is stopped.
    viva.conectar(p);
    viva.consultar(QStringLiteral("SELECT COUNT(*) FROM ESTADOS"));
    viva.commit();
    servidor.parar();
    try {
        // Must fail, because the server is gone.
        viva.consultar(QStringLiteral("SELECT COUNT(*) FROM ESTADOS"));
        ADD_FAILURE() << "the statement ran with the server stopped";
    } catch (const banco::ErroBanco &e) {
        EXPECT_EQ(int(classificarFalha(e.codigo(), e.texto())), int(FalhaDeConexao::ConexaoPerdida))
            << e.codigo() << " " << e.texto().toStdString();
        // The message names the address the connection used.
        EXPECT_TRUE(textoErroBanco(e, p.banco).startsWith(QStringLiteral("A conexão com o servidor \"") + endereco));
    }
    try {
        // Disconnecting a dead connection may throw; the error is ignored so the last check still
        // runs.
        viva.desconectar();
    } catch (const banco::ErroBanco &) {
    }

    // nobody listening on that port any more
    r = falhaAoConectar(p.banco, servidor.senha());
    // Once the server has stopped, nothing answers on that port, so connecting is classified as
    // ServidorInacessivel rather than ConexaoPerdida.
    EXPECT_EQ(int(r.first), int(FalhaDeConexao::ServidorInacessivel)) << r.second.toStdString();
    EXPECT_TRUE(r.second.startsWith(QStringLiteral("Não foi possível conectar ao servidor \"") + endereco))
        << r.second.toStdString();
}
