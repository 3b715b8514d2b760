// Backup and restore of a database on a real Firebird server with no folder shared with
// this computer: the archive is made here from what the server sends over the service
// connection, and the restore sends the archive's backup back the same way.
#include "core/maintenance/apoio_manutencao.h"

#include "../storage/servidor_teste.h"

#include "maintenance/arquivo_copia.h"
#include "storage/configuracoes.h"
#include "maintenance/copia_seguranca.h"
#include "storage/firebird.h"
#include "storage/servicos_banco.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace kemst;

namespace {

class ManutencaoRemota : public teste::AmbienteTeste {
protected:
    void SetUp() override
    {
        AmbienteTeste::SetUp();
        // this computer's temporary folder (the working files, the archives) is out of
        // the server's reach, as on another machine
        ASSERT_TRUE(cliente.isValid());
        servidor.ocultarDoServidor(cliente.path());
        ASSERT_TRUE(servidor.iniciar()) << servidor.erro().toStdString();
        tmpAntes = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(cliente.path()));
        ASSERT_EQ(QDir::tempPath(), cliente.path());
        arquivoNoServidor = servidor.pasta() + QStringLiteral("/dados/KEMST.FDB");
        QDir().mkpath(servidor.pasta() + QStringLiteral("/dados"));
        ASSERT_TRUE(QFile::copy(teste::pastaBin() + QStringLiteral("/banco/KEMST.fdb"), arquivoNoServidor));
        GravarPadroes();
        ASSERT_TRUE(GravarConfig(QStringLiteral("Rede"), QStringLiteral("Conexao"), QStringLiteral("Remota")));
        ASSERT_TRUE(GravarConfig(QStringLiteral("Rede"), QStringLiteral("Servidor"),
                                 QStringLiteral("127.0.0.1/%1").arg(servidor.porta())));
        ASSERT_TRUE(GravarConfig(QStringLiteral("Rede"), QStringLiteral("Caminho"), arquivoNoServidor));
        gravarSenhaBanco(servidor.senha());
    }

    void TearDown() override
    {
        AmbienteTeste::TearDown();
        if (tmpAntes.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmpAntes);
    }

    // The names of the declarers on the server, read through a connection of their own.
    QStringList nomesNoServidor()
    {
        banco::Conexao c;
        banco::ParametrosConexao p;
        p.banco = QStringLiteral("127.0.0.1/%1:%2").arg(servidor.porta()).arg(arquivoNoServidor);
        p.senha = servidor.senha();
        c.conectar(p);
        QStringList r;
        for (const auto &l : c.consultar(QStringLiteral("SELECT NOME FROM DECLARANTE ORDER BY CPF")))
            r << l.texto(0);
        c.rollback();
        c.desconectar();
        return r;
    }
    // Files in the server's database folder besides the database.
    QStringList outrosArquivosNoServidor() const
    {
        QStringList r = QDir(servidor.pasta() + QStringLiteral("/dados")).entryList(QDir::Files | QDir::Hidden);
        r.removeAll(QStringLiteral("KEMST.FDB"));
        return r;
    }

    QTemporaryDir cliente{QDir::tempPath() + QStringLiteral("/kemst-cliente-XXXXXX")};
    teste::ServidorFirebirdTeste servidor;
    QByteArray tmpAntes;
    QString arquivoNoServidor;
    QTemporaryDir destino{cliente.path() + QStringLiteral("/destino-XXXXXX")};
};

TEST_F(ManutencaoRemota, CopiaAlteracaoERestauracaoDevolvemAsMesmasLinhas)
{
    TDMKEMST &d = dm();
    ASSERT_TRUE(servicos::alvoDe(CaminhoBanco).remoto) << CaminhoBanco.toStdString();
    teste::inserirDeclarantes(d, 300, QStringLiteral("ANTES "));
    const QStringList antes = nomesNoServidor();
    ASSERT_EQ(antes.size(), 300);

    // the copy: an archive of this system on this computer
    const QString zip = destino.filePath(QStringLiteral("copia-remota.zip"));
    ProgressoRegistrado pc;
    ASSERT_EQ(int(executarGerar(zip, d, interacao, pc)), int(ResultadoManutencao::Concluido))
        << pc.linhas.join(u'\n').toStdString();
    EXPECT_TRUE(pc.linhas.contains(QStringLiteral(" Cópia de Segurança concluída com sucesso.")))
        << pc.linhas.join(u'\n').toStdString();
    EXPECT_TRUE(comentarioValido(teste::comentarioZip(zip)));
    {
        QTemporaryDir x;
        const QStringList entradas = arquivo_copia::extrair(zip, x.path());
        ASSERT_EQ(entradas.size(), 1);
        EXPECT_EQ(QFileInfo(entradas[0]).fileName(), QStringLiteral("copia-remota.gbk"));
        EXPECT_GT(QFileInfo(entradas[0]).size(), 10000);
    }
    // nothing was written on the server's side
    EXPECT_TRUE(outrosArquivosNoServidor().isEmpty()) << outrosArquivosNoServidor().join(u' ').toStdString();

    // the change
    d.conexao().executar(QStringLiteral("DELETE FROM DECLARANTE WHERE CPF < 1100"));
    d.conexao().executar(QStringLiteral("UPDATE DECLARANTE SET NOME = 'MUDOU' WHERE CPF = 1200"));
    d.commit();
    teste::inserirDeclarantes(d, 5, QStringLiteral("DEPOIS "), 90000);
    ASSERT_NE(nomesNoServidor(), antes);

    // the restore gives back the same rows, on the server
    ProgressoRegistrado pr;
    ASSERT_EQ(int(executarRestaurar(zip, d, interacao, pr)), int(ResultadoManutencao::Concluido))
        << pr.linhas.join(u'\n').toStdString();
    EXPECT_TRUE(pr.linhas.contains(QStringLiteral(" Restaurando tabela de Declarantes"))) << pr.linhas.join(u'\n').toStdString();
    EXPECT_TRUE(pr.linhas.contains(QStringLiteral(" Cópia de Segurança restaurada com sucesso.")));
    EXPECT_EQ(CaminhoBanco, QStringLiteral("127.0.0.1/%1:%2").arg(servidor.porta()).arg(arquivoNoServidor));
    EXPECT_EQ(nomesNoServidor(), antes);
    EXPECT_EQ(teste::contarDeclarantes(d, QStringLiteral("ANTES ")), 300);
    // the new database made on the server on the way is gone
    EXPECT_TRUE(outrosArquivosNoServidor().isEmpty()) << outrosArquivosNoServidor().join(u' ').toStdString();
}

// An archive of this system whose backup breaks off: the new database on the server is
// never complete, so the server's database is not touched.
TEST_F(ManutencaoRemota, CopiaIncompletaNaoSubstituiOBancoDoServidor)
{
    TDMKEMST &d = dm();
    teste::inserirDeclarantes(d, 200, QStringLiteral("FICA "));
    const QString zip = destino.filePath(QStringLiteral("inteira.zip"));
    ProgressoRegistrado pc;
    ASSERT_EQ(int(executarGerar(zip, d, interacao, pc)), int(ResultadoManutencao::Concluido))
        << pc.linhas.join(u'\n').toStdString();
    QTemporaryDir x;
    const QStringList entradas = arquivo_copia::extrair(zip, x.path());
    ASSERT_EQ(entradas.size(), 1);
    QFile gbk(entradas[0]);
    ASSERT_TRUE(gbk.open(QIODevice::ReadWrite));
    ASSERT_TRUE(gbk.resize(gbk.size() * 2 / 3));
    gbk.close();
    const QString cortada = destino.filePath(QStringLiteral("cortada.zip"));
    arquivo_copia::criar(cortada, entradas[0], QStringLiteral("cortada.gbk"), comentarioCopia());

    teste::inserirDeclarantes(d, 3, QStringLiteral("DEPOIS "), 90000);
    const QStringList atual = nomesNoServidor();
    ProgressoRegistrado pr;
    EXPECT_EQ(int(executarRestaurar(cortada, d, interacao, pr)), int(ResultadoManutencao::Falhou))
        << pr.linhas.join(u'\n').toStdString();
    EXPECT_EQ(nomesNoServidor(), atual);
    EXPECT_TRUE(outrosArquivosNoServidor().isEmpty()) << outrosArquivosNoServidor().join(u' ').toStdString();
    // and the program goes on working on it
    EXPECT_EQ(teste::contarDeclarantes(d, QStringLiteral("DEPOIS ")), 3);
}

} // namespace
