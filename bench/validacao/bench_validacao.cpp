// Validation throughput: ValidaGuia over 1 000 stored declarations (two due dates and ten
// annex and EC 87/15 lines each, about one in five with findings), committed one by one as the
// declaration list does, against a baseline loop that makes the same reads, the same
// finding inserts and the same commits without running any rule.
// Usage: bench_validacao [declarations]   (the delivered database is copied to a
// temporary folder; the program's own folder must hold banco/, firebird/ and DllInscE32).
#include "storage/auxiliares.h"
#include "declaration/calculos.h"
#include "storage/dmkemst.h"
#include "validation/regras.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <map>

using namespace kemst;

namespace {

// A state code and its second field; the second field is turned into a QString with
// QString::fromUtf16 both when taxpayers are inserted and when keys are built.
struct Taxpayer {
    int uf;
    const char16_t *ie;
};
// Declaration n belongs to entry n % 5, so the five taxpayers take turns: for 1 000 declarations
// each gets 200.
const Taxpayer Contribuintes[] = {
    {35, u"110042490114"}, {43, u"2243658792"}, {43, u"4680001479"}, {20, u"9000000012"}, {20, u"9001234564"}};
// Chosen by state in povoar: index 0 for uf 35, 1 for uf 43, 2 for any other.
const QString Contraparte[] = {QStringLiteral("110042490114"), QStringLiteral("4680001479"), QStringLiteral("9001234564")};
constexpr qint64 Cpf = 52998224725;

// Builds a DDMMYYYY string with zero padding, e.g. data(5, 3, 2016) gives "05032016".
QString data(int dia, int mes, int ano)
{
    return QString::number(dia).rightJustified(2, u'0') + QString::number(mes).rightJustified(2, u'0') + QString::number(ano);
}

// Inserts one declarant and five taxpayers, then `quantidade` declarations with their due dates
// and annex lines, with a single commit at the end. Keys are returned in insert order, and main
// uses that index to match each key with its recorded findings.
QVector<ChaveDeclaracao> povoar(TDMKEMST &dm, int quantidade)
{
    Declarante d;
    d.cpf = Cpf;
    d.nome = QStringLiteral("Maria Silva");
    d.cargo = QStringLiteral("Contadora");
    d.dddFone = 11;
    d.nroFone = 33334444;
    d.email = QStringLiteral("maria@exemplo.com.br");
    dm.declInsert(d);
    for (const Taxpayer &t : Contribuintes) {
        Contribuinte c;
        c.uffav = t.uf;
        c.cgcte = QString::fromUtf16(t.ie);
        c.cnpj = 11222333000181;
        c.nome = QStringLiteral("Comercial Exemplo Ltda");
        c.uf = 35;
        dm.contInsert(c);
    }
    QVector<ChaveDeclaracao> chaves;
    for (int n = 0; n < quantidade; ++n) {
        const Taxpayer &t = Contribuintes[n % 5];
        // Worked example: n = 12 is taxpayer 2 with periodo 2, so month 3 of 2016; n = 60 has
        // periodo 12, so month 1 of 2017.
        const int periodo = n / 5;   // from 01/2016 on, one month per five declarations
        ChaveDeclaracao k{t.uf, QString::fromUtf16(t.ie), periodo % 12 + 1, 2016 + periodo / 12};
        const QString ieLinha = Contraparte[t.uf == 35 ? 0 : t.uf == 43 ? 1 : 2];
        // For uf 43 the counterpart can equal the declaring taxpayer's own value (entry 2), and
        // then the other uf-43 value is used instead.
        const QString outraIe = t.uf == 43 && k.gcgcte == ieLinha ? QStringLiteral("2243658792") : ieLinha;
        Declaracao x;
        x.chave = k;
        x.local = QStringLiteral("São Paulo");
        x.data = data(20, k.gmes, k.gano);
        x.cpfDeclarante = Cpf;
        x.cnpjContribuinte = 11222333000181;
        x.produtos = Dinheiro::deReais(10000 + n);
        x.baseSubst = Dinheiro::deReais(12000);
        x.retido = Dinheiro::deReais(2000);
        x.devolucao = Dinheiro::deReais(5 * 10);
        x.ressarcim = Dinheiro::deReais(3 * 5);
        x.transferencia = QStringLiteral("S");
        x.icmsDevidoEc = x.totIcmsDevEc = Dinheiro::deReais(30);
        x.totIcmsAmpara = Dinheiro::deReais(3);
        x.ec87 = QStringLiteral("S");
        CalcularTotais(x, true);
        // n % 5 == 4 is always Contribuintes[4], so every declaration with findings belongs to
        // that one taxpayer. The totals were already computed above.
        if (n % 5 == 4)
            x.local.clear();   // about one in five gets findings
        dm.kemstInsert(x);
        // Month after the period, with December rolling over: 12/2016 gives 01/2017.
        const int mesSeg = k.gmes == 12 ? 1 : k.gmes + 1;
        const int anoSeg = k.gmes == 12 ? k.gano + 1 : k.gano;
        // The first due date takes half the raw amount and the second takes recolher minus that
        // half, so the two add up to recolher.
        const Dinheiro metade = Dinheiro::deBruto(x.recolher.bruto() / 2);
        dm.vencInsert({k, data(10, mesSeg, anoSeg), metade, Dinheiro::deReais(1)});
        dm.vencInsert({k, data(25, mesSeg, anoSeg), x.recolher - metade, Dinheiro::deReais(2)});
        for (int a = 0; a < 5; ++a)
            dm.anxInsert(1, {k, QString::number(100 + a).rightJustified(9, u'0'), QStringLiteral("1"), outraIe,
                             data(5 + a, k.gmes, k.gano), Dinheiro::deReais(10)});
        // Three Annex II lines numbered "000000200" to "000000202", at 5 reais each.
        for (int a = 0; a < 3; ++a)
            dm.anxInsert(2, {k, QString::number(200 + a).rightJustified(9, u'0'), QStringLiteral("1"), outraIe,
                             data(5 + a, k.gmes, k.gano), Dinheiro::deReais(5)});
        dm.anx3Insert({k, outraIe, Dinheiro::deReais(100), Dinheiro::deReais(12)});
        LinhaAnexoEC87 ec;
        ec.chave = k;
        ec.dtVencIcms = ec.dtVencAmpara = data(9, mesSeg, anoSeg);
        ec.valIcmsPartilha = Dinheiro::deReais(30);
        ec.valIcmsAmpara = Dinheiro::deReais(3);
        dm.anxEC87Insert(ec);
        chaves << k;
    }
    dm.commit();
    return chaves;
}

// The findings each declaration's three rule sets produced, replayed by the baseline.
struct Achados {
    // Filled once per declaration in main's first run, from ConsisteContribuinte,
    // ConsisteDeclarante and ConsisteGuia in that order.
    TArrayOfCodErros contribuinte, declarante, guia;
};

// Commits even when the list is empty, so each rule set costs the baseline one commit whether or
// not it found anything.
void inserir(TDMKEMST &dm, const ChaveDeclaracao &k, const TArrayOfCodErros &lista)
{
    for (const CodErro &e : lista)
        dm.errosInsert(k, e.codigo, e.complemento);
    dm.commit();
}

// The same round trips as one validation run and the caller's commit, without any rule.
void linhaDeBase(TDMKEMST &dm, const ChaveDeclaracao &k, const Achados &a)
{
    // Clears the key's findings first, so each round starts from the same rows instead of adding
    // to the previous round's.
    dm.errosDelete(k);
    (void)dm.contSelect(k.guf, k.gcgcte);
    inserir(dm, k, a.contribuinte);
    (void)dm.declSelect(Cpf);
    inserir(dm, k, a.declarante);
    // Dereferenced without a check; every key comes from povoar, which inserted its row.
    const auto d = dm.kemstSelect(k);
    (void)dm.declExists(d->cpfDeclarante);
    (void)dm.vencSelect(k);
    (void)dm.anx3Select(k);
    (void)dm.anxSelect(1, k);
    (void)dm.anxSelect(2, k);
    if (k.periodo() >= 201601)
        (void)dm.anxEC87Select(k);
    inserir(dm, k, a.guia);
    // Flags the declaration S when any finding is now stored for the key, N otherwise.
    dm.inconsistenteUpdate(k, dm.errosConta(k) > 0 ? QStringLiteral("S") : QStringLiteral("N"));
    dm.commit();
}

double segundos(const std::chrono::steady_clock::time_point &inicio)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The count is never below 10: "3" or a non-number gives 10, and no argument gives 1000.
    const int quantidade = argc > 1 ? std::max(10, atoi(argv[1])) : 1000;
    const QString bin = QCoreApplication::applicationDirPath();
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/kemst-bench-XXXXXX"));
    QTemporaryDir trava(QDir::tempPath() + QStringLiteral("/kemst-lock-XXXXXX"));
    // Firebird, its lock folder, the plugins and the program's home all point into the temporary
    // folders, so the run works on a copy of the database.
    qputenv("FIREBIRD", QFile::encodeName(bin + QStringLiteral("/firebird")));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(trava.path()));
    qputenv("KEMST_PLUGINS", QFile::encodeName(bin));
    qputenv("KEMST_HOME", QFile::encodeName(home.path()));
    qputenv("KEMST_WINDIR", QFile::encodeName(home.path()));
    qputenv("KEMST_SEM_ABERTURA", "1");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path() + QStringLiteral("/config"));
    QDir().mkpath(home.path() + QStringLiteral("/Dados"));
    const QString destino = home.path() + QStringLiteral("/Dados/KEMST.fdb");
    // QFile::copy fails if the source is missing or the destination already exists; either case
    // ends the run with status 1.
    if (!QFile::copy(bin + QStringLiteral("/banco/KEMST.fdb"), destino)) {
        std::fprintf(stderr, "cannot copy %s/banco/KEMST.fdb\n", qPrintable(bin));
        return 1;
    }
    // Makes the copy readable and writable by the owner, whatever permissions it had after
    // copying.
    QFile(destino).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    TDMKEMST dm;
    carregarEstados(dm.estados());
    dm.commit();
    const QVector<ChaveDeclaracao> chaves = povoar(dm, quantidade);

    // First run: warms the caches and records each declaration's findings for the baseline.
    std::map<int, Achados> achados;
    int inconsistentes = 0;
    // Untimed pass: it records the three rule sets' findings per index, and counts as inconsistent
    // the declarations for which ValidaGuia returns true.
    for (int n = 0; n < chaves.size(); ++n) {
        const ChaveDeclaracao &k = chaves[n];
        achados[n] = {ConsisteContribuinte(dm, QString::number(k.guf), k.gcgcte),
                      ConsisteDeclarante(dm, QString::number(Cpf)), ConsisteGuia(dm, k)};
        inconsistentes += ValidaGuia(dm, k, Cpf) ? 1 : 0;
        dm.commit();
    }

    // Start at 1e9 so the first round's times always replace them. Each round runs the baseline
    // before validation, and only the faster of two rounds is kept for each.
    double melhorBase = 1e9, melhorValida = 1e9;
    for (int rodada = 0; rodada < 2; ++rodada) {
        auto t0 = std::chrono::steady_clock::now();
        for (int n = 0; n < chaves.size(); ++n)
            linhaDeBase(dm, chaves[n], achados[n]);
        melhorBase = std::min(melhorBase, segundos(t0));

        t0 = std::chrono::steady_clock::now();
        for (const ChaveDeclaracao &k : chaves) {
            ValidaGuia(dm, k, Cpf);
            dm.commit();
        }
        melhorValida = std::min(melhorValida, segundos(t0));
    }

    const double n = double(chaves.size());
    std::printf("declarations: %d (with findings: %d), 2 due dates, 5+3+1 annex lines and 1 EC 87/15 line each; best of 2 rounds\n",
                int(chaves.size()), inconsistentes);
    std::printf("baseline (same reads, inserts and commits, no rules): %8.1f declarations/s  (%.3f s)\n", n / melhorBase,
                melhorBase);
    std::printf("ValidaGuia + commit:                                  %8.1f declarations/s  (%.3f s)\n", n / melhorValida,
                melhorValida);
    std::printf("ratio validation/baseline time: %.2f (target <= 2.00)\n", melhorValida / melhorBase);
    dm.desconectar();
    return 0;
}
