// Backup copy, restore, integrity check and repair on the real embedded engine.
#include "core/maintenance/apoio_manutencao.h"
#include "maintenance/arquivo_copia.h"
#include "storage/cifra.h"
#include "storage/configuracoes.h"
#include "maintenance/copia_seguranca.h"
#include "storage/protecao_manutencao.h"
#include "storage/firebird.h"

#include <QFileInfo>
#include <QRandomGenerator>

using namespace kemst;
using namespace kemst::teste;

namespace {

// Fixture for the maintenance tests: each test gets its own home with a database in use, a folder
// for copies and a progress recorder, and reaches `interacao` and `home()` through
// `AmbienteTeste`. The tests then drive the maintenance entry points, `executarGerar`,
// `executarRestaurar` and `executarCorrigir`, against the real engine.
class Manutencao : public AmbienteTeste {
protected:
    void SetUp() override
    {
        // The base setup runs first, so `home()` and the database helpers exist before
        // `usarBanco()` and `dm()` use them.
        AmbienteTeste::SetUp();
        usarBanco();
        // Called only for its effect, before any test body runs.
        dm();
        // names of working files are unique per test, so parallel runs never meet
        sufixo = QString::number(QRandomGenerator::global()->generate64(), 36);
        // Every copy a test makes goes under this folder in the test's home.
        destinos = home() + QStringLiteral("/copias");
        QDir().mkpath(destinos);
    }
    // Builds a copy path from a base name and the per-test suffix; for example, base "ida" and
    // suffix "k3x9" give destinos + "/idak3x9.zip".
    QString arquivo(const QString &base) const { return destinos + u'/' + base + sufixo + QStringLiteral(".zip"); }
    // Path of the live database file inside the test home, used both for raw byte access and for a
    // second attachment.
    QString banco() const { return home() + QStringLiteral("/Dados/KEMST.fdb"); }
    // A leftover "<database>.old" file beside the database is what the tests check to show that no
    // preventive copy stayed behind after an operation.
    bool existeOld() const { return QFile::exists(banco() + QStringLiteral(".old")); }

    QString sufixo;
    QString destinos;
    // Shared by every call in one test, so its lines pile up across calls. Tests that need the
    // last line of a single run use a fresh `ProgressoRegistrado` instead.
    ProgressoRegistrado progresso;
};

// Builds an environment that holds only the two Firebird variables, copied from this process, for
// child tools such as gbak and the command-line program.
QProcessEnvironment ambienteFirebird()
{
    QProcessEnvironment e;
    e.insert(QStringLiteral("FIREBIRD"), qEnvironmentVariable("FIREBIRD"));
    e.insert(QStringLiteral("FIREBIRD_LOCK"), qEnvironmentVariable("FIREBIRD_LOCK"));
    return e;
}

} // namespace

// Pure name and text rules, with no database involved.
TEST(NomesDaCopia, EntradaTraducoesEQuantidade)
{
    // Each pair is a zip path and the entry name expected for it.
    const struct {
        const char16_t *zip, *entrada;
    } nomes[] = {
        {u"/x/bkKEMSTDB_05-03-2017_14-07-09-0042.zip", u"bkKEMSTDB_05-03-2017_14-07-09-0042.gbk"},
        {u"copia.ZIP", u"copia.ZIP.gbk"},
        {u"a.zip.zip", u"a.zip.gbk"},
        {u"/pasta.zip/copia", u"copia.gbk"},
    };
    // Traced cases: the directory is dropped; only a lowercase trailing ".zip" is swapped for
    // ".gbk", so "copia.ZIP" keeps its ".ZIP" and gains ".gbk"; and "a.zip.zip" loses only the
    // last ".zip". For "/pasta.zip/copia", the ".zip" belongs to a folder, so ".gbk" is simply
    // appended to "copia".
    for (const auto &n : nomes)
        EXPECT_EQ(nomeEntradaCopia(QString::fromUtf16(n.zip)), QString::fromUtf16(n.entrada));

    // Each pair is a raw gbak backup line and its expected translation, given the database path
    // "/d/K.fdb" and the file path "/tmp/x.gbk".
    const struct {
        const char16_t *saida, *linha;
    } backup[] = {
        {u"gbak:readied database /d/K.fdb for backup", u" Banco de dados /d/K.fdb preparado para a o Backup."},
        {u"gbak:creating file /tmp/x.gbk", u" Criando Arquivo /tmp/x.gbk"},
        {u"gbak:    writing table KEMSTERROS ", u"   - Gravando Tabela KEM-ST"},
        {u"gbak:    writing table ANEXO1 ", u"   - Gravando Teabela de Anexo 1"},
        {u"gbak:writing filters", u" Granvando Filtros"},
        {u"gbak:closing file, committing, and finishing. 45056 bytes written", u" Finalizando Operação."},
        {u"gbak:    writing domain DM_ANO", u""},
        {u"gbak:    writing data for table KEMST", u""},
    };
    // An expected empty string marks a gbak line that translates to nothing. Each failure message
    // prints the raw input line.
    for (const auto &b : backup)
        EXPECT_EQ(traduzirLinhaBackup(QString::fromUtf16(b.saida), QStringLiteral("/d/K.fdb"), QStringLiteral("/tmp/x.gbk")),
                  QString::fromUtf16(b.linha))
            << QString::fromUtf16(b.saida).toStdString();

    // Same idea for restore output, which needs no paths to translate.
    const struct {
        const char16_t *saida, *linha;
    } restauracao[] = {
        {u"gbak:restoring table KEMSTERROS ", u" Restaurando tabela da KEMST"},
        {u"gbak:restoring table ANEXOEC87 ", u" Restaurando tabela de Anexo EC 87/15"},
        {u"gbak:opened file /tmp/x.gbk ", u" Abrindo arquivo de backup"},
        {u"gbak:    restoring trigger CHECK_1", u" Restaurando Triggers"},
        {u"gbak:   114 records restored ", u""},
    };
    for (const auto &r : restauracao)
        EXPECT_EQ(traduzirLinhaRestauracao(QString::fromUtf16(r.saida)), QString::fromUtf16(r.linha));
}

// A copy is an ordinary zip: one entry named by the rule, which Firebird's own gbak
// restores, and a comment that is not readable but deciphers to the marker.
TEST_F(Manutencao, CopiaAbreComFerramentasPadrao)
{
    // Twenty rows with a known prefix, so the count checked after the gbak restore proves the data
    // went into the entry.
    inserirDeclarantes(dm(), 20, QStringLiteral("COPIA PADRAO "));
    const QString zip = arquivo(QStringLiteral("bkKEMSTDB_teste"));
    // On failure, the collected progress lines are printed to help diagnose the run.
    ASSERT_EQ(executarGerar(zip, dm(), interacao, progresso), ResultadoManutencao::Concluido) << progresso.linhas.join(u'\n').toStdString();
    // A successful copy raises no dialog of any kind.
    EXPECT_TRUE(interacao.registros.empty());
    EXPECT_TRUE(progresso.linhas.contains(QStringLiteral("   - Gravando Tabela de Declarantes")));
    EXPECT_EQ(progresso.linhas.last(), QStringLiteral(" Cópia de Segurança concluída com sucesso."));
    // The last progress step reported must be 100.
    EXPECT_EQ(progresso.ultimoPasso, 100);

    const QString entrada = QStringLiteral("bkKEMSTDB_teste") + sufixo + QStringLiteral(".gbk");
    // "unzip -Z1" lists only entry names, one per line, so the trimmed output must be exactly the
    // one entry.
    const Saida lista = rodar(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip});
    ASSERT_EQ(lista.codigo, 0) << lista.texto.toStdString();
    EXPECT_EQ(lista.texto.trimmed(), entrada);

    const QByteArray comentario = comentarioZip(zip);
    // The stored comment is 15 bytes. It must differ from the marker's plain Latin-1 bytes, yet
    // decipher with the program's key back to the marker text.
    EXPECT_EQ(comentario.size(), 15);
    EXPECT_NE(comentario, QString::fromUtf16(MarcadorCopia).toLatin1());
    EXPECT_EQ(DecodeString(chaveCifra(), comentario), QString::fromUtf16(MarcadorCopia));

    // gbak restores the entry into a new database that holds the rows
    const QString gbk = home() + u'/' + entrada;
    // "-o" overwrites without asking and "-q" keeps it quiet, extracting the .gbk into the test
    // home.
    ASSERT_EQ(rodar(QStringLiteral("unzip"), {QStringLiteral("-o"), QStringLiteral("-q"), zip, QStringLiteral("-d"), home()}).codigo, 0);
    const QString novo = home() + QStringLiteral("/gbak.fdb");
    // "gbak -c" creates a fresh database from the extracted entry, run with only the Firebird
    // variables set.
    const Saida gbak = rodar(QStringLiteral("gbak"), {QStringLiteral("-c"), gbk, novo}, ambienteFirebird());
    ASSERT_EQ(gbak.codigo, 0) << gbak.texto.toStdString();
    banco::Conexao con;
    banco::ParametrosConexao par;
    par.banco = novo;
    con.conectar(par);
    // `consultarUm` yields an optional row; an empty result would fail the following ASSERT.
    const auto l = con.consultarUm(QStringLiteral("SELECT COUNT(*) FROM DECLARANTE WHERE NOME STARTING WITH 'COPIA PADRAO'"));
    ASSERT_TRUE(l);
    EXPECT_EQ(l->inteiro(0), 20);
    // The read transaction is rolled back before detaching.
    con.rollback();
    con.desconectar();

    // no working file and no preventive copy remain
    EXPECT_TRUE(restosTemporarios({entrada, QFileInfo(zip).fileName()}).isEmpty());
    // No "<database>.old" file may remain after a successful copy.
    EXPECT_FALSE(existeOld());
}

// Dialogs are appended to `interacao.registros` across calls, so each refusal below is read at the
// next index: 0, then 1, then 2.
TEST_F(Manutencao, VerificacoesDaPastaEPerguntaDeSobrescrever)
{
    // a folder that does not exist
    EXPECT_EQ(executarGerar(home() + QStringLiteral("/naoexiste/x.zip"), dm(), interacao, progresso), ResultadoManutencao::Cancelado);
    ASSERT_EQ(interacao.registros.size(), 1u);
    EXPECT_EQ(interacao.registros[0].titulo, QStringLiteral("Aviso"));
    EXPECT_EQ(interacao.registros[0].texto,
              QStringLiteral("A pasta escolhida não existe.\rEscolha outro caminho para a realizar a Cópia de Segurança."));

    // the program's own backup folder, whatever the letter case
    QDir().mkpath(home() + QStringLiteral("/bAcKuP"));
    // The folder name is written in mixed case on purpose, since the check must match the
    // program's folder whatever the letter case.
    EXPECT_EQ(executarGerar(home() + QStringLiteral("/bAcKuP/x.zip"), dm(), interacao, progresso), ResultadoManutencao::Cancelado);
    ASSERT_EQ(interacao.registros.size(), 2u);
    EXPECT_TRUE(interacao.registros[1].texto.startsWith(QStringLiteral("A pasta escolhida faz parte do sistema")));
    EXPECT_FALSE(QFile::exists(home() + QStringLiteral("/bAcKuP/x.zip")));
    // Neither refusal above wrote any progress line, which shows both stop before the copy begins.
    EXPECT_TRUE(progresso.linhas.isEmpty());

    // an existing copy: "No" keeps it, "Yes" writes over it
    const QString zip = arquivo(QStringLiteral("existente"));
    {
        QFile f(zip);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("antigo");
    }
    // Sets the answer the next question will get.
    interacao.responder(false);
    EXPECT_EQ(executarGerar(zip, dm(), interacao, progresso), ResultadoManutencao::Cancelado);
    ASSERT_EQ(interacao.registros.size(), 3u);
    EXPECT_TRUE(interacao.registros[2].foiPergunta);
    EXPECT_EQ(interacao.registros[2].texto, QStringLiteral("Já existe uma cópia de segurança no mesmo local escolhido.    \r"
                                                           "Você deseja gravar por cima desta cópia?\r"));
    // Still 6 bytes: answering "No" leaves the old file as it was.
    EXPECT_EQ(QFileInfo(zip).size(), 6);
    interacao.responder(true);
    EXPECT_EQ(executarGerar(zip, dm(), interacao, progresso), ResultadoManutencao::Concluido);
    // After "Yes", the overwritten file carries a valid copy comment.
    EXPECT_TRUE(comentarioValido(comentarioZip(zip)));
}

TEST_F(Manutencao, DestinoQueNaoPodeSerGravadoFalha)
{
    // the destination is a folder: the final copy cannot replace it
    const QString zip = arquivo(QStringLiteral("pasta"));
    // A directory sits at the zip's own path, so the copy can run but the final copy onto the
    // destination must fail.
    QDir().mkpath(zip);
    // Answers "Yes" to the overwrite question, so the run goes on to the failing copy.
    interacao.responder(true);
    EXPECT_EQ(executarGerar(zip, dm(), interacao, progresso), ResultadoManutencao::Falhou);
    EXPECT_TRUE(progresso.linhas.contains(QStringLiteral(
        " A Cópia de segurança falhou. Erro: Não foi possível copiar o arquivo para o destino escolhido.")));
    EXPECT_EQ(progresso.linhas.last(), QStringLiteral(" A Cópia de segurança falhou."));
    // A failed run reports its progress back at 0.
    EXPECT_EQ(progresso.ultimoPasso, 0);
    ASSERT_FALSE(interacao.registros.empty());
    EXPECT_EQ(interacao.registros.back().titulo, QStringLiteral("Erro"));
    EXPECT_TRUE(interacao.registros.back().texto.startsWith(QStringLiteral("Não foi possível fazer a Cópia de Segurança.")));
    // Even on failure, the preventive copy and the working files are removed.
    EXPECT_FALSE(existeOld());
    EXPECT_TRUE(restosTemporarios({QFileInfo(zip).fileName(), nomeEntradaCopia(zip)}).isEmpty());
}

TEST_F(Manutencao, RestauracaoDevolveOsDadosDaCopia)
{
    inserirDeclarantes(dm(), 10, QStringLiteral("ANTES "));
    const QString zip = arquivo(QStringLiteral("ida"));
    ASSERT_EQ(executarGerar(zip, dm(), interacao, progresso), ResultadoManutencao::Concluido);
    // The fourth argument differs from the earlier call; these five rows exist only after the copy
    // was made.
    inserirDeclarantes(dm(), 5, QStringLiteral("DEPOIS "), 5000);
    // The prefix matches all ten "ANTES" rows, as the assertion two lines down demands, so the
    // restore must bring them back.
    dm().conexao().executar(QStringLiteral("DELETE FROM DECLARANTE WHERE NOME STARTING WITH 'ANTES 0000'"));
    dm().commit();
    ASSERT_EQ(contarDeclarantes(dm(), QStringLiteral("ANTES ")), 0);

    int listas = 0;
    // Every list-change notification is ORed into `listas`, so the check is on the union of all
    // bits reported during the restore, not only the last call.
    dm().aoAlterarListas = [&](int b) { listas |= b; };
    ProgressoRegistrado r;
    ASSERT_EQ(executarRestaurar(zip, dm(), interacao, r), ResultadoManutencao::Concluido) << r.linhas.join(u'\n').toStdString();
    // The data module must be attached again once the restore ends.
    EXPECT_TRUE(dm().conectado());
    EXPECT_EQ(listas, 7);
    EXPECT_EQ(contarDeclarantes(dm(), QStringLiteral("ANTES ")), 10);
    // Rows added after the copy are gone, which shows the whole file was replaced rather than
    // merged.
    EXPECT_EQ(contarDeclarantes(dm(), QStringLiteral("DEPOIS ")), 0);
    EXPECT_TRUE(r.linhas.contains(QStringLiteral(" Restaurando tabela de Declarantes")));
    EXPECT_TRUE(r.linhas.contains(QStringLiteral(" Finalizando Operação."))); // the last line of Firebird 3 too
    EXPECT_TRUE(r.linhas.contains(QStringLiteral(" Cópia de Segurança restaurada com sucesso.")));
    EXPECT_FALSE(existeOld());
    // The entry extracted for the restore is cleaned up.
    EXPECT_TRUE(restosTemporarios({nomeEntradaCopia(zip)}).isEmpty());
}

// A zip without the marker (another program's, or ours with its comment replaced) and
// a file that is no zip at all are refused and change nothing.
TEST_F(Manutencao, ArquivoEstranhoERecusado)
{
    const QString zip = arquivo(QStringLiteral("nossa"));
    ASSERT_EQ(executarGerar(zip, dm(), interacao, progresso), ResultadoManutencao::Concluido);
    // Rows added after the copy; they must survive both refused restores.
    inserirDeclarantes(dm(), 3, QStringLiteral("DEPOIS "), 7000);

    const QString estranho = arquivo(QStringLiteral("estranho"));
    ASSERT_TRUE(QFile::copy(zip, estranho));
    // `zip -z` reads a new archive comment from stdin, so the copy keeps its valid entry but loses
    // the marker.
    const Saida z = rodar(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo outro programa | zip -q -z '%1'").arg(estranho)});
    ASSERT_EQ(z.codigo, 0) << z.texto.toStdString();
    const QString lixo = arquivo(QStringLiteral("lixo"));
    {
        QFile f(lixo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 4000 bytes of 'x', which is no zip at all.
        f.write(QByteArray(4000, 'x'));
    }
    for (const QString &a : {estranho, lixo}) {
        ProgressoRegistrado r;
        // Both files are refused before any change; the expected progress lines show the same text
        // for a wrong comment and for a file that is not a zip.
        EXPECT_EQ(executarRestaurar(a, dm(), interacao, r), ResultadoManutencao::Recusado);
        EXPECT_TRUE(r.linhas.contains(QStringLiteral(" O arquivo sendo restaurado não é uma base de dados KEM-ST 3 válida.")));
        EXPECT_EQ(r.linhas.last(), QStringLiteral(" A Restauração da Cópia de Segurança não pode ser executada."));
        EXPECT_EQ(contarDeclarantes(dm(), QStringLiteral("DEPOIS ")), 3);
        EXPECT_FALSE(existeOld());
    }
    // Refusals are reported only in progress lines, never in dialogs.
    EXPECT_TRUE(interacao.registros.empty());
    EXPECT_TRUE(restosTemporarios({nomeEntradaCopia(estranho)}).isEmpty());
}

// A copy of a database from before the EC 87/15 annex restores with the annex's table,
// generator and trigger: the upgrade runs after the restore.
TEST_F(Manutencao, CopiaDeBancoAntigoRestauraAtualizado)
{
    // The data module is closed first so that a different database file can be put in place.
    fecharDm();
    usarBanco(QStringLiteral("KEMST_antigo.fdb"));
    // Each probe commits right away, so no transaction stays open while maintenance runs.
    auto tem = [&](const QString &sql) {
        const auto l = dm().conexao().consultarUm(sql);
        dm().commit();
        return l.has_value();
    };
    const QString tabela = QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ANEXOEC87'");
    ASSERT_FALSE(tem(tabela));
    const QString zip = arquivo(QStringLiteral("antigo"));
    ASSERT_EQ(executarGerar(zip, dm(), interacao, progresso), ResultadoManutencao::Concluido) << progresso.linhas.join(u'\n').toStdString();
    // Making the copy does not upgrade the live database; only the restore brings the annex
    // objects in.
    ASSERT_FALSE(tem(tabela));
    ProgressoRegistrado r;
    ASSERT_EQ(executarRestaurar(zip, dm(), interacao, r), ResultadoManutencao::Concluido) << r.linhas.join(u'\n').toStdString();
    // The restored database now has the annex table, its generator and a trigger on the table.
    EXPECT_TRUE(tem(tabela));
    EXPECT_TRUE(tem(QStringLiteral("SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GEN_ID_EC87'")));
    EXPECT_TRUE(tem(QStringLiteral("SELECT 1 FROM RDB$TRIGGERS WHERE RDB$RELATION_NAME = 'ANEXOEC87'")));
}

// A copy whose backup entry breaks off half-way: the restore fails, the previous
// database is back in place and no preventive copy remains.
TEST_F(Manutencao, RestauracaoQueFalhaDevolveOBancoAnterior)
{
    inserirDeclarantes(dm(), 200, QStringLiteral("INTEIRO "));
    const QString zip = arquivo(QStringLiteral("boa"));
    ASSERT_EQ(executarGerar(zip, dm(), interacao, progresso), ResultadoManutencao::Concluido);
    inserirDeclarantes(dm(), 4, QStringLiteral("DEPOIS "), 9000);

    const QString gbk = home() + QStringLiteral("/cortado.gbk");
    // "unzip -p" streams the single entry to stdout, which is redirected into a plain .gbk file.
    ASSERT_EQ(rodar(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("unzip -p '%1' > '%2'").arg(zip, gbk)}).codigo, 0);
    QFile f(gbk);
    // More than 20000 bytes are needed so the cut lands inside table data. Cutting a 30000-byte
    // file at two thirds, for example, leaves 20000 bytes.
    ASSERT_GT(f.size(), 20000);
    ASSERT_TRUE(f.resize(f.size() * 2 / 3));
    const QString cortado = arquivo(QStringLiteral("cortado"));
    // Re-zipped with a valid copy comment, so the file passes the marker check and fails later,
    // inside gbak.
    arquivo_copia::criar(cortado, gbk, QStringLiteral("cortado.gbk"), comentarioCopia());

    ProgressoRegistrado r;
    // The restore starts and then fails in gbak, and the result is `Falhou` rather than
    // `Recusado`.
    EXPECT_EQ(executarRestaurar(cortado, dm(), interacao, r), ResultadoManutencao::Falhou);
    EXPECT_TRUE(std::any_of(r.linhas.begin(), r.linhas.end(), [](const QString &l) {
        return l.startsWith(QStringLiteral(" A restauração Cópia de Segurança falhou. Erro: "));
    }));
    EXPECT_EQ(r.linhas.last(), QStringLiteral(" A restauração da Cópia de segurança falhou."));
    // Exactly one dialog appears, the error; no question is asked along the way.
    ASSERT_EQ(interacao.registros.size(), 1u);
    EXPECT_EQ(interacao.registros[0].titulo, QStringLiteral("Erro"));
    EXPECT_TRUE(interacao.registros[0].texto.startsWith(QStringLiteral("Não foi possível restaurar a Cópia de Segurança.")));
    EXPECT_FALSE(existeOld());
    EXPECT_TRUE(restosTemporarios({QStringLiteral("cortado.gbk")}).isEmpty());
    // Both the rows from the copy and the ones added later are back, so the database from before
    // the restore is the one in place.
    EXPECT_EQ(contarDeclarantes(dm(), QStringLiteral("INTEIRO ")), 200);
    EXPECT_EQ(contarDeclarantes(dm(), QStringLiteral("DEPOIS ")), 4);
}

TEST_F(Manutencao, ReparoEmBancoIntegro)
{
    inserirDeclarantes(dm(), 50, QStringLiteral("INTEGRO "));
    // "No": nothing changes, no preventive copy remains
    interacao.responder(false);
    EXPECT_EQ(executarCorrigir(dm(), interacao, progresso), ResultadoManutencao::Cancelado);
    ASSERT_EQ(interacao.registros.size(), 1u);
    // On a sound database the repair asks first, and "No" still ends with " Operação concluída.".
    EXPECT_EQ(interacao.registros[0].titulo, QStringLiteral("Pergunta"));
    EXPECT_EQ(progresso.linhas.last(), QStringLiteral(" Operação concluída."));
    EXPECT_FALSE(existeOld());

    // forced: rebuilt, and the rows are there
    interacao.responder(true);
    ProgressoRegistrado r;
    EXPECT_EQ(executarCorrigir(dm(), interacao, r), ResultadoManutencao::Concluido) << r.linhas.join(u'\n').toStdString();
    EXPECT_EQ(r.linhas.last(), QStringLiteral(" Banco de Dados recuperado com sucesso."));
    EXPECT_EQ(contarDeclarantes(dm(), QStringLiteral("INTEGRO ")), 50);
    EXPECT_FALSE(existeOld());
    // The temporary backup made under the Backup folder during the rebuild is removed.
    EXPECT_FALSE(QFile::exists(home() + QStringLiteral("/Backup/tempDB.gbk")));
}

// The rebuild cannot write its file (a plain file stands where the program's Backup
// folder should be): the repair fails after mending and sweeping, and the preventive
// copy takes the database's place again.
TEST_F(Manutencao, ReparoQueFalhaDevolveOBancoAnterior)
{
    inserirDeclarantes(dm(), 30, QStringLiteral("PRESO "));
    {
        // A plain file with the Backup folder's name blocks the rebuild from writing there.
        QFile f(home() + QStringLiteral("/Backup"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no folder");
    }
    interacao.responder(true);
    ProgressoRegistrado r;
    EXPECT_EQ(executarCorrigir(dm(), interacao, r), ResultadoManutencao::Falhou) << r.linhas.join(u'\n').toStdString();
    // The progress shows the copy step was reached before the failure.
    EXPECT_TRUE(r.linhas.contains(QStringLiteral("  - Realizando Cópia ")));
    EXPECT_EQ(r.linhas.last(), QStringLiteral(" A recuperação do Banco de dados falhou."));
    // Two dialogs: the repair question answered "Yes", then the error.
    ASSERT_EQ(interacao.registros.size(), 2u);
    EXPECT_EQ(interacao.registros[1].titulo, QStringLiteral("Erro"));
    EXPECT_EQ(interacao.registros[1].texto, QStringLiteral("Não foi possível recuperar o banco de dados.\rÉ possível que tenha "
                                                           "ficado conexões abertas ou o banco está muito danificado.\rTente novamente."));
    EXPECT_FALSE(existeOld());
    // All 30 rows are readable again from the database that was put back.
    EXPECT_EQ(contarDeclarantes(dm(), QStringLiteral("PRESO ")), 30);
}

// Another attachment holds the database: the check cannot run beside it. Repair and copy
// stop with a plain message, nothing was changed and no preventive copy is left behind.
TEST_F(Manutencao, BancoEmUsoImpedeVerificacao)
{
    inserirDeclarantes(dm(), 5, QStringLiteral("EM USO "));
    banco::Conexao outra;
    banco::ParametrosConexao par;
    par.banco = banco();
    // A second attachment to the same file, kept open across both calls below.
    outra.conectar(par);
    interacao.responder(true);
    EXPECT_EQ(executarCorrigir(dm(), interacao, progresso), ResultadoManutencao::EmUso);
    EXPECT_FALSE(existeOld());
    // The copy is also stopped, and no zip file is created.
    EXPECT_EQ(executarGerar(arquivo(QStringLiteral("emuso")), dm(), interacao, progresso), ResultadoManutencao::EmUso);
    EXPECT_FALSE(QFile::exists(arquivo(QStringLiteral("emuso"))));
    ASSERT_EQ(interacao.registros.size(), 2u);
    for (const auto &m : interacao.registros)
        EXPECT_TRUE(m.texto.startsWith(QStringLiteral("O Banco de Dados está sendo usado por outro programa ou computador")));
    // Detached before the final count so the test leaves no extra attachment behind.
    outra.desconectar();
    EXPECT_EQ(contarDeclarantes(dm(), QStringLiteral("EM USO ")), 5);
}

// A data page damaged on purpose: the check answers unsound, the copy is refused, the
// repair (asked no question) rebuilds the file and keeps what could be read.
TEST_F(Manutencao, PaginaDanificadaEDetectadaEReparada)
{
    // Enough rows for the marked row to land on a data page well past the header.
    const int total = 3000;
    inserirDeclarantes(dm(), total, QStringLiteral("DANIFICADO "));
    // The engine must release the file before its bytes are edited directly.
    fecharDm();

    QFile f(banco());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray d = f.readAll();
    // Reads bytes 16 and 17 of the header page as a little-endian 16-bit page size; for example,
    // bytes 0x00 and 0x20 give 8192.
    const int pagina = quint8(d[16]) | (quint8(d[17]) << 8);
    ASSERT_TRUE(pagina == 4096 || pagina == 8192 || pagina == 16384) << pagina;
    // The offset of one known row's text locates a data page that holds table rows.
    const qsizetype onde = d.indexOf(QByteArrayLiteral("DANIFICADO 01500"));
    ASSERT_GT(onde, 0);
    // Rounds down to the start of that page, then moves a third of the way in. With offset 123456
    // and page size 8192, the page starts at 122880 and the write begins at 125610.
    const qint64 inicio = onde / pagina * pagina;
    ASSERT_TRUE(f.seek(inicio + pagina / 3));
    // 300 bytes of 0xFF overwrite part of that page.
    f.write(QByteArray(300, '\xFF'));
    f.close();

    EXPECT_FALSE(VerificarBanco());

    const QString zip = arquivo(QStringLiteral("danificado"));
    // The copy is refused as corrupt, yet the test below still finds a zip at the path.
    EXPECT_EQ(executarGerar(zip, dm(), interacao, progresso), ResultadoManutencao::Corrompido);
    EXPECT_TRUE(progresso.linhas.contains(QStringLiteral(" Foi detectado que o Banco de Dados está corrompido.")));
    // no backup of a damaged database: the file as it is, marked as such
    EXPECT_FALSE(comentarioValido(comentarioZip(zip)));
    // The zip's comment fails the normal check and passes the damaged-copy check instead.
    EXPECT_TRUE(comentarioCopiaDanificadaValido(comentarioZip(zip)));
    // Removed so the final copy at the end of the test writes a new file rather than asking to
    // overwrite.
    QFile::remove(zip);
    EXPECT_FALSE(existeOld());

    // Rows of DECLARANTE that can still be read per table before the repair; a value missing from
    // the map is taken as 0.
    const qint64 legiveisAntes = contarLinhasPorTabela(banco()).value(QStringLiteral("DECLARANTE"));
    ProgressoRegistrado r;
    // No answer is set for this repair, and the comment above says damage leads to no question.
    EXPECT_EQ(executarCorrigir(dm(), interacao, r), ResultadoManutencao::Concluido) << r.linhas.join(u'\n').toStdString();
    EXPECT_TRUE(r.linhas.contains(QStringLiteral(" Banco de Dados recuperado com sucesso.")));
    EXPECT_TRUE(VerificarBanco());
    const qint64 restantes = contarDeclarantes(dm(), QStringLiteral("DANIFICADO "));
    // More than half of the 3000 rows, that is above 1500, must survive, and never more than were
    // inserted.
    EXPECT_GT(restantes, total / 2);
    EXPECT_LE(restantes, total);
    // rows readable before and lost by the mend: no question was asked (damage was
    // found), but the user is told per table what was lost and the database from before
    // the repair is kept
    const QStringList guardados = QDir(home() + QStringLiteral("/Dados")).entryList({QStringLiteral("KEMST.fdb.antes-do-reparo-*")});
    // Which branch runs depends on whether the rebuild lost rows that were readable before it.
    if (restantes != legiveisAntes) {
        ASSERT_EQ(interacao.registros.size(), 1u);
        EXPECT_FALSE(interacao.registros[0].foiPergunta);
        EXPECT_TRUE(interacao.registros[0].texto.contains(QStringLiteral("Tabela DECLARANTE: ")))
            << interacao.registros[0].texto.toStdString();
        EXPECT_TRUE(std::any_of(r.linhas.begin(), r.linhas.end(),
                                [](const QString &l) { return l.startsWith(QStringLiteral("   - Tabela DECLARANTE: ")); }));
        // Exactly one file from before the repair is kept next to the database.
        ASSERT_EQ(guardados.size(), 1);
        banco::Conexao antes;
        banco::ParametrosConexao par;
        par.banco = home() + QStringLiteral("/Dados/") + guardados[0];
        // The kept file must still open with a normal attachment.
        antes.conectar(par);   // the copy from before the repair opens
        antes.desconectar();
        // Removed so the test leaves only the repaired database behind.
        QFile::remove(par.banco);
    } else {
        EXPECT_TRUE(interacao.registros.empty());
        EXPECT_TRUE(guardados.isEmpty());
    }
    const auto estados = dm().conexao().consultarUm(QStringLiteral("SELECT COUNT(*) FROM ESTADOS"));
    dm().commit();
    ASSERT_TRUE(estados);
    // The ESTADOS table must hold 28 rows after the repair.
    EXPECT_EQ(estados->inteiro(0), 28);
    EXPECT_FALSE(existeOld());

    // and now the copy is made
    EXPECT_EQ(executarGerar(zip, dm(), interacao, progresso), ResultadoManutencao::Concluido);
}

// kemst drives the same steps; a script can test the exit codes.
TEST_F(Manutencao, LinhaDeComando)
{
    inserirDeclarantes(dm(), 7, QStringLiteral("CLI "));
    // Closed so the command-line program works on the file alone.
    fecharDm();
    QProcessEnvironment env = ambienteFirebird();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/config"));
    const QString kemst = pastaBin() + QStringLiteral("/kemst");
    const QString zip = arquivo(QStringLiteral("cli"));

    // Exit code 0 means success; the output is printed on failure.
    Saida s = rodar(kemst, {QStringLiteral("backup"), zip}, env);
    ASSERT_EQ(s.codigo, 0) << s.texto.toStdString();
    EXPECT_TRUE(comentarioValido(comentarioZip(zip)));
    s = rodar(kemst, {QStringLiteral("backup"), zip}, env);   // exists; the answer is no
    // The second backup to the same path must end with a nonzero status.
    EXPECT_NE(s.codigo, 0);
    s = rodar(kemst, {QStringLiteral("verificar-banco")}, env);
    EXPECT_EQ(s.codigo, 0) << s.texto.toStdString();
    s = rodar(kemst, {QStringLiteral("restaurar"), zip}, env);
    EXPECT_EQ(s.codigo, 0) << s.texto.toStdString();
    // The settings file is not a copy, so the restore must fail and say the file is not valid.
    s = rodar(kemst, {QStringLiteral("restaurar"), home() + QStringLiteral("/config/KEMST3.conf")}, env);
    EXPECT_NE(s.codigo, 0);
    EXPECT_TRUE(s.texto.contains(QStringLiteral("não é uma base de dados KEM-ST 3 válida")));
    // "--forcar" runs the repair without a question being answered.
    s = rodar(kemst, {QStringLiteral("reparar"), QStringLiteral("--forcar")}, env);
    EXPECT_EQ(s.codigo, 0) << s.texto.toStdString();
    EXPECT_TRUE(s.texto.contains(QStringLiteral("Banco de Dados recuperado com sucesso.")));
    EXPECT_EQ(contarDeclarantes(dm(), QStringLiteral("CLI ")), 7);
}

// With another program attached, restoring or repairing would replace the file under it:
// both stop before anything is touched and say why.
TEST_F(Manutencao, RestaurarERepararRecusamBancoEmUsoPorOutros)
{
    inserirDeclarantes(dm(), 3, QStringLiteral("ANTES "));
    const QString zip = arquivo(QStringLiteral("emuso"));
    ASSERT_EQ(executarGerar(zip, dm(), interacao, progresso), ResultadoManutencao::Concluido);
    inserirDeclarantes(dm(), 2, QStringLiteral("DEPOIS "), 5000);
    // No other attachment may exist yet.
    EXPECT_EQ(outrasConexoes(dm()), 0);

    // another program: isql attached to the same file, waiting for input
    QProcess outro;
    // Unlike `ambienteFirebird`, the full system environment is kept here, with the Firebird
    // variables set on top.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), qEnvironmentVariable("FIREBIRD"));
    env.insert(QStringLiteral("FIREBIRD_LOCK"), qEnvironmentVariable("FIREBIRD_LOCK"));
    outro.setProcessEnvironment(env);
    outro.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), banco()});
    ASSERT_TRUE(outro.waitForStarted(10000));
    outro.write("SELECT COUNT(*) FROM DECLARANTE;\n");
    // Reading the query's answer shows isql is attached, not merely started.
    ASSERT_TRUE(outro.waitForReadyRead(20000)); // attached and answering
    // `outrasConexoes` now sees exactly that one attachment.
    EXPECT_EQ(outrasConexoes(dm()), 1);

    // Cleared so the indices below count only this restore's dialogs.
    interacao.registros.clear();
    ProgressoRegistrado r;
    EXPECT_EQ(executarRestaurar(zip, dm(), interacao, r), ResultadoManutencao::EmUso);
    ASSERT_EQ(interacao.registros.size(), 1u);
    EXPECT_TRUE(interacao.registros[0].texto.startsWith(
        QStringLiteral("O Banco de Dados está sendo usado por outro programa ou computador (1 conexão(ões) aberta(s)).")));
    EXPECT_FALSE(existeOld());
    // The live rows are untouched by the refused restore.
    EXPECT_EQ(contarDeclarantes(dm(), QStringLiteral("DEPOIS ")), 2);

    interacao.registros.clear();
    interacao.responder(true);
    ProgressoRegistrado c;
    EXPECT_EQ(executarCorrigir(dm(), interacao, c), ResultadoManutencao::EmUso);
    ASSERT_EQ(interacao.registros.size(), 1u);
    // The repair refuses before asking anything, so the only dialog is the message.
    EXPECT_FALSE(interacao.registros[0].foiPergunta);
    EXPECT_FALSE(existeOld());

    // kemst verificar-banco: the same plain message and its own exit status
    dm().desconectar();
    QProcessEnvironment ambiente = ambienteFirebird();
    ambiente.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/config"));
    const Saida v = rodar(pastaBin() + QStringLiteral("/kemst"), {QStringLiteral("verificar-banco")}, ambiente);
    // This case has its own exit status, 6, distinct from 0.
    EXPECT_EQ(v.codigo, 6) << v.texto.toStdString();
    EXPECT_TRUE(v.texto.contains(QStringLiteral("O Banco de Dados está sendo usado por outro programa ou computador")))
        << v.texto.toStdString();

    // the other program's rows reach the same file that we keep reading
    outro.write("INSERT INTO DECLARANTE (CPF, NOME, DDDFONE) VALUES (77, 'OUTRO', 11);\nCOMMIT;\nQUIT;\n");
    // Closing stdin after QUIT lets isql finish reading and exit.
    outro.closeWriteChannel();
    ASSERT_TRUE(outro.waitForFinished(20000));
    // The row that isql committed is read through our own connection, so both used the same file.
    EXPECT_EQ(contarDeclarantes(dm(), QStringLiteral("OUTRO")), 1);
    // After isql exits, no other attachment remains.
    EXPECT_EQ(outrasConexoes(dm()), 0);

    // alone again, the restore runs
    ProgressoRegistrado r2;
    EXPECT_EQ(executarRestaurar(zip, dm(), interacao, r2), ResultadoManutencao::Concluido) << r2.linhas.join(u'\n').toStdString();
    // The restore replaced the file, so the rows added after the copy are gone again.
    EXPECT_EQ(contarDeclarantes(dm(), QStringLiteral("DEPOIS ")), 0);
}
