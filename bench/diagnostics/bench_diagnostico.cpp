// Times a whole diagnostic run (the seven examinations with their pauses, the integrity
// check included, the report written after each) on a database of 10 000 declarations,
// and Firebird's own full validation (gfix -v -full) of the same file in the same run.
// The run may take at most the validation plus 2 s. Prints the median of each.
//   bench_diagnostico [repeticoes]
// The web page is asked of a local port that refuses at once, so the figure does not
// depend on the network of the machine.
#include "storage/configuracoes.h"
#include "diagnostics/diagnostico.h"
#include "storage/dmkemst.h"
#include "storage/interacao.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kemst;

namespace {

// Takes the vector by value, so sorting leaves the caller's list untouched. For an even count it
// returns the upper of the two middle values: {3, 1, 4, 2} sorts to {1, 2, 3, 4}, and index 2
// gives 3. It must not get an empty vector, and main never passes one, since it always runs at
// least one repetition.
double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// gfix's output goes straight to this program's console. Success needs three things: gfix finishes
// within 600 000 ms (ten minutes), it exits normally, and it returns code 0. A timeout or a crash
// counts as a failure.
bool gfix(const QString &banco)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral("gfix"), {QStringLiteral("-v"), QStringLiteral("-full"), banco});
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Inserts one declarant, then lets the server loop in a single EXECUTE BLOCK: 100 taxpayers with
// 100 declarations each, 10 000 KEMST rows in all. The month is MOD(P, 12) + 1 and the year is
// 2010 + P / 12, so P = 99 gives month 4 of 2018 and every key of a taxpayer differs. The commit
// at the end is what makes the rows visible to the runs that follow.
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
    // A missing argument gives 3. A non-numeric argument or 0 makes atoi return 0, and std::max
    // raises it to 1.
    const int repeticoes = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const QString bin = QStringLiteral(KEMST_BENCH_BIN);
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kemst-bench-XXXXXX"));
    qputenv("FIREBIRD", QFile::encodeName(bin + QStringLiteral("/firebird")));
    qputenv("KEMST_PLUGINS", QFile::encodeName(bin));
    // The lock folder is created before FIREBIRD_LOCK points at it. The engine, the home folder
    // and QSettings are all directed into the temporary folder.
    QDir().mkpath(dir.path() + QStringLiteral("/lock"));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(dir.path() + QStringLiteral("/lock")));
    qputenv("KEMST_HOME", QFile::encodeName(dir.path()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path() + QStringLiteral("/config"));
    QDir().mkpath(dir.path() + QStringLiteral("/Dados"));
    const QString banco = dir.path() + QStringLiteral("/Dados/KEMST.fdb");
    // Without the delivered database there is nothing to measure, so the run stops with exit code
    // 1.
    if (!QFile::copy(bin + QStringLiteral("/banco/KEMST.fdb"), banco)) {
        std::fprintf(stderr, "sem o banco entregue em %s\n", qPrintable(bin));
        return 1;
    }
    // Gives the copy owner read and write permission, so the engine can write to it.
    QFile(banco).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    // The scripted interaction and the data module are installed as the process-wide defaults
    // before any database work.
    InteracaoRoteirizada interacao;
    definirInteracaoPadrao(&interacao);
    TDMKEMST dm(&interacao);
    definirDMKEMST(&dm);
    // This setting is written once, before the runs, and every Diagnostico built in the loop sees
    // it.
    CriarConfig(QStringLiteral("Diagnostico"), QStringLiteral("Site"), QStringLiteral("http://127.0.0.1:9"));
    preencher(dm);
    // An empty result prints 0 declarations.
    const auto n = dm.conexao().consultarUm(QStringLiteral("SELECT COUNT(*) FROM KEMST"));
    dm.commit();
    std::printf("declaracoes: %lld, banco: %lld bytes, repeticoes: %d\n", n ? n->inteiro(0) : 0LL,
                static_cast<long long>(QFileInfo(banco).size()), repeticoes);

    std::vector<double> execucao, validacao;
    for (int k = 0; k < repeticoes; ++k) {
        QElapsedTimer t;
        // A fresh Diagnostico is built for each repetition, and the timer starts after it is
        // constructed, so only executar is timed.
        diag::Diagnostico d(diag::sistemaPadrao(), &dm);
        t.start();
        const bool ok = d.executar();
        execucao.push_back(t.nsecsElapsed() / 1e6);
        // A run counts only if executar succeeds, yields one list per examination, and the list at
        // index 4, the one the message ties to integrity, holds nothing but eNone. Otherwise the
        // program exits with 2 before any gfix runs.
        if (!ok || d.listas().size() != diag::NumeroExames || d.listas().at(4) != diag::TListErrors{diag::eNone}) {
            std::fprintf(stderr, "o diagnóstico não verificou a integridade\n");
            return 2;
        }
        // The program's own connection is committed and closed before gfix opens the same file. It
        // is reopened after the validation for the next repetition.
        dm.commit();
        dm.desconectar();
        t.start();
        // If gfix fails, the program exits with 3 and prints no figures.
        if (!gfix(banco))
            return 3;
        validacao.push_back(t.nsecsElapsed() / 1e6);
        dm.conectar();
    }
    // The bound is e ≤ v + 2000 ms. For example, with v = 5000, e = 6800 prints OK, while e = 7100
    // is over the limit and exits with 4.
    const double e = mediana(execucao), v = mediana(validacao);
    std::printf("diagnostico completo %8.1f ms   gfix -v -full %8.1f ms   diferenca %+8.1f ms (limite +2000 ms) %s\n", e, v,
                e - v, e <= v + 2000 ? "OK" : "ACIMA DO LIMITE");
    // Clears the default, so it no longer points at the local interaction once that object is
    // destroyed.
    definirInteracaoPadrao(nullptr);
    return e <= v + 2000 ? 0 : 4;
}
