/*
 * Tests the byte cipher used for stored values and the settings layer built on it. EncodeString
 * adds to each byte the key byte at its position, cycling through the key and wrapping modulo 256.
 * An empty key leaves data unchanged, and decoding reverses it for lengths 0 to 40. The settings
 * tests cover first-start defaults written once, refused writes into missing sections and their
 * messages, and the database password stored enciphered. They also cover the database path for
 * each connection mode, and the first start that copies the shipped database and connects.
 */
#include "apoio/ambiente_teste.h"
#include "storage/cifra.h"
#include "storage/configuracoes.h"

#include <QDir>
#include <QFile>
#include <QSettings>

using namespace kemst;

TEST(Cifra, IdaEVolta)
{
    const QByteArray chave = "K3M5T2Q8X4R7";
    for (int n = 0; n <= 40; ++n) {
        QByteArray t;
        for (int k = 0; k < n; ++k)
            t.append(char((k * 37 + 11) & 0xFF));
        const QByteArray c = EncodeString(chave, t);
        // The cipher never changes the length.
        EXPECT_EQ(c.size(), t.size());
        EXPECT_EQ(DecodeString(chave, c), t) << n;
    }
}

TEST(Cifra, PosicaoDaChaveEVoltaDoByte)
{
    const QByteArray chave = "ABCDEFGHIJKL";
    // A single byte is shifted by the first key character: 0x01 + 'A'.
    EXPECT_EQ(EncodeString(chave, QByteArray("\x01")), QByteArray(1, char(0x01 + 'A')));
    const QByteArray treze(13, '\x00');
    const QByteArray c = EncodeString(chave, treze);
    EXPECT_EQ(c[12], 'A'); // the thirteenth byte is shifted by the first key character again
    // The twelfth byte is shifted by the last key character, so positions follow the key one to
    // one before it repeats.
    EXPECT_EQ(c[11], 'L');
    // 0xF0 plus a space (0x20) is 0x110, which wraps to 0x10.
    EXPECT_EQ(EncodeString(QByteArray(" "), QByteArray("\xF0")), QByteArray("\x10"));
    // Empty key: plain text comes back as is; empty input gives empty output.
    EXPECT_EQ(EncodeString(QByteArray(), QByteArray("abc")), QByteArray("abc"));
    EXPECT_EQ(EncodeString(chave, QByteArray()), QByteArray());
}

TEST(Cifra, ValorGuardadoComoTextoSemPerda)
{
    // a plain byte equal to 256 - key byte enciphers to a zero byte
    const QString chave = QStringLiteral("K3M5T2Q8X4R7");
    // The first character is chosen so that, added to the first key character, it gives 256, which
    // wraps to zero.
    const QString senha = QString(QChar(256 - 'K')) + QStringLiteral("senha");
    const QString guardado = EncodeStringConfig(chave, senha);
    // The zero byte appears as the text "00" in the stored value instead of cutting the string
    // short.
    EXPECT_TRUE(guardado.startsWith(QStringLiteral("00")));
    EXPECT_EQ(DecodeStringConfig(chave, guardado), senha);
}

// No database is opened; AmbienteTeste only gives each test its own home and settings.
class Configuracoes : public teste::AmbienteTeste {};

TEST_F(Configuracoes, PadroesDaPrimeiraPartidaUmaVezSo)
{
    // Before any defaults, a missing key returns the fallback it was given.
    EXPECT_EQ(LerConfig(QStringLiteral("Sistema"), QStringLiteral("Caminho"), QStringLiteral("notfound")), QStringLiteral("notfound"));
    GravarPadroes();
    EXPECT_EQ(LerConfigVazio(QStringLiteral("Rede"), QStringLiteral("Conexao")), QStringLiteral("Local"));
    EXPECT_EQ(LerConfigVazio(QStringLiteral("Backup"), QStringLiteral("Quantidade")), QStringLiteral("5"));
    EXPECT_EQ(LerConfigVazio(QStringLiteral("Proxy"), QStringLiteral("Autenticacao")), QStringLiteral("0"));
    EXPECT_EQ(LerConfigVazio(QStringLiteral("Atualiza"), QStringLiteral("Atualizou")), QStringLiteral("-1"));
    // The system path keeps a trailing slash; the CP backup path ends in /Backup/.
    EXPECT_EQ(LerConfigVazio(QStringLiteral("Sistema"), QStringLiteral("Caminho")), home() + u'/');
    EXPECT_EQ(LerConfigVazio(QStringLiteral("Backup"), QStringLiteral("CaminhoCP")), home() + QStringLiteral("/Backup/"));
    // folders a user can write into, not the root
    EXPECT_EQ(LerConfigVazio(QStringLiteral("Backup"), QStringLiteral("CaminhoCS")), QDir::homePath());
    EXPECT_EQ(LerConfigVazio(QStringLiteral("Arquivos"), QStringLiteral("CaminhoRA")), QDir::homePath());
    // the user changes a value; a second start writes no defaults
    ASSERT_TRUE(GravarConfig(QStringLiteral("Backup"), QStringLiteral("Quantidade"), QStringLiteral("9")));
    GravarPadroes();
    EXPECT_EQ(LerConfigVazio(QStringLiteral("Backup"), QStringLiteral("Quantidade")), QStringLiteral("9"));
    // No message was shown during any of this.
    EXPECT_TRUE(interacao.registros.empty());
}

TEST_F(Configuracoes, GravarEmSecaoInexistenteAvisaENaoCria)
{
    // Writing into a section that does not exist is refused, shows one message and returns false.
    EXPECT_FALSE(GravarConfig(QStringLiteral("Nova"), QStringLiteral("X"), QStringLiteral("1")));
    ASSERT_EQ(interacao.registros.size(), 1u);
    EXPECT_EQ(interacao.registros[0].texto,
              QStringLiteral("Não foi possível atuailzar o Registro.\rPode ser necessário reinstalar o programa KEMST"));
    // The refused write created nothing, so reading falls back to the given default.
    EXPECT_FALSE(ExisteSecao(QStringLiteral("Nova")));
    EXPECT_EQ(LerConfig(QStringLiteral("Nova"), QStringLiteral("X"), QStringLiteral("padrao")), QStringLiteral("padrao"));
    // CriarConfig is the call that creates a section; after it, GravarConfig works on it.
    EXPECT_TRUE(CriarConfig(QStringLiteral("Nova"), QStringLiteral("X"), QStringLiteral("1")));
    EXPECT_EQ(LerConfigVazio(QStringLiteral("Nova"), QStringLiteral("X")), QStringLiteral("1"));
    EXPECT_TRUE(GravarConfig(QStringLiteral("Nova"), QStringLiteral("X"), QStringLiteral("2")));
    EXPECT_EQ(LerConfigVazio(QStringLiteral("Nova"), QStringLiteral("X")), QStringLiteral("2"));
}

TEST_F(Configuracoes, FalhaDeGravacaoMostraAMensagemDeCriar)
{
    // the settings folder cannot be created: a plain file stands where it would be
    QFile bloqueio(home() + QStringLiteral("/bloqueio"));
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    // Points the user settings under a plain file, so the folder for them cannot be made and
    // saving fails.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home() + QStringLiteral("/bloqueio/config"));
    // A failing CriarConfig shows a different text from a refused GravarConfig.
    EXPECT_FALSE(CriarConfig(QStringLiteral("Rede"), QStringLiteral("Conexao"), QStringLiteral("Local")));
    ASSERT_EQ(interacao.registros.size(), 1u);
    EXPECT_EQ(interacao.registros[0].texto,
              QStringLiteral("Não foi possível alterar o Registro.\rPode ser necessário reinstalar o programa KEMST"));
}

TEST_F(Configuracoes, SenhaDoBancoEhUmaConfiguracaoCifrada)
{
    // With no stored value, a built-in default is returned.
    EXPECT_EQ(senhaBanco(), QStringLiteral("plumvault"));
    // The key is created first, since writes into a missing section are refused.
    CriarConfig(QStringLiteral("Banco"), QStringLiteral("Senha"), QString());
    gravarSenhaBanco(QStringLiteral("outra"));
    const QString guardado = LerConfigVazio(QStringLiteral("Banco"), QStringLiteral("Senha"));
    // The stored text is the enciphered form, while senhaBanco deciphers it on reading.
    EXPECT_NE(guardado, QStringLiteral("outra"));
    EXPECT_EQ(senhaBanco(), QStringLiteral("outra"));
}

TEST_F(Configuracoes, CaminhoBancoPorModo)
{
    CriarConfig(QStringLiteral("Rede"), QStringLiteral("Servidor"), QStringLiteral("srv01"));
    CriarConfig(QStringLiteral("Rede"), QStringLiteral("Caminho"), QStringLiteral("C:\\Dados\\X.FDB"));
    // Remote mode joins server and path with a colon.
    EXPECT_EQ(calcularCaminhoBanco(QStringLiteral("Remota")), QStringLiteral("srv01:C:\\Dados\\X.FDB"));
    EXPECT_EQ(calcularCaminhoBanco(QStringLiteral("Local")), home() + QStringLiteral("/Dados/KEMST.fdb"));
    EXPECT_EQ(calcularCaminhoBanco(QStringLiteral("Terminal")), home() + QStringLiteral("/Dados/KEMST.fdb"));
    // "notfound", the fallback returned when no mode is stored, picks the local path like Local
    // and Terminal.
    EXPECT_EQ(calcularCaminhoBanco(QStringLiteral("notfound")), home() + QStringLiteral("/Dados/KEMST.fdb"));
    // Any other mode gives no path at all.
    EXPECT_EQ(calcularCaminhoBanco(QStringLiteral("Outro")), QString());
    // Opens the same store the settings code uses, to remove a key behind its back.
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("KEMST3"));
    s.remove(QStringLiteral("Rede/Servidor"));
    s.sync();
    // A missing server reads as the fallback text "notfound" and still lands in the path.
    EXPECT_EQ(calcularCaminhoBanco(QStringLiteral("Remota")), QStringLiteral("notfound:C:\\Dados\\X.FDB"));
}

TEST_F(Configuracoes, PrimeiraPartidaCopiaOBancoEntregueEConecta)
{
    EXPECT_FALSE(QFile::exists(home() + QStringLiteral("/Dados/KEMST.fdb")));
    // The first dm() copies the shipped database into home/Dados, records the path in CaminhoBanco
    // and connects.
    TDMKEMST &d = dm();
    EXPECT_TRUE(QFile::exists(home() + QStringLiteral("/Dados/KEMST.fdb")));
    EXPECT_EQ(CaminhoBanco, home() + QStringLiteral("/Dados/KEMST.fdb"));
    // The copied database carries 28 states.
    EXPECT_EQ(d.estados().size(), 28);
    // That first start also wrote the defaults.
    EXPECT_EQ(LerConfigVazio(QStringLiteral("Rede"), QStringLiteral("Conexao")), QStringLiteral("Local"));
}

TEST_F(Configuracoes, ModoDesconhecidoFalhaNaPrimeiraConexao)
{
    GravarPadroes();
    // An unknown mode, so no database path can be computed.
    GravarConfig(QStringLiteral("Rede"), QStringLiteral("Conexao"), QStringLiteral("Qualquer"));
    TDMKEMST &d = dmSemCarga();
    EXPECT_EQ(CaminhoBanco, QString());
    // With an empty path, connecting throws.
    EXPECT_THROW(d.conectar(), banco::ErroBanco);
}
