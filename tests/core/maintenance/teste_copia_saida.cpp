// The copy made when the program closes: when it runs, what it is called, which old
// copies go.
#include "core/maintenance/apoio_manutencao.h"
#include "storage/configuracoes.h"
#include "maintenance/copia_seguranca.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

using namespace kemst;
using namespace kemst::teste;

namespace {

// Fixture for the copy on exit: each test gets the test database and an empty "preventiva" folder
// under the test's home, where old copies are placed by hand.
class CopiaSaida : public AmbienteTeste {
protected:
    void SetUp() override
    {
        AmbienteTeste::SetUp();
        usarBanco();
        dm();
        pasta = home() + QStringLiteral("/preventiva");
        QDir().mkpath(pasta);
    }
    // n files of the folder, the k-th one k hours old (the first is the newest)
    void criarArquivos(const QStringList &nomes)
    {
        // One instant for all files, so their ages differ by whole hours: nomes[0] is 1 hour old,
        // nomes[2] is 3 hours old, and the first name is always the newest.
        const QDateTime agora = QDateTime::currentDateTime();
        for (int k = 0; k < nomes.size(); ++k) {
            QFile f(pasta + u'/' + nomes[k]);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("x");
            // Flushed before the time is set, so the buffered byte is not written later on close
            // and does not move the modification time back to now.
            f.flush();
            ASSERT_TRUE(f.setFileTime(agora.addSecs(-3600 * (k + 1)), QFileDevice::FileModificationTime));
        }
    }
    // Only files, sorted by name, so a result can be compared with a fixed list whatever order the
    // disk gives.
    QStringList conteudo() const { return QDir(pasta).entryList(QDir::Files, QDir::Name); }

    QString pasta;
};

// c0.zip to c(n-1).zip. Through criarArquivos the higher number is the older file, e.g.
// numerados(3) makes c2 the oldest at 3 hours.
QStringList numerados(int n)
{
    QStringList l;
    for (int k = 0; k < n; ++k)
        l << QStringLiteral("c%1.zip").arg(k);
    return l;
}

} // namespace

TEST_F(CopiaSaida, RemocaoDasCopiasAntigas)
{
    // Each case keeps Q-1 zips. Eight files with Q=5 keep c0..c3 and remove c4..c7. In the mixed
    // case OUTRO.ZIP is 3 hours old, so with Q=2 it goes although its extension is upper case.
    const struct {
        int quantidade;
        QStringList arquivos;
        QStringList restam;
    } casos[] = {
        // at Q the oldest goes, so that the new copy makes Q again
        {5, numerados(5), {QStringLiteral("c0.zip"), QStringLiteral("c1.zip"), QStringLiteral("c2.zip"), QStringLiteral("c3.zip")}},
        // eight files: the four oldest go
        {5, numerados(8), {QStringLiteral("c0.zip"), QStringLiteral("c1.zip"), QStringLiteral("c2.zip"), QStringLiteral("c3.zip")}},
        {5, numerados(3), numerados(3)},
        {1, numerados(3), {}},
        // another program's zip counts and goes when it is the oldest; other files stay
        {2, {QStringLiteral("c0.zip"), QStringLiteral("notas.txt"), QStringLiteral("OUTRO.ZIP")},
         {QStringLiteral("c0.zip"), QStringLiteral("notas.txt")}},
        // a hand-edited value below 1 counts as 1
        {0, numerados(2), {}},
    };
    // The folder is emptied before each case so files of one case never count in the next.
    for (const auto &c : casos) {
        for (const QString &f : QDir(pasta).entryList(QDir::Files))
            QFile::remove(pasta + u'/' + f);
        criarArquivos(c.arquivos);
        removerCopiasAntigas(pasta, c.quantidade);
        EXPECT_EQ(conteudo(), c.restam) << c.quantidade << " " << c.arquivos.join(u',').toStdString();
    }
}

TEST_F(CopiaSaida, QuantidadeInvalidaContaComoUm)
{
    const struct {
        const char16_t *valor;
        int q;
    } casos[] = {{u"5", 5}, {u"99", 99}, {u"0", 1}, {u"-3", 1}, {u"abc", 1}, {u"", 1}, {u" 7 ", 7}};
    for (const auto &c : casos) {
        CriarConfig(QStringLiteral("Backup"), QStringLiteral("Quantidade"), QString::fromUtf16(c.valor));
        EXPECT_EQ(quantidadeCopiasSaida(), c.q) << QString::fromUtf16(c.valor).toStdString();
    }
}

TEST_F(CopiaSaida, CopiaComNomeERotacao)
{
    CriarConfig(QStringLiteral("Backup"), QStringLiteral("CaminhoCP"), pasta);
    CriarConfig(QStringLiteral("Backup"), QStringLiteral("Quantidade"), QStringLiteral("2"));
    // Three old copies with Q=2: c1 and c2 must go so that the new copy and c0 make two.
    criarArquivos(numerados(3));
    EXPECT_EQ(pastaCopiasSaida(), pasta + u'/');

    // The 42 ms appear as four digits, 0042, after day-month-year and hours-minutes-seconds joined
    // by hyphens.
    const QDateTime quando(QDate(2017, 3, 5), QTime(14, 7, 9, 42));
    const QString esperado = nomeCopiaSaida(pasta, quando);
    EXPECT_EQ(QFileInfo(esperado).fileName(), QStringLiteral("bkKEMST_05-03-2017_14-07-09-0042.zip"));

    ProgressoRegistrado janela, dialogo;
    EXPECT_EQ(CopiaDeSaida(dm(), interacao, janela, &dialogo, quando), ResultadoManutencao::Concluido)
        << dialogo.linhas.join(u'\n').toStdString();
    EXPECT_TRUE(interacao.registros.empty());
    EXPECT_EQ(conteudo(), (QStringList{QStringLiteral("bkKEMST_05-03-2017_14-07-09-0042.zip"), QStringLiteral("c0.zip")}));
    EXPECT_TRUE(comentarioValido(comentarioZip(esperado)));
    EXPECT_EQ(janela.ultimoTotal, 50);
    EXPECT_GT(janela.ultimoPasso, 18);
    EXPECT_EQ(dialogo.linhas.last(), QStringLiteral(" Cópia de Segurança concluída com sucesso."));
    EXPECT_FALSE(dm().conectado());
    // the next statement reconnects
    EXPECT_GE(contarDeclarantes(dm()), 0);
}

TEST_F(CopiaSaida, DesligadaOuRemotaNaoCopia)
{
    CriarConfig(QStringLiteral("Backup"), QStringLiteral("CaminhoCP"), pasta);
    ProgressoRegistrado janela;
    // The settings build on each other: the copy is cancelled while Ativo is Nao, then while the
    // connection is Remota, and made only once both allow it.
    CriarConfig(QStringLiteral("Backup"), QStringLiteral("Ativo"), QStringLiteral("Nao"));
    EXPECT_EQ(CopiaDeSaida(dm(), interacao, janela), ResultadoManutencao::Cancelado);
    CriarConfig(QStringLiteral("Backup"), QStringLiteral("Ativo"), QStringLiteral("Sim"));
    CriarConfig(QStringLiteral("Rede"), QStringLiteral("Conexao"), QStringLiteral("Remota"));
    EXPECT_EQ(CopiaDeSaida(dm(), interacao, janela), ResultadoManutencao::Cancelado);
    // Neither cancelled call left a file in the folder.
    EXPECT_TRUE(conteudo().isEmpty());
    CriarConfig(QStringLiteral("Rede"), QStringLiteral("Conexao"), QStringLiteral("Local"));
    EXPECT_EQ(CopiaDeSaida(dm(), interacao, janela), ResultadoManutencao::Concluido);
    EXPECT_EQ(conteudo().size(), 1);
}

TEST_F(CopiaSaida, BancoEmUsoMostraAMensagemDeFechamento)
{
    // the database file is gone: the check cannot run
    CriarConfig(QStringLiteral("Backup"), QStringLiteral("CaminhoCP"), pasta);
    // Disconnected first, so the file is renamed while no connection of this process holds it.
    dm().desconectar();
    ASSERT_TRUE(QFile::rename(home() + QStringLiteral("/Dados/KEMST.fdb"), home() + QStringLiteral("/Dados/outro.fdb")));
    ProgressoRegistrado janela;
    EXPECT_EQ(CopiaDeSaida(dm(), interacao, janela), ResultadoManutencao::Falhou);
    // Exactly one message: the failure is reported once, and no copy is written.
    ASSERT_EQ(interacao.registros.size(), 1u);
    EXPECT_TRUE(interacao.registros[0].texto.startsWith(QStringLiteral("Não foi possível fechar o banco de dados.\r")));
    EXPECT_TRUE(conteudo().isEmpty());
}

TEST_F(CopiaSaida, PastaDeUnidadeDoWindowsContaComoAusente)
{
    // a drive path in a folder setting names nothing on this system: read as absent,
    // never written back, never turned into a file name in the working folder
    struct Caso {
        QString gravado;
        bool deOutroSistema;
    };
    // "/srv/C:x/" holds a colon but not a drive letter at its start, so it stays a path of this
    // system.
    for (const Caso &c : {Caso{QStringLiteral("C:\\"), true}, Caso{QStringLiteral("c:/Copias"), true},
                          Caso{QStringLiteral("D:"), true}, Caso{QStringLiteral("C:\\KEMST\\Backup\\"), true},
                          Caso{home() + QStringLiteral("/copias/"), false}, Caso{QStringLiteral("/srv/C:x/"), false}}) {
        SCOPED_TRACE(c.gravado.toStdString());
        EXPECT_EQ(caminhoDeOutroSistema(c.gravado), c.deOutroSistema);
        // Both folder settings get the same value, so the default copy name and the exit folder
        // are each checked against the path under test.
        CriarConfig(QStringLiteral("Backup"), QStringLiteral("CaminhoCS"), c.gravado);
        CriarConfig(QStringLiteral("Backup"), QStringLiteral("CaminhoCP"), c.gravado);
        const QString copia = nomeCopiaPadrao(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
        const QString saida = pastaCopiasSaida();
        if (c.deOutroSistema) {
            // A drive path falls back differently: the default copy goes to the user's home
            // folder, the copy on exit to home()/Backup/.
            EXPECT_EQ(QFileInfo(copia).absolutePath(), QDir::homePath());
            EXPECT_EQ(saida, home() + QStringLiteral("/Backup/"));
            EXPECT_EQ(pastaParaGravar(c.gravado), QDir::homePath());
        } else {
            EXPECT_EQ(QFileInfo(copia).absolutePath() + u'/', c.gravado);
            EXPECT_EQ(saida, c.gravado);
            EXPECT_EQ(pastaParaGravar(c.gravado), c.gravado);
        }
        // Whatever the folder, the default copy name begins with bkKEMSTDB.
        EXPECT_TRUE(QFileInfo(copia).fileName().startsWith(QStringLiteral("bkKEMSTDB"))) << copia.toStdString();
    }
}
