// Faults injected into backup, restore, repair and the copy on exit: a process killed at
// a chosen step, a write that fails as on a full disk, a destination that is the database
// itself, two processes started from different environments. Whatever happens, nothing
// the user had is lost and what happened is said plainly.
#include "storage/abertura_banco.h"
#include "core/maintenance/apoio_manutencao.h"
#include "maintenance/arquivo_copia.h"
#include "platform/arquivos_seguros.h"
#include "storage/configuracoes.h"
#include "maintenance/copia_seguranca.h"
#include "storage/pasta_travas.h"
#include "storage/pastas.h"
#include "storage/protecao_manutencao.h"
#include "storage/servicos_banco.h"
#include "storage/uso_banco.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <ostream>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kemst;
using namespace kemst::teste;

namespace {

class Falhas : public AmbienteTeste {
protected:
    void SetUp() override
    {
        AmbienteTeste::SetUp();
        usarBanco();
        dm();
        destinos = home() + QStringLiteral("/copias");
        QDir().mkpath(destinos);
    }
    void TearDown() override
    {
        ganchoPassoManutencao() = {};
        AmbienteTeste::TearDown();
    }
    QString banco() const { return home() + QStringLiteral("/Dados/KEMST.fdb"); }
    QStringList restosNaPastaDoBanco() const
    {
        QStringList r = QDir(home() + QStringLiteral("/Dados")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        r.removeAll(QStringLiteral("KEMST.fdb"));
        return r;
    }
    // The environment of a child process on this test's data folder.
    QProcessEnvironment ambienteFilho() const
    {
        QProcessEnvironment e;
        e.insert(QStringLiteral("FIREBIRD"), qEnvironmentVariable("FIREBIRD"));
        e.insert(QStringLiteral("FIREBIRD_LOCK"), qEnvironmentVariable("FIREBIRD_LOCK"));
        e.insert(QStringLiteral("KEMST_HOME"), home());
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/config"));
        // the working folders of a killed child stay in the test's own folder
        QDir().mkpath(home() + QStringLiteral("/tmp"));
        e.insert(QStringLiteral("TMPDIR"), home() + QStringLiteral("/tmp"));
        return e;
    }
    // ANTES: 10 rows, in the copy; DEPOIS: 5 more rows, only in the database.
    QString prepararCopia()
    {
        inserirDeclarantes(dm(), 10, QStringLiteral("ANTES "));
        const QString zip = destinos + QStringLiteral("/copia.zip");
        EXPECT_EQ(executarGerar(zip, dm(), interacao, progresso), ResultadoManutencao::Concluido)
            << progresso.linhas.join(u'\n').toStdString();
        inserirDeclarantes(dm(), 5, QStringLiteral("DEPOIS "), 5000);
        return zip;
    }
    QString destinos;
    ProgressoRegistrado progresso;
};

QByteArray conteudo(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int modo(const QString &caminho)
{
    struct stat s {};
    return ::stat(QFile::encodeName(caminho).constData(), &s) == 0 ? int(s.st_mode & 07777) : -1;
}

// The integrity check of the file at caminho, as the backup runs it.
bool bancoIntegro(const QString &caminho)
{
    try {
        servicos::reparar(caminho, servicos::ReparoValidar | servicos::ReparoCompleto | servicos::ReparoSomenteVerificar
                                       | servicos::ReparoIgnorarChecksum);
        return true;
    } catch (const banco::ErroBanco &e) {
        if (!servicos::ehAchadoDaValidacao(e.codigo()))
            throw;
        return !achadosSaoDano(e.texto());
    }
}

// One value read from the file at caminho (its own connection, closed at once).
qint64 lerNumero(const QString &caminho, const QString &sql)
{
    banco::Conexao c;
    banco::ParametrosConexao par;
    par.banco = caminho;
    c.conectar(par);
    const auto l = c.consultarUm(sql);
    c.rollback();
    c.desconectar();
    return l ? l->inteiro(0) : -1;
}

qint64 gravacaoForcada(const QString &caminho)
{
    return lerNumero(caminho, QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE"));
}

qint64 declarantesCom(const QString &caminho, const QString &prefixo)
{
    return lerNumero(caminho, QStringLiteral("SELECT COUNT(*) FROM DECLARANTE WHERE NOME STARTING WITH '%1'").arg(prefixo));
}

// The pid of a process that ran and ended.
qint64 pidMorto()
{
    QProcess p;
    p.start(QStringLiteral("sleep"), {QStringLiteral("0.1")});
    p.waitForStarted();
    const qint64 pid = p.processId();
    p.waitForFinished();
    return pid;
}

} // namespace

// A restore killed at any step leaves the old database or the new one, never a mixture;
// the next start finds what was left, removes the half-written file and keeps the
// preventive copy for the user.
TEST_F(Falhas, RestauracaoInterrompidaDeixaOBancoAntigoOuONovo)
{
    const QString zip = prepararCopia();
    fecharDm();
    const QByteArray original = conteudo(banco());
    const struct {
        const char *onde;
        bool novo;   // the database after the kill is the restored one
    } casos[] = {
        {"passo:extrair", false},
        {"linha: Restaurando tabela de Declarantes", false},
        {"passo:substituir-banco", false},
        {"passo:apagar-preventiva", true},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.onde);
        {
            QFile f(banco());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(original);
        }
        const Saida s = rodar(pastaBin() + QStringLiteral("/auxiliar_manutencao"),
                              {QStringLiteral("restaurar"), zip, QString::fromUtf8(c.onde)}, ambienteFilho());
        EXPECT_EQ(s.codigo, -1) << "the child was not killed: " << s.texto.toStdString();

        // the database opens, is sound, and holds one whole state
        EXPECT_TRUE(VerificarBanco());
        EXPECT_EQ(contarDeclarantes(dm(), QStringLiteral("ANTES ")), 10);
        EXPECT_EQ(contarDeclarantes(dm(), QStringLiteral("DEPOIS ")), c.novo ? 0 : 5);
        fecharDm();
        EXPECT_TRUE(QFile::exists(banco() + QStringLiteral(".old")));

        // the next start: the half-written file goes, the preventive copy is kept aside
        InteracaoRoteirizada i(false);
        EXPECT_TRUE(tratarRestosManutencao(i));
        ASSERT_FALSE(i.registros.empty());
        const QStringList restos = restosNaPastaDoBanco();
        for (const QString &r : restos)
            EXPECT_FALSE(r.startsWith(QStringLiteral("KEMST.fdb.restaurando-"))) << r.toStdString();
        EXPECT_FALSE(restos.contains(QStringLiteral("KEMST.fdb.old")));
        const auto guardadas = QDir(home() + QStringLiteral("/Dados")).entryList({QStringLiteral("KEMST.fdb.preventiva-*")});
        ASSERT_EQ(guardadas.size(), 1);
        // the copy kept is the database from before the restore
        {
            banco::Conexao copia;
            banco::ParametrosConexao par;
            par.banco = home() + QStringLiteral("/Dados/") + guardadas[0];
            copia.conectar(par);
            const auto l = copia.consultarUm(QStringLiteral("SELECT COUNT(*) FROM DECLARANTE WHERE NOME STARTING WITH 'DEPOIS '"));
            ASSERT_TRUE(l);
            EXPECT_EQ(l->inteiro(0), 5);
            copia.rollback();
            copia.desconectar();
        }
        QFile::remove(home() + QStringLiteral("/Dados/") + guardadas[0]);
    }
}

// Going back to a preventive copy keeps the database that was in use as well.
TEST_F(Falhas, VoltarACopiaPreventivaGuardaOBancoEmUso)
{
    inserirDeclarantes(dm(), 3, QStringLiteral("ANTES "));
    fecharDm();
    ASSERT_TRUE(QFile::copy(banco(), banco() + QStringLiteral(".old")));
    inserirDeclarantes(dm(), 2, QStringLiteral("DEPOIS "), 5000);
    fecharDm();
    const QByteArray emUso = conteudo(banco());
    InteracaoRoteirizada i(true);
    EXPECT_FALSE(tratarRestosManutencao(i));
    ASSERT_GE(i.registros.size(), 2u);
    EXPECT_TRUE(i.registros[0].foiPergunta);
    // the copy is older than the work since: keeping the database in use is preselected
    EXPECT_TRUE(i.registros[0].naoPreselecionado);
    EXPECT_TRUE(i.registros[0].texto.contains(QStringLiteral("Deseja voltar ao Banco de Dados da cópia preventiva?")));
    EXPECT_EQ(contarDeclarantes(dm(), QStringLiteral("DEPOIS ")), 0);
    EXPECT_EQ(contarDeclarantes(dm(), QStringLiteral("ANTES ")), 3);
    fecharDm();
    const auto guardado = QDir(home() + QStringLiteral("/Dados")).entryList({QStringLiteral("KEMST.fdb.substituido-*")});
    ASSERT_EQ(guardado.size(), 1);
    EXPECT_EQ(conteudo(home() + QStringLiteral("/Dados/") + guardado[0]), emUso);
    EXPECT_FALSE(QFile::exists(banco() + QStringLiteral(".old")));
}

// A write that fails as on a full disk, at each step of restore and backup: the database
// and an archive already at the destination stay as they were, and nothing is left behind.
TEST_F(Falhas, DiscoCheioNaoPerdeNada)
{
    const QString zip = prepararCopia();
    const QByteArray arquivoAntigo = conteudo(zip);
    const struct {
        const char *passo;
        bool restauracao;
    } casos[] = {
        {"copia-preventiva", true}, {"extrair", true},           {"restaurar-servidor", true},
        {"substituir-banco", true}, {"backup-servidor", false}, {"arquivo-compactado", false},
        {"destino", false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.passo);
        const QString alvo = QString::fromUtf8(c.passo);
        ganchoPassoManutencao() = [alvo](const QString &passo) { return passo != alvo; };
        interacao.registros.clear();
        ProgressoRegistrado r;
        if (c.restauracao) {
            EXPECT_EQ(executarRestaurar(zip, dm(), interacao, r), ResultadoManutencao::Falhou);
        } else {
            interacao.responder(true); // write over the existing copy
            EXPECT_EQ(executarGerar(zip, dm(), interacao, r), ResultadoManutencao::Falhou);
        }
        ganchoPassoManutencao() = {};
        ASSERT_FALSE(interacao.registros.empty());
        EXPECT_EQ(interacao.registros.back().titulo, QStringLiteral("Erro"));
        EXPECT_EQ(contarDeclarantes(dm(), QStringLiteral("ANTES ")), 10);
        EXPECT_EQ(contarDeclarantes(dm(), QStringLiteral("DEPOIS ")), 5);
        EXPECT_EQ(conteudo(zip), arquivoAntigo);
        EXPECT_EQ(restosNaPastaDoBanco(), QStringList()) << restosNaPastaDoBanco().join(u' ').toStdString();
        EXPECT_EQ(QDir(destinos).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("copia.zip")});
    }
    // the restore without its preventive copy says why it did not start
    ganchoPassoManutencao() = [](const QString &passo) { return passo != u"copia-preventiva"; };
    ProgressoRegistrado r;
    executarRestaurar(zip, dm(), interacao, r);
    EXPECT_TRUE(interacao.registros.back().texto.startsWith(QStringLiteral("Não foi possível criar a cópia preventiva")));
    EXPECT_FALSE(r.linhas.contains(QStringLiteral(" Iniciando restauração da Cópia de Segurança.")));
}

// The working files have names and a folder of their own: a copy into the temporary
// folder survives, the user's same-named files there are not touched, a copy over the
// database itself is refused, and archives are readable by the user only.
TEST_F(Falhas, ArquivosDeTrabalhoProprios)
{
    inserirDeclarantes(dm(), 4, QStringLiteral("TEMP "));
    const QString nome = QStringLiteral("kemst-teste-%1").arg(QRandomGenerator::global()->generate64(), 0, 36);
    const QString noTemporario = QDir(QDir::tempPath()).filePath(nome + QStringLiteral(".zip"));
    const QString doUsuario = QDir(QDir::tempPath()).filePath(nome + QStringLiteral(".gbk"));
    {
        QFile f(doUsuario);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("do usuario");
    }
    EXPECT_EQ(executarGerar(noTemporario, dm(), interacao, progresso), ResultadoManutencao::Concluido);
    EXPECT_TRUE(comentarioValido(comentarioZip(noTemporario)));
    EXPECT_EQ(modo(noTemporario), 0600);
    EXPECT_EQ(conteudo(doUsuario), QByteArray("do usuario"));
    EXPECT_EQ(QDir(QDir::tempPath()).entryList({nome + u'*'}), (QStringList{nome + QStringLiteral(".gbk"), nome + QStringLiteral(".zip")}));
    QFile::remove(noTemporario);
    QFile::remove(doUsuario);

    // the database itself as the destination, by another path too
    const QByteArray bancoAntes = (dm().desconectar(), conteudo(banco()));
    interacao.responder(true);
    for (const QString &d : {banco(), home() + QStringLiteral("/Dados/../Dados/KEMST.fdb")}) {
        interacao.registros.clear();
        EXPECT_EQ(executarGerar(d, dm(), interacao, progresso), ResultadoManutencao::Cancelado);
        ASSERT_EQ(interacao.registros.size(), 1u);
        EXPECT_TRUE(interacao.registros[0].texto.startsWith(QStringLiteral("O arquivo escolhido é o próprio Banco de Dados.")));
    }
    dm().desconectar();
    EXPECT_EQ(conteudo(banco()), bancoAntes);
    EXPECT_EQ(contarDeclarantes(dm(), QStringLiteral("TEMP ")), 4);

    // the settings file, which holds the enciphered password
    CriarConfig(QStringLiteral("Banco"), QStringLiteral("Senha"), QStringLiteral("x"));
    EXPECT_EQ(modo(home() + QStringLiteral("/config/KEMST3.conf")), 0600);
}

// The copy on exit checks first: a damaged database costs none of the good copies.
// With a sound one the new copy is made first and only then the oldest go.
TEST_F(Falhas, CopiaDeSaidaVerificaAntesDeRemover)
{
    const QString pasta = home() + QStringLiteral("/preventiva");
    CriarConfig(QStringLiteral("Backup"), QStringLiteral("CaminhoCP"), pasta);
    CriarConfig(QStringLiteral("Backup"), QStringLiteral("Quantidade"), QStringLiteral("2"));
    QDir().mkpath(pasta);
    for (const char *n : {"a.zip", "b.zip"}) {
        QFile f(pasta + u'/' + QString::fromLatin1(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("copia boa");
    }
    QFile(pasta + QStringLiteral("/a.zip")).setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime);

    // the new copy cannot be written: both old copies stay
    ganchoPassoManutencao() = [](const QString &passo) { return passo != u"destino"; };
    ProgressoRegistrado janela;
    EXPECT_EQ(CopiaDeSaida(dm(), interacao, janela), ResultadoManutencao::Falhou);
    ganchoPassoManutencao() = {};
    EXPECT_EQ(QDir(pasta).entryList(QDir::Files).size(), 2);

    // a sound database: the new copy, then the oldest goes
    EXPECT_EQ(CopiaDeSaida(dm(), interacao, janela), ResultadoManutencao::Concluido);
    QStringList agora = QDir(pasta).entryList(QDir::Files);
    EXPECT_EQ(agora.size(), 2);
    EXPECT_FALSE(agora.contains(QStringLiteral("a.zip")));
    EXPECT_TRUE(agora.contains(QStringLiteral("b.zip")));

    // damaged: no old copy deleted; the file as it is goes beside them, marked as damaged
    inserirDeclarantes(dm(), 2000, QStringLiteral("DANO "));
    fecharDm();
    ASSERT_TRUE(danificarPaginaCom(banco(), QByteArrayLiteral("DANO 01212")));
    interacao.registros.clear();
    EXPECT_EQ(CopiaDeSaida(dm(), interacao, janela), ResultadoManutencao::Corrompido);
    QStringList depois = QDir(pasta).entryList(QDir::Files);
    for (const QString &f : agora)
        EXPECT_TRUE(depois.removeOne(f)) << f.toStdString();
    ASSERT_EQ(depois.size(), 1);
    EXPECT_TRUE(depois[0].endsWith(QStringLiteral("-danificado.zip")));
}

// After a first start, a database file that went missing is never replaced by an empty
// one: the connection fails naming the file, and the newest copy on exit is offered.
TEST_F(Falhas, BancoPerdidoNaoViraBancoVazio)
{
    inserirDeclarantes(dm(), 6, QStringLiteral("GUARDADO "));
    ProgressoRegistrado janela;
    ASSERT_EQ(CopiaDeSaida(dm(), interacao, janela), ResultadoManutencao::Concluido);
    fecharDm();
    ASSERT_TRUE(QFile::remove(banco()));
    ASSERT_FALSE(primeiroInicioDaInstalacao());

    // a new start: the data module does not put the delivered database in place
    interacao.registros.clear();
    EXPECT_THROW(dmSemCarga().conectar(), banco::ErroBanco);
    EXPECT_FALSE(QFile::exists(banco()));
    try {
        dm().conectar();
    } catch (const banco::ErroBanco &e) {
        EXPECT_EQ(e.texto(), QStringLiteral("O arquivo do Banco de Dados não foi encontrado: ") + banco());
    }

    // the newest copy is offered; "No" changes nothing, "Yes" restores it
    interacao.responder(false);
    EXPECT_FALSE(oferecerCopiaParaBancoAusente(dm(), interacao, progresso));
    ASSERT_FALSE(interacao.registros.empty());
    EXPECT_TRUE(interacao.registros.back().texto.contains(banco()));
    EXPECT_FALSE(QFile::exists(banco()));
    interacao.responder(true);
    EXPECT_TRUE(oferecerCopiaParaBancoAusente(dm(), interacao, progresso));
    EXPECT_EQ(contarDeclarantes(dm(), QStringLiteral("GUARDADO ")), 6);
}

// Two processes started from different environments (a desktop session and one without
// XDG_RUNTIME_DIR, with another temporary folder, as cron or sudo -u give) use the same
// lock folder beside the database and both write into it: the file stays sound.
TEST_F(Falhas, DoisProcessosDeAmbientesDiferentesCompartilhamAsTravas)
{
    fecharDm();
    QDir().mkpath(home() + QStringLiteral("/xdg"));
    QDir().mkpath(home() + QStringLiteral("/tmp2"));
    QProcess a, b;
    int k = 0;
    for (QProcess *p : {&a, &b}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &n : ambienteFilho().keys())
            env.insert(n, ambienteFilho().value(n));
        env.remove(QStringLiteral("FIREBIRD_LOCK"));
        if (k == 0) {
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home() + QStringLiteral("/xdg"));
        } else {
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            env.insert(QStringLiteral("TMPDIR"), home() + QStringLiteral("/tmp2"));
        }
        p->setProcessEnvironment(env);
        p->start(pastaBin() + QStringLiteral("/auxiliar_manutencao"),
                 {QStringLiteral("gravar"), k == 0 ? QStringLiteral("PRIMEIRO ") : QStringLiteral("SEGUNDO "),
                  QStringLiteral("150"), QString::number(10000 + 100000 * k)});
        ++k;
    }
    ASSERT_TRUE(a.waitForFinished(60000));
    ASSERT_TRUE(b.waitForFinished(60000));
    EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
    EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();
    const QString travasA = QString::fromUtf8(a.readAllStandardOutput()).trimmed();
    const QString travasB = QString::fromUtf8(b.readAllStandardOutput()).trimmed();
    EXPECT_EQ(travasA, travasB);
    EXPECT_EQ(travasA, QFileInfo(banco()).canonicalPath() + QStringLiteral("/.travas-firebird"));
    EXPECT_EQ(modo(travasA), 0700);
    EXPECT_TRUE(VerificarBanco());
    EXPECT_EQ(contarDeclarantes(dm(), QStringLiteral("PRIMEIRO ")), 150);
    EXPECT_EQ(contarDeclarantes(dm(), QStringLiteral("SEGUNDO ")), 150);
}

// A lock folder someone else prepared is never used: it is put aside and a new one made.
TEST_F(Falhas, PastaDeTravasPreparadaPorOutroNaoEUsada)
{
    const QString travas = home() + QStringLiteral("/Dados/.travas-firebird");
    const QString alheia = home() + QStringLiteral("/alheia");
    const struct {
        const char *caso;
        std::function<void()> preparar;
    } casos[] = {
        {"gravavel por todos", [&] { QDir().mkpath(travas); QFile::setPermissions(travas, QFileDevice::Permissions(0x7777)); }},
        {"link simbolico", [&] { QDir().mkpath(alheia); QFile::link(alheia, travas); }},
        {"de outro usuario", [&] { QDir().mkpath(travas); (void)::chown(QFile::encodeName(travas).constData(), 54321, 54321); }},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        if (std::string(c.caso) == "de outro usuario" && ::geteuid() != 0)
            continue; // only root can give a folder away
        c.preparar();
        EXPECT_FALSE(banco::problemaPastaTravas(travas, banco()).isEmpty());
        const banco::PastaTravas p = banco::pastaTravasDoBanco(banco());
        EXPECT_EQ(p.pasta, QFileInfo(banco()).canonicalPath() + QStringLiteral("/.travas-firebird")) << p.erro.toStdString();
        EXPECT_FALSE(p.aviso.isEmpty());
        EXPECT_TRUE(banco::problemaPastaTravas(travas, banco()).isEmpty());
        EXPECT_FALSE(QFileInfo(travas).isSymLink());
        EXPECT_EQ(modo(travas), 0700);
        // what was put aside is kept, not deleted
        EXPECT_EQ(QDir(home() + QStringLiteral("/Dados")).entryList({QStringLiteral(".travas-firebird.recusada-*")}, QDir::AllEntries | QDir::Hidden | QDir::System).size(), 1);
        for (const QString &r : QDir(home() + QStringLiteral("/Dados")).entryList({QStringLiteral(".travas-firebird*")}, QDir::AllEntries | QDir::Hidden | QDir::System)) {
            const QString c2 = home() + QStringLiteral("/Dados/") + r;
            if (QFileInfo(c2).isSymLink())
                QFile::remove(c2);
            else
                QDir(c2).removeRecursively();
        }
    }
}

// The mend dropped rows that were readable before (here the rebuilt file loses seven
// declarers on its way): the repair says per table what was lost and keeps the database
// from before it, which still holds them.
TEST_F(Falhas, ReparoQuePerdeLinhasGuardaACopiaEDizOQuePerdeu)
{
    inserirDeclarantes(dm(), 20, QStringLiteral("REPARO "));
    ganchoPassoManutencao() = [this](const QString &passo) {
        if (passo != u"reparo-substituir")
            return true;
        const auto novo = QDir(home() + QStringLiteral("/Dados")).entryList({QStringLiteral("KEMST.fdb.restaurando-*")});
        if (novo.size() != 1)
            return true;
        banco::Conexao c;
        banco::ParametrosConexao par;
        par.banco = home() + QStringLiteral("/Dados/") + novo[0];
        c.conectar(par);
        c.executar(QStringLiteral("DELETE FROM DECLARANTE WHERE CPF < 1007"));
        c.commit();
        c.desconectar();
        return true;
    };
    interacao.responder(true); // force the repair of a sound database
    ProgressoRegistrado r;
    EXPECT_EQ(executarCorrigir(dm(), interacao, r), ResultadoManutencao::Concluido) << r.linhas.join(u'\n').toStdString();
    ganchoPassoManutencao() = {};
    EXPECT_EQ(contarDeclarantes(dm(), QStringLiteral("REPARO ")), 13);
    EXPECT_TRUE(r.linhas.contains(QStringLiteral("   - Tabela DECLARANTE: 20 linha(s) antes do reparo, 13 depois (7 perdida(s))")))
        << r.linhas.join(u'\n').toStdString();
    ASSERT_EQ(interacao.registros.size(), 2u);
    EXPECT_TRUE(interacao.registros[1].texto.contains(QStringLiteral("Tabela DECLARANTE: 20 linha(s) antes do reparo, 13 depois")));
    const auto guardado = QDir(home() + QStringLiteral("/Dados")).entryList({QStringLiteral("KEMST.fdb.antes-do-reparo-*")});
    ASSERT_EQ(guardado.size(), 1);
    EXPECT_TRUE(interacao.registros[1].texto.contains(guardado[0]));
    EXPECT_EQ(contarLinhasPorTabela(home() + QStringLiteral("/Dados/") + guardado[0]).value(QStringLiteral("DECLARANTE")), 20);
    EXPECT_FALSE(QFile::exists(banco() + QStringLiteral(".old")));
}

// A writer killed in the middle of a long transaction (as an import killed with -9)
// leaves pages that belong to nothing; the content is what it was and the database is
// sound: the check says so and the copy is made.
TEST_F(Falhas, EscritorMortoNaoDeixaOBancoDanificado)
{
    inserirDeclarantes(dm(), 10, QStringLiteral("VIVO "));
    fecharDm();
    const Saida s = rodar(pastaBin() + QStringLiteral("/auxiliar_manutencao"), {QStringLiteral("gravar-e-morrer"), QStringLiteral("60000")},
                          ambienteFilho());
    EXPECT_EQ(s.codigo, -1) << s.texto.toStdString();
    std::string achados;
    try {
        servicos::reparar(banco(), servicos::ReparoValidar | servicos::ReparoCompleto | servicos::ReparoSomenteVerificar
                                       | servicos::ReparoIgnorarChecksum);
    } catch (const banco::ErroBanco &e) {
        achados = QStringLiteral("%1: %2").arg(e.codigo()).arg(e.texto()).toStdString();
    }
    EXPECT_TRUE(VerificarBanco()) << achados;
    EXPECT_EQ(contarDeclarantes(dm(), QStringLiteral("VIVO ")), 10);
    EXPECT_EQ(contarDeclarantes(dm(), QStringLiteral("MORTO ")), 0);
    dm().desconectar();
    achados.clear();
    try {
        servicos::reparar(banco(), servicos::ReparoValidar | servicos::ReparoCompleto | servicos::ReparoSomenteVerificar
                                       | servicos::ReparoIgnorarChecksum);
    } catch (const banco::ErroBanco &e) {
        achados = QStringLiteral("%1: %2").arg(e.codigo()).arg(e.texto()).toStdString();
    }
    EXPECT_TRUE(VerificarBanco()) << achados;
    EXPECT_EQ(executarGerar(destinos + QStringLiteral("/depois.zip"), dm(), interacao, progresso), ResultadoManutencao::Concluido)
        << progresso.linhas.join(u'\n').toStdString();
}

// Orphan pages alone (what an interrupted writer leaves) are no damage; errors and
// warnings about records are.
TEST(AchadosDaValidacao, AvisosNaoSaoDano)
{
    const struct {
        const char *texto;
        bool dano;
    } casos[] = {
        {"Summary of validation errors\n-\tNumber of database page warnings\t: 3", false},
        {"Summary of validation errors\n-\tNumber of database page warnings\t: 12\n-\tNumber of data page errors\t: 0", false},
        // what a writer killed in a long transaction leaves
        {"Summary of validation errors\n-\tNumber of pointer page warnings\t: 1\n-\tNumber of database page warnings\t: 600",
         false},
        // what a page overwritten in the middle of its records gives
        {"Summary of validation errors\n-\tNumber of record level warnings\t: 1", true},
        {"Summary of validation errors\n-\tNumber of record level errors\t: 1\n-\tNumber of database page warnings\t: 2", true},
        {"Summary of validation errors\n-\tNumber of data page errors\t: 4", true},
        {"Summary of validation errors", true},
        // counts the engine could not word, by code: what a killed writer leaves is harmless
        {"Summary of validation errors\n-\tcódigo 335741055\t: 1\n-\tcódigo 335741057\t: 600", false},
        {"Summary of validation errors\n-\tcódigo 335740960\t: 1", true},
        // index entries of a transaction that never ended: every restore rebuilds indexes
        {"Summary of validation errors\n-\tNumber of index page warnings\t: 2\n-\tNumber of database page warnings\t: 9", false},
        {"Summary of validation errors\n-\tNumber of index page errors\t: 1", true},
    };
    for (const auto &c : casos)
        EXPECT_EQ(achadosSaoDano(QString::fromUtf8(c.texto)), c.dano) << c.texto;
}

// Warnings alone are the case where a mend of a copy decides; one error is damage at once.
TEST(AchadosDaValidacao, SoAvisos)
{
    const struct {
        const char *texto;
        bool soAvisos;
    } casos[] = {
        {"Summary of validation errors\n-\tNumber of record level warnings\t: 3", true},
        {"Summary of validation errors\n-\tNumber of record level warnings\t: 3\n-\tNumber of index page warnings\t: 1", true},
        {"Summary of validation errors\n-\tNumber of record level warnings\t: 3\n-\tNumber of data page errors\t: 1", false},
        {"Summary of validation errors\n-\tNumber of record level errors\t: 0\n-\tNumber of record level warnings\t: 1", true},
        {"Summary of validation errors\n-\tcódigo 335740960\t: 1", false},
        {"Summary of validation errors", false},
    };
    for (const auto &c : casos)
        EXPECT_EQ(achadosSoAvisos(QString::fromUtf8(c.texto)), c.soAvisos) << c.texto;
}

namespace {

// A declaration (taxpayer RS 2243658792, declarer 1) for each of n periods, each with one
// line of annex 1, one due date and one finding. The observation is a text of its own
// per declaration, so that the page holding one of them can be found in the file.
void inserirDeclaracoes(TDMKEMST &dm, int n)
{
    auto &c = dm.conexao();
    c.executar(QStringLiteral(
        "INSERT INTO CONTRIBUINTE (UFFAV, CGCTE, CNPJ, NOME, UF) VALUES (21, '2243658792', 11222333000181, 'EMPRESA', 21)"));
    c.executar(QStringLiteral("INSERT INTO DECLARANTE (CPF, NOME, CARGO, DDDFONE) VALUES (1, 'DECLARANTE', 'DIRETOR', 51)"));
    for (int k = 0; k < n; ++k) {
        const QVector<banco::Valor> chave{qint64(21), QStringLiteral("2243658792"), qint64(k % 12 + 1), qint64(1900 + k / 12)};
        const QString obs = QStringLiteral("OBS %1 declaracao de teste de numero %1, com texto que nao se repete: %2")
                                .arg(k, 5, 10, QLatin1Char('0'))
                                .arg(QString::number(qint64(k) * 7919 + 104729, 36).repeated(6));
        QVector<banco::Valor> v = chave;
        v << obs.left(200);
        c.executar(QStringLiteral("INSERT INTO KEMST (GUF, GCGCTE, GMES, GANO, INCONSISTENTE, RETIFICACAO, SEMMOVIMENTO, "
                                  "DISTRIBUIDOR, TRANSFERENCIA, OBSERVACAO, DATA, CPFDECLARANTE, CNPJCONTRIBUINTE, PRODUTOS, "
                                  "IPI, DESPESAS, BASEPROP, ICMSPROP, BASESUBST, RETIDO, DEVOLUCAO, RESSARCIM, CRANTERIOR, "
                                  "CRSEGUINTE, RECOLHER, AUTUACOES, REPASSE, REPASSEOUT, DEVIDO, SISTEMAPROPRIO) VALUES "
                                  "(?, ?, ?, ?, 'N', 'N', 'N', 'N', 'N', ?, '20170215', 1, 11222333000181, 0, 0, 0, 0, 0, 0, 0, "
                                  "0, 0, 0, 0, 0, 0, 0, 0, 0, 'N')"),
                   v);
        c.executar(QStringLiteral("INSERT INTO ANEXO1 (GUF, GCGCTE, GMES, GANO, NUMERO, SERIE, CGCTE, DATAEMISSAO, VALOR) "
                                  "VALUES (?, ?, ?, ?, '123', '1', '2243658792', '20170105', 30)"),
                   chave);
        c.executar(QStringLiteral("INSERT INTO VENCIMENTOS (GUF, GCGCTE, GMES, GANO, DATAVENCIMENTO, VALOR) "
                                  "VALUES (?, ?, ?, ?, '20170210', 7)"),
                   chave);
        c.executar(QStringLiteral("INSERT INTO KEMSTERROS (GUF, GCGCTE, GMES, GANO, CODIGO) VALUES (?, ?, ?, ?, 204)"), chave);
    }
    dm.commit();
}

qint64 contar(TDMKEMST &dm, const QString &sql)
{
    const auto l = dm.conexao().consultarUm(sql);
    dm.commit();
    return l ? l->inteiro(0) : -1;
}

struct Dono {
    int modo = -1;
    uid_t uid = 0;
    gid_t gid = 0;
    bool operator==(const Dono &) const = default;
};

Dono donoDe(const QString &caminho)
{
    struct stat s {};
    if (::stat(QFile::encodeName(caminho).constData(), &s) != 0)
        return {};
    return {int(s.st_mode & 07777), s.st_uid, s.st_gid};
}

std::ostream &operator<<(std::ostream &o, const Dono &d)
{
    return o << std::oct << d.modo << std::dec << ' ' << d.uid << ':' << d.gid;
}

} // namespace

// An import started while a restore runs: it waits until the restored file is in place
// and writes there; what it says it imported is in the database afterwards. And the
// restore never puts its file over a database that was written meanwhile by a program
// that bypassed the hold: that work stays, and the restore says why it stopped.
TEST_F(Falhas, ImportacaoDuranteRestauracaoNaoSePerde)
{
    const QString zip = prepararCopia();
    fecharDm();
    const QString sinal = home() + QStringLiteral("/restauracao");
    QProcess restauracao;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QProcessEnvironment filho = ambienteFilho();
    for (const QString &k : filho.keys())
        env.insert(k, filho.value(k));
    restauracao.setProcessEnvironment(env);
    restauracao.setProcessChannelMode(QProcess::MergedChannels);
    restauracao.start(pastaBin() + QStringLiteral("/auxiliar_manutencao"),
                      {QStringLiteral("restaurar"), zip, QStringLiteral("espera:substituir-banco:") + sinal});
    ASSERT_TRUE(restauracao.waitForStarted(10000));
    for (int k = 0; k < 1200 && !QFile::exists(sinal + QStringLiteral(".chegou")); ++k)
        QThread::msleep(50);
    ASSERT_TRUE(QFile::exists(sinal + QStringLiteral(".chegou"))) << restauracao.readAll().toStdString();

    // the restored file is complete and about to take the database's place
    QProcess importacao;
    importacao.setProcessEnvironment(env);
    importacao.start(pastaBin() + QStringLiteral("/kemst"),
                     {QStringLiteral("importar"), pastaFixtures() + QStringLiteral("/import/sistema_proprio.txt")});
    ASSERT_TRUE(importacao.waitForStarted(10000));
    EXPECT_FALSE(importacao.waitForFinished(2000)) << "the import did not wait: " << importacao.readAll().toStdString();
    // any other program is held off the same way, and told why once its wait is over
    EXPECT_TRUE(banco::obterUsoCompartilhado(std::chrono::milliseconds(300))
                    .startsWith(QStringLiteral("O Banco de Dados está em manutenção (restauração de Cópia de Segurança ou "
                                               "correção) em outro programa.")));
    QFile(sinal + QStringLiteral(".segue")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(restauracao.waitForFinished(60000));
    EXPECT_EQ(restauracao.exitCode(), 0) << restauracao.readAll().toStdString();
    ASSERT_TRUE(importacao.waitForFinished(60000));
    const QString saida = QString::fromUtf8(importacao.readAllStandardOutput());
    EXPECT_EQ(importacao.exitCode(), 2) << saida.toStdString() << importacao.readAllStandardError().toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("2 KEM-ST importada(s)"))) << saida.toStdString();

    // the restored content, and the two declarations of the import on top of it
    EXPECT_EQ(contarDeclarantes(dm(), QStringLiteral("ANTES ")), 10);
    EXPECT_EQ(contarDeclarantes(dm(), QStringLiteral("DEPOIS ")), 0);
    EXPECT_EQ(contar(dm(), QStringLiteral("SELECT COUNT(*) FROM KEMST")), 2);

    // a writer that bypasses the hold (a program that is not ours) between the restore's
    // last read of the database and the moment it would replace it
    ganchoPassoManutencao() = [this](const QString &passo) {
        if (passo == u"substituir-banco") {
            banco::Conexao c;
            banco::ParametrosConexao par;
            par.banco = banco();
            c.conectar(par);
            c.executar(QStringLiteral("INSERT INTO DECLARANTE (CPF, NOME, CARGO, DDDFONE) VALUES (99, 'INTRUSO', 'X', 51)"));
            c.commit();
            c.desconectar();
        }
        return true;
    };
    ProgressoRegistrado r;
    EXPECT_EQ(executarRestaurar(zip, dm(), interacao, r), ResultadoManutencao::Falhou);
    ganchoPassoManutencao() = {};
    EXPECT_TRUE(std::any_of(r.linhas.begin(), r.linhas.end(), [](const QString &l) {
        return l.contains(QStringLiteral("foi alterado por outro programa enquanto a operação era feita"));
    })) << r.linhas.join(u'\n').toStdString();
    EXPECT_EQ(contarDeclarantes(dm(), QStringLiteral("INTRUSO")), 1);
    EXPECT_EQ(contar(dm(), QStringLiteral("SELECT COUNT(*) FROM KEMST")), 2);
    fecharDm();
    EXPECT_EQ(restosNaPastaDoBanco(), QStringList());
}

// The file that ends up as the database keeps the mode, owner and group of the one it
// replaces: after a restore, a repair, a repair that fails and puts the preventive copy
// back, and going back to a preventive copy at the next start.
TEST_F(Falhas, ArquivoDoBancoMantemModoDonoEGrupo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another group needs root";
    const QString zip = prepararCopia();
    fecharDm();
    const gid_t grupo = 100; // "users" on Debian; any group other than root's will do
    ASSERT_EQ(::chown(QFile::encodeName(banco()).constData(), 0, grupo), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(banco()).constData(), 0660), 0);
    const Dono esperado{0660, 0, grupo};
    ASSERT_EQ(donoDe(banco()), esperado);

    ProgressoRegistrado r1;
    EXPECT_EQ(executarRestaurar(zip, dm(), interacao, r1), ResultadoManutencao::Concluido);
    fecharDm();
    EXPECT_EQ(donoDe(banco()), esperado) << "restore";

    interacao.responder(true);
    ProgressoRegistrado r2;
    EXPECT_EQ(executarCorrigir(dm(), interacao, r2), ResultadoManutencao::Concluido);
    fecharDm();
    EXPECT_EQ(donoDe(banco()), esperado) << "repair";

    ganchoPassoManutencao() = [](const QString &passo) { return passo != u"reparo-substituir"; };
    interacao.responder(true);
    ProgressoRegistrado r3;
    EXPECT_EQ(executarCorrigir(dm(), interacao, r3), ResultadoManutencao::Falhou);
    ganchoPassoManutencao() = {};
    fecharDm();
    EXPECT_EQ(donoDe(banco()), esperado) << "failed repair";

    const QString cortado = destinos + QStringLiteral("/cortado.zip");
    {
        QFile f(cortado);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray d = conteudo(zip);
        f.write(d.left(d.size() / 2));
    }
    ProgressoRegistrado r4;
    executarRestaurar(cortado, dm(), interacao, r4);
    fecharDm();
    EXPECT_EQ(donoDe(banco()), esperado) << "failed restore";

    // a restore killed once its file took the database's place; the next start goes back
    const Saida s = rodar(pastaBin() + QStringLiteral("/auxiliar_manutencao"),
                          {QStringLiteral("restaurar"), zip, QStringLiteral("passo:apagar-preventiva")}, ambienteFilho());
    EXPECT_EQ(s.codigo, -1) << s.texto.toStdString();
    EXPECT_EQ(donoDe(banco()), esperado) << "restore killed";
    InteracaoRoteirizada sim(true);
    EXPECT_FALSE(tratarRestosManutencao(sim));
    EXPECT_EQ(donoDe(banco()), esperado) << "back to the preventive copy";
}

// Damage on a data page of the declarations: the mend throws some declarations away and
// their annex, due-date and finding rows point at nothing. The repair removes those rows,
// says per table how many, keeps the database from before it, and completes with its
// foreign keys active.
TEST_F(Falhas, ReparoRemoveLinhasQuePerderamADeclaracao)
{
    const int n = 600;
    inserirDeclaracoes(dm(), n);
    fecharDm();
    ASSERT_TRUE(danificarPaginaCom(banco(), QByteArrayLiteral("OBS 00300 declaracao")));
    EXPECT_FALSE(VerificarBanco());

    ProgressoRegistrado r;
    EXPECT_EQ(executarCorrigir(dm(), interacao, r), ResultadoManutencao::Concluido) << r.linhas.join(u'\n').toStdString();
    EXPECT_TRUE(r.linhas.contains(QStringLiteral(" Banco de Dados recuperado com sucesso.")))
        << r.linhas.join(u'\n').toStdString();
    EXPECT_TRUE(VerificarBanco());
    const qint64 declaracoes = contar(dm(), QStringLiteral("SELECT COUNT(*) FROM KEMST"));
    EXPECT_LT(declaracoes, n);
    EXPECT_GT(declaracoes, n / 2);
    const qint64 perdidas = n - declaracoes;
    // every remaining row belongs to a declaration, and so do all of each table
    for (const char *t : {"ANEXO1", "VENCIMENTOS", "KEMSTERROS"}) {
        SCOPED_TRACE(t);
        const QString tabela = QString::fromLatin1(t);
        EXPECT_EQ(contar(dm(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabela)), declaracoes);
        EXPECT_TRUE(r.linhas.contains(QStringLiteral("   - Tabela %1: %2 linha(s) removida(s)").arg(tabela).arg(perdidas)))
            << r.linhas.join(u'\n').toStdString();
    }
    // the foreign keys are active again
    EXPECT_THROW(
        dm().conexao().executar(QStringLiteral("INSERT INTO VENCIMENTOS (GUF, GCGCTE, GMES, GANO, DATAVENCIMENTO, VALOR) "
                                               "VALUES (21, '2243658792', 1, 1800, '20170210', 7)")),
        banco::ErroBanco);
    dm().rollback();
    // the user is told, and the database from before the repair is kept
    ASSERT_FALSE(interacao.registros.empty());
    EXPECT_TRUE(
        interacao.registros.back().texto.contains(QStringLiteral("Tabela VENCIMENTOS: %1 linha(s) removida(s)").arg(perdidas)))
        << interacao.registros.back().texto.toStdString();
    EXPECT_EQ(QDir(home() + QStringLiteral("/Dados")).entryList({QStringLiteral("KEMST.fdb.antes-do-reparo-*")}).size(), 1);
}

// A damaged database still gets a copy: the file as it is, in an archive marked as the
// copy of a damaged database. The restore refuses it; the repair takes it.
TEST_F(Falhas, CopiaDeBancoDanificadoGuardaOArquivoComoEsta)
{
    inserirDeclarantes(dm(), 2000, QStringLiteral("DANO "));
    fecharDm();
    ASSERT_TRUE(danificarPaginaCom(banco(), QByteArrayLiteral("DANO 01212")));
    const QString zip = destinos + QStringLiteral("/danificado.zip");
    ProgressoRegistrado r;
    EXPECT_EQ(executarGerar(zip, dm(), interacao, r), ResultadoManutencao::Corrompido);
    const QByteArray danificado = conteudo(banco());
    EXPECT_TRUE(r.linhas.contains(QStringLiteral(" Foi detectado que o Banco de Dados está corrompido.")));
    ASSERT_TRUE(QFile::exists(zip)) << r.linhas.join(u'\n').toStdString();
    EXPECT_TRUE(comentarioCopiaDanificadaValido(comentarioZip(zip)));
    EXPECT_FALSE(comentarioValido(comentarioZip(zip)));
    {
        // the entry is the database file byte for byte, read back by unzip
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, QStringLiteral("danificado.fdb")});
        ASSERT_TRUE(unzip.waitForFinished(60000));
        EXPECT_TRUE(unzip.readAllStandardOutput() == danificado);
    }

    // the copy on exit makes one too, beside the good ones
    const QString pasta = home() + QStringLiteral("/preventiva");
    CriarConfig(QStringLiteral("Backup"), QStringLiteral("CaminhoCP"), pasta);
    ProgressoRegistrado janela;
    interacao.registros.clear();
    EXPECT_EQ(CopiaDeSaida(dm(), interacao, janela), ResultadoManutencao::Corrompido);
    const QStringList naPasta = QDir(pasta).entryList(QDir::Files);
    ASSERT_EQ(naPasta.size(), 1);
    EXPECT_TRUE(naPasta[0].endsWith(QStringLiteral("-danificado.zip")));
    EXPECT_TRUE(comentarioCopiaDanificadaValido(comentarioZip(pasta + u'/' + naPasta[0])));
    ASSERT_FALSE(interacao.registros.empty());
    EXPECT_TRUE(interacao.registros.back().texto.startsWith(
        QStringLiteral("O Banco de Dados está corrompido.\rCópia de segurança cancelada.")));

    // a restore refuses it and changes nothing
    fecharDm();
    const ino_t arquivoAntes = QFileInfo(banco()).exists() ? [&] {
        struct stat st {};
        ::stat(QFile::encodeName(banco()).constData(), &st);
        return st.st_ino;
    }() : 0;
    ProgressoRegistrado rs;
    EXPECT_EQ(executarRestaurar(zip, dm(), interacao, rs), ResultadoManutencao::Recusado);
    EXPECT_TRUE(rs.linhas.contains(QStringLiteral(" O arquivo é a cópia de um Banco de Dados danificado.")));
    fecharDm();
    struct stat depois {};
    ::stat(QFile::encodeName(banco()).constData(), &depois);
    EXPECT_EQ(depois.st_ino, arquivoAntes); // the database file was not replaced
    EXPECT_FALSE(QFile::exists(banco() + QStringLiteral(".old")));

    // the repair of the copy: a sound database from it, whatever the database was
    inserirDeclarantes(dm(), 3, QStringLiteral("OUTRO "), 90000);
    fecharDm();
    const Saida s = rodar(pastaBin() + QStringLiteral("/kemst"), {QStringLiteral("reparar"), QStringLiteral("--copia"), zip},
                          ambienteFilho());
    EXPECT_EQ(s.codigo, 0) << s.texto.toStdString();
    EXPECT_TRUE(s.texto.contains(QStringLiteral("Banco de Dados recuperado com sucesso."))) << s.texto.toStdString();
    EXPECT_TRUE(VerificarBanco());
    EXPECT_GT(contarDeclarantes(dm(), QStringLiteral("DANO ")), 1000);
    EXPECT_EQ(contarDeclarantes(dm(), QStringLiteral("OUTRO ")), 0);
    fecharDm();
    EXPECT_EQ(restosNaPastaDoBanco().filter(QStringLiteral("restaurando")), QStringList());
    EXPECT_FALSE(QFile::exists(banco() + QStringLiteral(".old")));
    // an ordinary archive is no copy of a damaged database
    const Saida outra = rodar(
        pastaBin() + QStringLiteral("/kemst"),
        {QStringLiteral("reparar"), QStringLiteral("--copia"), home() + QStringLiteral("/config/KEMST3.conf")}, ambienteFilho());
    EXPECT_EQ(outra.codigo, 4) << outra.texto.toStdString();
}

// An import killed with -9 in the middle of its transaction leaves record versions and
// index entries of a transaction that never ended. The rows are what they were before,
// and neither the backup nor the copy on exit refuse to copy them.
TEST_F(Falhas, ImportacaoMortaNaoImpedeACopia)
{
    // 192 declarations with their annexes: the import runs long enough to be killed in it
    const QString arquivo = home() + QStringLiteral("/grande.txt");
    {
        QFile fixture(pastaFixtures() + QStringLiteral("/import/sistema_proprio.txt"));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        const QList<QByteArray> linhas = fixture.readAll().split('\n');
        ASSERT_GE(linhas.size(), 7);
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int ano = 2001; ano <= 2016; ++ano)
            for (int mes = 1; mes <= 12; ++mes) {
                const QByteArray a0 = linhas[0].left(7) + QByteArray::number(mes).rightJustified(2, '0') + QByteArray::number(ano)
                                      + linhas[0].mid(13);
                f.write(a0 + '\n');
                for (int k = 1; k < 7; ++k)
                    f.write(linhas[k] + '\n');
            }
    }
    fecharDm();
    const QByteArray original = conteudo(banco());
    const QString pasta = home() + QStringLiteral("/preventiva");
    CriarConfig(QStringLiteral("Backup"), QStringLiteral("CaminhoCP"), pasta);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QProcessEnvironment filho = ambienteFilho();
    for (const QString &k : filho.keys())
        env.insert(k, filho.value(k));
    int mortas = 0;
    for (const int espera : {250, 500, 800, 1200, 1800}) {
        SCOPED_TRACE(espera);
        {
            QFile f(banco());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(original);
        }
        QProcess importacao;
        importacao.setProcessEnvironment(env);
        importacao.start(pastaBin() + QStringLiteral("/kemst"), {QStringLiteral("importar"), arquivo});
        ASSERT_TRUE(importacao.waitForStarted(10000));
        if (!importacao.waitForFinished(espera)) {
            ::kill(pid_t(importacao.processId()), SIGKILL);
            ASSERT_TRUE(importacao.waitForFinished(20000));
            ++mortas;
        }
        const qint64 declaracoes = contar(dm(), QStringLiteral("SELECT COUNT(*) FROM KEMST"));
        EXPECT_TRUE(declaracoes == 0 || declaracoes == 192) << declaracoes;
        fecharDm();
        std::string achados;
        try {
            servicos::reparar(banco(), servicos::ReparoValidar | servicos::ReparoCompleto | servicos::ReparoSomenteVerificar
                                           | servicos::ReparoIgnorarChecksum);
        } catch (const banco::ErroBanco &e) {
            achados = e.texto().toStdString();
        }
        ProgressoRegistrado r;
        const QString zip = destinos + QStringLiteral("/morta-%1.zip").arg(espera);
        EXPECT_EQ(executarGerar(zip, dm(), interacao, r), ResultadoManutencao::Concluido) << achados << '\n'
                                                                                          << r.linhas.join(u'\n').toStdString();
        EXPECT_TRUE(comentarioValido(comentarioZip(zip)));
        ProgressoRegistrado janela;
        EXPECT_EQ(CopiaDeSaida(dm(), interacao, janela), ResultadoManutencao::Concluido) << achados;
        fecharDm();
    }
    EXPECT_GT(mortas, 0) << "no import was killed in the middle";
}

// The first start of a new installation (no data folder yet) racing a second process:
// both lock beside the database from the start, even with different temporary folders,
// and what both wrote is there in a sound file.
TEST_F(Falhas, PrimeiroInicioEOutroProcessoUsamAsMesmasTravas)
{
    fecharDm();
    for (int rodada = 0; rodada < 3; ++rodada) {
        SCOPED_TRACE(rodada);
        const QString novo = home() + QStringLiteral("/instalacao%1").arg(rodada);
        const QString bancoNovo = novo + QStringLiteral("/Dados/KEMST.fdb");
        QProcess a, b;
        int k = 0;
        for (QProcess *p : {&a, &b}) {
            const QString tmp = novo + (k == 0 ? QStringLiteral("/tmpA") : QStringLiteral("/tmpB"));
            QDir().mkpath(tmp);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove(QStringLiteral("FIREBIRD_LOCK"));
            env.insert(QStringLiteral("KEMST_HOME"), novo);
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), novo + QStringLiteral("/config"));
            env.insert(QStringLiteral("TMPDIR"), tmp);
            p->setProcessEnvironment(env);
            p->start(pastaBin() + QStringLiteral("/auxiliar_manutencao"),
                     {QStringLiteral("gravar"), k == 0 ? QStringLiteral("PRIMEIRO ") : QStringLiteral("SEGUNDO "),
                      QStringLiteral("60"), QString::number(10000 + 100000 * k)});
            ++k;
        }
        ASSERT_TRUE(a.waitForFinished(60000));
        ASSERT_TRUE(b.waitForFinished(60000));
        EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
        EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();
        const QString travas = QFileInfo(bancoNovo).canonicalPath() + QStringLiteral("/.travas-firebird");
        EXPECT_EQ(QString::fromUtf8(a.readAllStandardOutput()).trimmed(), travas);
        EXPECT_EQ(QString::fromUtf8(b.readAllStandardOutput()).trimmed(), travas);
        EXPECT_TRUE(bancoIntegro(bancoNovo));
        EXPECT_EQ(declarantesCom(bancoNovo, QStringLiteral("PRIMEIRO ")), 60);
        EXPECT_EQ(declarantesCom(bancoNovo, QStringLiteral("SEGUNDO ")), 60);
    }
}

// A backup only reads the database: killed at any step it leaves no preventive copy
// (which a later answer could bring back over newer work). The working folder a kill
// leaves goes at the next start.
TEST_F(Falhas, CopiaDeSegurancaMortaNaoDeixaCopiaPreventiva)
{
    inserirDeclarantes(dm(), 10, QStringLiteral("ANTES "));
    fecharDm();
    const QString tmp = home() + QStringLiteral("/tmp");
    for (const char *passo : {"backup-servidor", "arquivo-compactado", "destino"}) {
        SCOPED_TRACE(passo);
        const Saida s = rodar(pastaBin() + QStringLiteral("/auxiliar_manutencao"),
                              {QStringLiteral("backup"), destinos + QStringLiteral("/morta.zip"),
                               QStringLiteral("passo:") + QString::fromUtf8(passo)},
                              ambienteFilho());
        EXPECT_EQ(s.codigo, -1) << "the child was not killed: " << s.texto.toStdString();
        EXPECT_FALSE(QFile::exists(banco() + QStringLiteral(".old")));
        EXPECT_EQ(contarDeclarantes(dm(), QStringLiteral("ANTES ")), 10);
        fecharDm();
        // the folder of this kill (the start of the next child removed the one before)
        const QStringList mortas = QDir(tmp).entryList({QStringLiteral("kemst-trabalho-*")}, QDir::Dirs | QDir::Hidden);
        EXPECT_EQ(mortas.size(), 1) << mortas.join(u' ').toStdString();
    }
    // the next start of any program
    const Saida s = rodar(pastaBin() + QStringLiteral("/kemst"), {QStringLiteral("listar")}, ambienteFilho());
    EXPECT_EQ(s.codigo, 0) << s.texto.toStdString();
    EXPECT_EQ(QDir(tmp).entryList({QStringLiteral("kemst-trabalho-*")}, QDir::Dirs | QDir::Hidden), QStringList());
}

// A preventive copy left behind, and the user went on working: "--sim" answers the
// questions of a batch, it never goes back to the older copy. The command does its own
// work, the database keeps the later rows, the copy is kept aside.
TEST_F(Falhas, SimNuncaVoltaACopiaPreventiva)
{
    inserirDeclarantes(dm(), 3, QStringLiteral("ANTES "));
    fecharDm();
    ASSERT_TRUE(QFile::copy(banco(), banco() + QStringLiteral(".old")));
    inserirDeclarantes(dm(), 2, QStringLiteral("DEPOIS "), 5000);
    fecharDm();
    const QString zip = destinos + QStringLiteral("/sim.zip");
    const SaidaKemst s = kemst({QStringLiteral("--sim"), QStringLiteral("backup"), zip});
    EXPECT_EQ(s.codigo, 0) << s.err.toStdString();
    EXPECT_TRUE(s.err.contains(QStringLiteral("a cópia preventiva foi guardada em"))) << s.err.toStdString();
    EXPECT_TRUE(comentarioValido(comentarioZip(zip)));
    EXPECT_EQ(contarDeclarantes(dm(), QStringLiteral("DEPOIS ")), 2);
    EXPECT_EQ(contarDeclarantes(dm(), QStringLiteral("ANTES ")), 3);
    fecharDm();
    EXPECT_FALSE(QFile::exists(banco() + QStringLiteral(".old")));
    const auto guardadas = QDir(home() + QStringLiteral("/Dados")).entryList({QStringLiteral("KEMST.fdb.preventiva-*")});
    ASSERT_EQ(guardadas.size(), 1);
    EXPECT_EQ(declarantesCom(home() + QStringLiteral("/Dados/") + guardadas[0], QStringLiteral("DEPOIS ")), 0);
    EXPECT_TRUE(QDir(home() + QStringLiteral("/Dados")).entryList({QStringLiteral("KEMST.fdb.substituido-*")}).isEmpty());
}

// A take-over of version-2 data killed with bulk writing on leaves forced writes off
// and its preventive copy. The next program that opens the database (any kemst
// command) turns forced writes on and keeps the copy aside; the committed rows stay.
TEST_F(Falhas, ImportacaoV2InterrompidaReligaAGravacaoForcada)
{
    fecharDm();
    const Saida morto = rodar(pastaBin() + QStringLiteral("/auxiliar_manutencao"),
                              {QStringLiteral("lote-e-morrer"), QStringLiteral("40")}, ambienteFilho());
    ASSERT_EQ(morto.codigo, -1) << morto.texto.toStdString();
    ASSERT_TRUE(QFile::exists(banco() + QStringLiteral(".old")));
    ASSERT_EQ(gravacaoForcada(banco()), 0);

    const Saida s = rodar(pastaBin() + QStringLiteral("/kemst"), {QStringLiteral("listar")}, ambienteFilho());
    EXPECT_EQ(s.codigo, 0) << s.texto.toStdString();
    EXPECT_EQ(gravacaoForcada(banco()), 1);
    EXPECT_FALSE(QFile::exists(banco() + QStringLiteral(".old")));
    EXPECT_EQ(QDir(home() + QStringLiteral("/Dados")).entryList({QStringLiteral("KEMST.fdb.preventiva-*")}).size(), 1);
    EXPECT_EQ(declarantesCom(banco(), QStringLiteral("LOTE ")), 40);

    // forced writes off and no copy beside the file (nobody bulk-writing): on again
    servicos::gravacaoForcada(banco(), false);
    ASSERT_EQ(gravacaoForcada(banco()), 0);
    const Saida s2 = rodar(pastaBin() + QStringLiteral("/kemst"), {QStringLiteral("listar")}, ambienteFilho());
    EXPECT_EQ(s2.codigo, 0) << s2.texto.toStdString();
    EXPECT_TRUE(s2.texto.contains(QStringLiteral("gravação forçada do Banco de Dados estava desligada")))
        << s2.texto.toStdString();
    EXPECT_EQ(gravacaoForcada(banco()), 1);
}

// The data folder (and the lock folder in it) on a full disk: every command says that
// the disk is full, naming the folder, and ends with an error status instead of dying
// of a bus error; restore and repair say the same instead of blaming another program.
TEST_F(Falhas, DiscoCheioNaPastaDoBancoNaoDerrubaOsProgramas)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "um disco pequeno (tmpfs) só pode ser montado como root";
    const QString zip = prepararCopia();
    fecharDm();
    const QString cheio = home() + QStringLiteral("/cheio");
    QDir().mkpath(cheio);
    const qint64 tamanho = QFileInfo(banco()).size() + 4 * 1024 * 1024;
    const QByteArray opcoes = QByteArrayLiteral("size=") + QByteArray::number(tamanho);
    if (::mount("tmpfs", QFile::encodeName(cheio).constData(), "tmpfs", 0, opcoes.constData()) != 0)
        GTEST_SKIP() << "não foi possível montar um tmpfs: " << std::strerror(errno);
    struct Desmontar {
        QString pasta;
        ~Desmontar() { ::umount2(QFile::encodeName(pasta).constData(), MNT_DETACH); }
    } desmontar{cheio};
    const QString dados = cheio + QStringLiteral("/Dados");
    QDir().mkpath(dados);
    ASSERT_TRUE(QFile::copy(banco(), dados + QStringLiteral("/KEMST.fdb")));
    const QByteArray original = conteudo(dados + QStringLiteral("/KEMST.fdb"));
    {
        // the rest of the disk taken by another file
        QFile enche(cheio + QStringLiteral("/enche"));
        ASSERT_TRUE(enche.open(QIODevice::WriteOnly));
        const QByteArray bloco(4096, 'x');
        while (enche.write(bloco) == bloco.size() && enche.flush()) {}
    }
    // the lock folder beside the database, on the full disk
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &n : ambienteFilho().keys())
        env.insert(n, ambienteFilho().value(n));
    env.remove(QStringLiteral("FIREBIRD_LOCK"));
    env.insert(QStringLiteral("KEMST_HOME"), cheio);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/config-cheio"));
    QDir().mkpath(home() + QStringLiteral("/config-cheio"));
    auto rodarKemst = [&](const QStringList &args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(pastaBin() + QStringLiteral("/kemst"), args);
        p.waitForFinished(120000);
        return Saida{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
    };
    // the status of every failure to open the database
    const QStringList casos[] = {
        {QStringLiteral("listar")},
        {QStringLiteral("--sim"), QStringLiteral("restaurar"), zip},
        {QStringLiteral("--sim"), QStringLiteral("reparar")},
        {QStringLiteral("--sim"), QStringLiteral("backup"), destinos + QStringLiteral("/cheio.zip")},
    };
    for (const QStringList &args : casos) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const Saida s = rodarKemst(args);
        EXPECT_EQ(s.codigo, 3) << s.texto.toStdString();
        EXPECT_TRUE(s.texto.contains(QStringLiteral("O disco está cheio"))) << s.texto.toStdString();
        EXPECT_TRUE(s.texto.contains(dados)) << s.texto.toStdString();
        EXPECT_FALSE(s.texto.contains(QStringLiteral("Outra operação de manutenção"))) << s.texto.toStdString();
    }
    // a program that opened the database before the disk filled up: restore and repair
    // name the full disk
    TDMKEMST &d = dm();
    d.desconectar();
    const QString antes = CaminhoBanco;
    CaminhoBanco = dados + QStringLiteral("/KEMST.fdb");
    for (const bool restaurar : {true, false}) {
        SCOPED_TRACE(restaurar ? "restaurar" : "reparar");
        interacao.registros.clear();
        ProgressoRegistrado r;
        EXPECT_EQ(restaurar ? executarRestaurar(zip, d, interacao, r) : executarCorrigir(d, interacao, r),
                  ResultadoManutencao::Falhou);
        ASSERT_EQ(interacao.registros.size(), 1u);
        EXPECT_TRUE(interacao.registros[0].texto.startsWith(QStringLiteral("O disco está cheio")))
            << interacao.registros[0].texto.toStdString();
        EXPECT_TRUE(interacao.registros[0].texto.contains(dados));
    }
    CaminhoBanco = antes;
    EXPECT_EQ(conteudo(dados + QStringLiteral("/KEMST.fdb")), original);
}

// What processes of this user that no longer run left behind goes at the next start;
// what a running process (or another computer sharing the folder) uses stays.
TEST_F(Falhas, RestosDeProcessosMortosSaoRemovidosNoInicio)
{
    fecharDm();
    const QString morto = QString::number(pidMorto());
    const QString vivo = QString::number(QCoreApplication::applicationPid());
    const QString maquina = marcaDoProcesso().section(u'-', 1);
    const QString tmp = home() + QStringLiteral("/tmp");
    const QString dados = home() + QStringLiteral("/Dados");
    const QString copias = home() + QStringLiteral("/Backup");
    const QString geracao = home() + QStringLiteral("/Arquivos/Temp");
    auto criar = [](const QString &arquivo) {
        QDir().mkpath(QFileInfo(arquivo).absolutePath());
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("resto");
    };
    const QString trabalhoMorto = tmp + QStringLiteral("/kemst-trabalho-%1-%2-a1b2c3").arg(morto, maquina);
    const QString trabalhoVivo = tmp + QStringLiteral("/kemst-trabalho-%1-%2-d4e5f6").arg(vivo, maquina);
    const QString trabalhoOutraMaquina = tmp + QStringLiteral("/kemst-trabalho-%1-outramaquina-g7h8i9").arg(morto);
    const QString parcialMorto = dados + QStringLiteral("/KEMST.fdb.old.parcial-%1-%2-zz9").arg(morto, maquina);
    const QString parcialVivo = dados + QStringLiteral("/KEMST.fdb.old.parcial-%1-%2-yy8").arg(vivo, maquina);
    const QString copiaMorta = copias + QStringLiteral("/bkKEMST.zip.parcial-%1-%2-xx7").arg(morto, maquina);
    criar(trabalhoMorto + QStringLiteral("/copia.gbk"));
    criar(trabalhoVivo + QStringLiteral("/copia.gbk"));
    criar(trabalhoOutraMaquina + QStringLiteral("/copia.gbk"));
    criar(parcialMorto);
    criar(parcialVivo);
    criar(copiaMorta);
    criar(geracao + QStringLiteral("/.gerando-%1-%2").arg(morto, maquina));
    criar(geracao + QStringLiteral("/KST03_012025_123.TXT"));

    const Saida s = rodar(pastaBin() + QStringLiteral("/kemst"), {QStringLiteral("listar")}, ambienteFilho());
    EXPECT_EQ(s.codigo, 0) << s.texto.toStdString();
    EXPECT_FALSE(QFileInfo::exists(trabalhoMorto));
    EXPECT_FALSE(QFileInfo::exists(parcialMorto));
    EXPECT_FALSE(QFileInfo::exists(copiaMorta));
    EXPECT_FALSE(QFileInfo::exists(geracao));
    EXPECT_TRUE(QFileInfo::exists(trabalhoVivo));
    EXPECT_TRUE(QFileInfo::exists(trabalhoOutraMaquina));
    EXPECT_TRUE(QFileInfo::exists(parcialVivo));

    // a generation still running (its mark names a live process) keeps its folder
    criar(geracao + QStringLiteral("/.gerando-%1-%2").arg(vivo, maquina));
    criar(geracao + QStringLiteral("/KST03_012025_123.TXT"));
    EXPECT_EQ(rodar(pastaBin() + QStringLiteral("/kemst"), {QStringLiteral("listar")}, ambienteFilho()).codigo, 0);
    EXPECT_TRUE(QFileInfo::exists(geracao + QStringLiteral("/KST03_012025_123.TXT")));
}

// Working names carry the process: a copy being written beside its destination, and
// the folder of a backup's working files, are private.
TEST_F(Falhas, NomesDeTrabalhoDizemOProcesso)
{
    const QString nome = nomeDeTrabalho(banco(), QStringLiteral("parcial"));
    EXPECT_TRUE(nome.startsWith(banco() + QStringLiteral(".parcial-") + marcaDoProcesso() + u'-')) << nome.toStdString();
    EXPECT_EQ(processoMortoNoNome(nome.mid(nome.indexOf(QStringLiteral(".parcial-")) + 8)), 0);
    const QString morto = QString::number(pidMorto());
    EXPECT_EQ(processoMortoNoNome(QStringLiteral("-%1-%2-abc").arg(morto, marcaDoProcesso().section(u'-', 1))),
              morto.toLongLong());
    EXPECT_EQ(processoMortoNoNome(QStringLiteral("-k2j3h4")), 0); // a name of an earlier version: not decided
}
