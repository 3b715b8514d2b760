// Generation of the transmission files of 1 000 consistent declarations, each way on its
// own copy of the same database, in one run:
//  - "kemst gerar", the whole process: files per second against the target;
//  - the engine's floor beside it: the same 1 000 declarations read, stamped with their
//    generation date and committed one by one, as the generation must do, with nothing
//    else (the price of the commits on this disk);
//  - the window "Gerar Arquivo" as a user drives it (list all, "&Todas", "&Gerar", the
//    closing question answered "Não").
// Wall-clock and CPU times are printed side by side: on a loaded machine the CPU time
// says what the program costs, the wall-clock time what the disk and the others add.
//   bench_geracao [kemst]     (another build's kemst program, to compare builds)
#include "storage/auxiliares.h"
#include "declaration/calculos.h"
#include "storage/configuracoes.h"
#include "storage/dmkemst.h"
#include "gui/comum/escolha_arquivos.h"
#include "storage/interacao.h"
#include "gui/transmission/janela_guias.h"
#include "validation/regras.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <ctime>
#include <sys/resource.h>

using namespace kemst;

namespace {

constexpr int Taxpayers = 10, PorContribuinte = 100; // 1 000 declarations
constexpr qint64 Cpf = 52998224725, Cnpj = 11222333000181;

QString ie(int k) { return QStringLiteral("9000000000%1").arg(k, 2, 10, QLatin1Char('0')); }

void preencher(TDMKEMST &dm)
{
    Declarante d;
    d.cpf = Cpf;
    d.nome = QStringLiteral("Maria Silva");
    d.cargo = QStringLiteral("Contadora");
    d.dddFone = 11;
    d.nroFone = 33334444;
    d.email = QStringLiteral("maria@exemplo.com.br");
    dm.declInsert(d);
    for (int t = 0; t < Taxpayers; ++t) {
        Contribuinte c;
        c.uffav = CodigoUFQX;
        c.cgcte = ie(t);
        c.cnpj = Cnpj;
        c.nome = QStringLiteral("Comercial %1 Ltda").arg(t);
        c.endereco = QStringLiteral("Rua A, 1");
        c.municipio = QStringLiteral("Cidade");
        c.uf = CodigoUFQX;
        dm.contInsert(c);
        for (int p = 0; p < PorContribuinte; ++p) {
            Declaracao g;
            g.chave = {CodigoUFQX, ie(t), p % 12 + 1, 2016 + p / 12};
            g.local = QStringLiteral("Cidade");
            g.data = QStringLiteral("15") + QString::number(g.chave.gmes).rightJustified(2, u'0') + QString::number(g.chave.gano);
            g.cpfDeclarante = Cpf;
            g.cnpjContribuinte = Cnpj;
            g.produtos = Dinheiro::deReais(1000);
            g.baseSubst = Dinheiro::deReais(1000);
            g.retido = Dinheiro::deReais(100);
            g.inconsistente = QStringLiteral("N");
            CalcularTotais(g, true);
            dm.kemstInsert(g);
            const int mes = g.chave.gmes == 12 ? 1 : g.chave.gmes + 1;
            const int ano = g.chave.gmes == 12 ? g.chave.gano + 1 : g.chave.gano;
            dm.vencInsert({g.chave,
                           QStringLiteral("10") + QString::number(mes).rightJustified(2, u'0') + QString::number(ano),
                           g.recolher, Dinheiro()});
        }
    }
    dm.commit();
}

int contar(const QString &pasta) { return int(QDir(pasta).entryList({QStringLiteral("*.QXD")}, QDir::Files).size()); }

// CPU seconds of this process (every thread), and of its finished children.
double cpuProprio()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
double cpuFilhos()
{
    rusage r{};
    getrusage(RUSAGE_CHILDREN, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// Points the programs at the data folder `home` (its database in Dados/).
void usarPasta(const QString &home)
{
    qputenv("KEMST_HOME", QFile::encodeName(home));
    qputenv("KEMST_WINDIR", QFile::encodeName(home));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home + QStringLiteral("/config"));
}

// A data folder holding a copy of the prepared database.
QString copiaDoBanco(const QString &raiz, const QString &nome, const QString &banco)
{
    const QString home = raiz + u'/' + nome;
    QDir().mkpath(home + QStringLiteral("/Dados"));
    QFile::copy(banco, home + QStringLiteral("/Dados/KEMST.fdb"));
    QFile(home + QStringLiteral("/Dados/KEMST.fdb")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return home;
}

const char *meta(bool atingida) { return atingida ? "atingida" : "NÃO atingida"; }

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString bin = QStringLiteral(KEMST_BENCH_BIN);
    QTemporaryDir raiz(QDir::tempPath() + QStringLiteral("/kemst-bench-geracao-XXXXXX"));
    QTemporaryDir trava(QDir::tempPath() + QStringLiteral("/kemst-lock-XXXXXX"));
    qputenv("FIREBIRD", QFile::encodeName(bin + QStringLiteral("/firebird")));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(trava.path()));
    qputenv("KEMST_PLUGINS", QFile::encodeName(bin));
    const QString preparo = copiaDoBanco(raiz.path(), QStringLiteral("preparo"), bin + QStringLiteral("/banco/KEMST.fdb"));
    usarPasta(preparo);

    InteracaoRoteirizada respostas(false); // the closing question: "Não"
    definirInteracaoPadrao(&respostas);
    QVector<ChaveDeclaracao> chaves;
    {
        TDMKEMST dm(&respostas);
        carregarEstados(dm.estados());
        preencher(dm);
        // the rules of the generation's gate: every declaration must pass them
        int comAchados = 0;
        for (const auto &l : dm.gerarGrid()) {
            comAchados += !ConsisteGuia(dm, l.chave).isEmpty();
            chaves << l.chave;
        }
        dm.commit();
        if (comAchados) {
            std::fprintf(stderr, "%d declarações de teste com achados\n", comAchados);
            return 1;
        }
    }
    const QString banco = preparo + QStringLiteral("/Dados/KEMST.fdb");
    const QString homeJanela = copiaDoBanco(raiz.path(), QStringLiteral("janela"), banco);
    const QString homePiso = copiaDoBanco(raiz.path(), QStringLiteral("piso"), banco);
    const QString homeKemst = copiaDoBanco(raiz.path(), QStringLiteral("kemst"), banco);
    const QString pastaJanela = homeJanela + QStringLiteral("/saida");
    const QString pastaKemst = homeKemst + QStringLiteral("/saida");
    QDir().mkpath(pastaJanela);
    QDir().mkpath(pastaKemst);
    const QString hoje = QDate::currentDate().toString(QStringLiteral("ddMMyyyy"));

    // the window
    double tJanela = 0, tGerar = 0, cpuJanela = 0;
    {
        usarPasta(homeJanela);
        TDMKEMST dm(&respostas);
        definirDMKEMST(&dm);
        carregarEstados(dm.estados());
        dm.commit();
        definirEscolhedorArquivo([&](const PedidoArquivo &) { return pastaJanela; });
        const double cpu0 = cpuProprio();
        QElapsedTimer total;
        total.start();
        TfrmListaGuias janela(TfrmListaGuias::Modo::Geracao, dm);
        janela.show();
        QTest::mouseClick(janela.botao(QStringLiteral("limparFiltro")), Qt::LeftButton);
        QTest::mouseClick(janela.botao(QStringLiteral("todas")), Qt::LeftButton);
        QTest::mouseClick(janela.botaoPasta(), Qt::LeftButton);
        QElapsedTimer gerar;
        gerar.start();
        QTest::mouseClick(janela.botaoExecutar(), Qt::LeftButton);
        tGerar = gerar.nsecsElapsed() / 1e9;
        tJanela = total.nsecsElapsed() / 1e9;
        cpuJanela = cpuProprio() - cpu0;
        definirDMKEMST(nullptr);
    }
    const int nJanela = contar(pastaJanela);

    // the engine's floor: read, stamp and commit each declaration
    double tPiso = 0, cpuPiso = 0;
    {
        usarPasta(homePiso);
        TDMKEMST dm(&respostas);
        dm.commit();
        const double cpu0 = cpuProprio();
        QElapsedTimer t;
        t.start();
        for (const ChaveDeclaracao &k : chaves) {
            if (!dm.kemstSelect(k))
                return 1;
            dm.updateGeradas(k, hoje);
            dm.commit();
        }
        tPiso = t.nsecsElapsed() / 1e9;
        cpuPiso = cpuProprio() - cpu0;
    }

    // kemst gerar, the whole process
    const double cpuFilhos0 = cpuFilhos();
    QElapsedTimer kemst;
    kemst.start();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KEMST_HOME"), homeKemst);
    env.insert(QStringLiteral("KEMST_WINDIR"), homeKemst);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), homeKemst + QStringLiteral("/config"));
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    const QString programa = argc > 1 ? QString::fromLocal8Bit(argv[1]) : bin + QStringLiteral("/kemst");
    p.start(programa, {QStringLiteral("gerar"), QStringLiteral("--destino"), pastaKemst});
    p.waitForFinished(-1);
    const double tKemst = kemst.nsecsElapsed() / 1e9;
    const double cpuKemst = cpuFilhos() - cpuFilhos0;
    const int nKemst = contar(pastaKemst);

    const int n = Taxpayers * PorContribuinte;
    const double porSegundo = nKemst / tKemst;
    std::printf("geração de %d KEM-ST (cada forma na sua cópia do mesmo banco); kemst: %s\n", n, qPrintable(programa));
    std::printf("  kemst gerar (processo inteiro): %.2f s = %.1f arquivos/s (%d arquivos, saída %d); CPU %.2f s = %.2f ms por "
                "arquivo\n",
                tKemst, porSegundo, nKemst, p.exitCode(), cpuKemst, 1000 * cpuKemst / n);
    std::printf("  base, o piso do motor (ler, marcar a data de geração e confirmar, uma a uma): %.2f s = %.1f KEM-ST/s; CPU "
                "%.2f s\n",
                tPiso, n / tPiso, cpuPiso);
    std::printf("  razão kemst / piso: %.2f× no relógio, %.2f× em CPU\n", tKemst / tPiso, cpuKemst / cpuPiso);
    std::printf("  meta ≥ 150 arquivos/s: %s (o piso do motor neste disco permite no máximo %.1f/s)\n",
                meta(porSegundo >= 150 && nKemst == n && p.exitCode() == 0), n / tPiso);
    std::printf("  janela \"Gerar Arquivo\" (abrir, listar todas, marcar, gerar): %.2f s (%d arquivos; só \"&Gerar\": %.2f s); "
                "CPU %.2f s\n",
                tJanela, nJanela, tGerar, cpuJanela);
    definirInteracaoPadrao(nullptr);
    return nJanela == Taxpayers * PorContribuinte && nKemst == nJanela ? 0 : 1;
}
