#include "ambiente_teste.h"
#include "configuracoes.h"
#include "servidor_teste.h"

#include <QFile>

using namespace kemst;

class ModoRemoto : public teste::AmbienteTeste {};

TEST_F(ModoRemoto, ConectaAUmServidorRealPorTcp)
{
    teste::ServidorFirebirdTeste servidor;
    ASSERT_TRUE(servidor.iniciar()) << servidor.erro().toStdString();
    const QString banco = servidor.pasta() + QStringLiteral("/REMOTO.FDB");
    ASSERT_TRUE(QFile::copy(teste::pastaBin() + QStringLiteral("/banco/KEMST.fdb"), banco));

    GravarPadroes();
    ASSERT_TRUE(GravarConfig(QStringLiteral("Rede"), QStringLiteral("Conexao"), QStringLiteral("Remota")));
    ASSERT_TRUE(GravarConfig(QStringLiteral("Rede"), QStringLiteral("Servidor"), QStringLiteral("127.0.0.1/%1").arg(servidor.porta())));
    ASSERT_TRUE(GravarConfig(QStringLiteral("Rede"), QStringLiteral("Caminho"), banco));
    gravarSenhaBanco(servidor.senha());

    TDMKEMST &d = dm();
    EXPECT_EQ(CaminhoBanco, QStringLiteral("127.0.0.1/%1:%2").arg(servidor.porta()).arg(banco));
    // no local database is put in place in remote mode
    EXPECT_FALSE(QFile::exists(home() + QStringLiteral("/Dados/KEMST.fdb")));
    ASSERT_NO_THROW(d.conectar());
    EXPECT_EQ(d.estados().size(), 28);
    Declarante dc;
    dc.cpf = 11144477735;
    dc.nome = QStringLiteral("José Conceição");
    dc.dddFone = 51;
    d.declInsert(dc);
    d.commit();
    d.testarConexao(CaminhoBanco);
    fecharDm();
    EXPECT_EQ(dm().declSelect(11144477735)->nome, QStringLiteral("José Conceição"));
    fecharDm();

    // a wrong password is refused by the server
    gravarSenhaBanco(QStringLiteral("errada"));
    EXPECT_THROW(dm().conectar(), banco::ErroBanco);
    fecharDm();
    servidor.parar();

    // an unreachable server gives Firebird's network message, which start-up recognises
    gravarSenhaBanco(servidor.senha());
    try {
        dm().conectar();
        FAIL() << "connected to a stopped server";
    } catch (const banco::ErroBanco &e) {
        EXPECT_TRUE(e.texto().startsWith(QStringLiteral("Unable to complete network request"))) << e.texto().toStdString();
    }
}
