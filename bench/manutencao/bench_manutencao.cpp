// Times the backup copy (services backup + archive + copy) and the restore (extract +
// services restore + upgrade check + connect) of a database with 10 000 declarations,
// and Firebird's own gbak doing the backup and the restore of the same database in the
// same run. Prints the median of each and the ratios.
//   bench_manutencao [repeticoes]
#include "storage/configuracoes.h"
#include "maintenance/copia_seguranca.h"
#include "storage/dmkemst.h"
#include "storage/interacao.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kemst;

namespace {

// There is no empty check; repeticoes is at least 1, so every vector holds at least one value. An
// even count picks the upper middle value.
double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs gbak found on the PATH, with its output forwarded to this process. It waits up to 600000 ms
// (ten minutes) and succeeds only on a normal exit with code 0.
bool gbak(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral("gbak"), args);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// One EXECUTE BLOCK writes 100 taxpayers with 100 declarations each, 10 000 in all. The period P
// maps to month MOD(P, 12) + 1 and year 2010 + P / 12, so P = 13 gives 2/2011 and every key is
// distinct.
void preencher(TDMKEMST &dm)
{
    auto &c = dm.conexao();
    c.executar(QStringLiteral("INSERT INTO DECLARANTE (CPF, NOME, CARGO, DDDFONE) VALUES (12345678909, 'DECLARANTE', 'DIRETOR', 51)"));
    c.executarDireto(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE U INTEGER = 0; DECLARE P INTEGER; BEGIN "
        "WHILE (U < 100) DO BEGIN "
        "  INSERT INTO CONTRIBUINTE (UFFAV, CGCTE, CNPJ, NOME, UF) VALUES (MOD(:U, 27) + 1, 'IE' || :U, 11222333000181, 'CONTRIBUINTE ' || :U, 20); "
        "  P = 0; "
        "  WHILE (P < 100) DO BEGIN "
        "    INSERT INTO KEMST (GUF, GCGCTE, GMES, GANO, INCONSISTENTE, RETIFICACAO, SEMMOVIMENTO, DISTRIBUIDOR, TRANSFERENCIA, "
        "      OBSERVACAO, LOCAL, DATA, CPFDECLARANTE, CNPJCONTRIBUINTE, PRODUTOS, IPI, DESPESAS, BASEPROP, ICMSPROP, BASESUBST, "
        "      RETIDO, DEVOLUCAO, RESSARCIM, CRANTERIOR, CRSEGUINTE, RECOLHER, AUTUACOES, REPASSE, REPASSEOUT, DEVIDO, SISTEMAPROPRIO) "
        "    VALUES (MOD(:U, 27) + 1, 'IE' || :U, MOD(:P, 12) + 1, 2010 + :P / 12, 'N', 'N', 'N', 'N', 'N', "
        "      'DECLARACAO DE TESTE ' || :U || '/' || :P, 'PORTO ALEGRE', '10052016', 12345678909, 11222333000181, "
        "      1000.5 * :P, 10, 20, 30, 40, 50, 60, 0, 0, 0, 0, 60, 0, 0, 0, 0, 'N'); "
        "    P = P + 1; "
        "  END "
        "  U = U + 1; "
        "END END"));
    dm.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // At least one repetition, five unless given.
    const int repeticoes = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QString bin = QStringLiteral(KEMST_BENCH_BIN);
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kemst-bench-XXXXXX"));
    qputenv("FIREBIRD", QFile::encodeName(bin + QStringLiteral("/firebird")));
    QDir().mkpath(dir.path() + QStringLiteral("/lock"));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(dir.path() + QStringLiteral("/lock")));
    qputenv("KEMST_HOME", QFile::encodeName(dir.path()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path() + QStringLiteral("/config"));
    QDir().mkpath(dir.path() + QStringLiteral("/Dados"));
    const QString banco = dir.path() + QStringLiteral("/Dados/KEMST.fdb");
    if (!QFile::copy(bin + QStringLiteral("/banco/KEMST.fdb"), banco)) {
        std::fprintf(stderr, "sem o banco entregue em %s\n", qPrintable(bin));
        return 1;
    }
    QFile(banco).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    InteracaoRoteirizada interacao;
    definirInteracaoPadrao(&interacao);
    TDMKEMST dm(&interacao);
    definirDMKEMST(&dm);
    preencher(dm);
    const auto n = dm.conexao().consultarUm(QStringLiteral("SELECT COUNT(*) FROM KEMST"));
    dm.commit();
    // The count is read before disconnecting; the timed rounds start with no open connection.
    dm.desconectar();
    // A query that returns no row prints 0.
    std::printf("declaracoes: %lld, banco: %lld bytes, repeticoes: %d\n", n ? n->inteiro(0) : 0LL,
                static_cast<long long>(QFileInfo(banco).size()), repeticoes);

    const QString zip = dir.path() + QStringLiteral("/copia.zip");
    const QString gbk = dir.path() + QStringLiteral("/gbak.gbk");
    const QString restaurado = dir.path() + QStringLiteral("/gbak.fdb");
    std::vector<double> nossoBackup, gbakBackup, nossoRestore, gbakRestore;
    for (int k = 0; k < repeticoes; ++k) {
        QElapsedTimer t;
        ProgressoNulo nulo;
        {
            ProgressoCopia p(nulo);
            t.start();
            if (!GerarCopia(zip, p))
                return 2;
            // Every time is stored in milliseconds: nanoseconds divided by 1e6.
            nossoBackup.push_back(t.nsecsElapsed() / 1e6);
        }
        // Removes the previous round's .gbk, so gbak -b writes a fresh file each round.
        QFile::remove(gbk);
        t.start();
        // Each failing step exits with its own code, from 2 to 5.
        if (!gbak({QStringLiteral("-b"), banco, gbk}))
            return 3;
        gbakBackup.push_back(t.nsecsElapsed() / 1e6);

        {
            ProgressoCopia p(nulo, ProgressoCopia::Restauracao);
            t.start();
            if (!RestaurarCopia(zip, dm, p))
                return 4;
            nossoRestore.push_back(t.nsecsElapsed() / 1e6);
            // Disconnects after each restore, so every round begins in the same state as the
            // first.
            dm.desconectar();
        }
        t.start();
        // -rep replaces the database restored in the previous round.
        if (!gbak({QStringLiteral("-rep"), gbk, restaurado}))
            return 5;
        gbakRestore.push_back(t.nsecsElapsed() / 1e6);
    }
    const double nb = mediana(nossoBackup), gb = mediana(gbakBackup), nr = mediana(nossoRestore), gr = mediana(gbakRestore);
    std::printf("backup:    GerarCopia %8.1f ms   gbak -b   %8.1f ms   razao %.2f\n", nb, gb, nb / gb);
    std::printf("restauro:  RestaurarCopia %5.1f ms   gbak -rep %8.1f ms   razao %.2f\n", nr, gr, nr / gr);
    std::printf("arquivo .zip: %lld bytes, .gbk do gbak: %lld bytes\n", static_cast<long long>(QFileInfo(zip).size()),
                static_cast<long long>(QFileInfo(gbk).size()));
    definirInteracaoPadrao(nullptr);
    return 0;
}
