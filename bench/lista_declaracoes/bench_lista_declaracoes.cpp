// Fills a copy of the delivered database with declarations (100 000 unless given) and
// times the declaration list as the user meets it: the first rows shown, the whole
// reading, reloads, and the longest time the window could not answer (a timer of the
// user-interface thread that should tick every 2 ms). The baseline is a bare fetch of the
// key columns in the same order. Then the same list on a Firebird server on the loopback
// interface. Prints the peak resident memory.
// Run: bench_lista_declaracoes [declarations]
#include "apoio/vigia_janela.h"
#include "core/storage/servidor_teste.h"
#include "storage/auxiliares.h"
#include "storage/configuracoes.h"
#include "storage/dmkemst.h"
#include "gui/declaration/lista_declaracoes_janela.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

using namespace kemst;

namespace {

// Uses the steady clock, so changes to the wall clock during a run do not affect the measured
// seconds.
double segundos(const std::chrono::steady_clock::time_point &inicio)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
}

// Takes the vector by value, so sorting leaves the caller's copy untouched. An empty vector gives
// 0. An even count picks the upper of the two middle values: {0.2, 0.5, 0.3, 0.4} sorts to index
// 2, which is 0.4.
double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Peak resident memory in kB, read from the VmHWM line of /proc/self/status. Returns -1 when the
// file cannot be opened or the line is absent. For "VmHWM:   123456 kB", mid(6) and trimmed give
// "123456 kB", and the first word is 123456.
long picoMemoriaKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

const char *cumprida(bool sim) { return sim ? "met" : "NOT met"; }

// Writes one declarer, then enough taxpayers for each to hold up to 200 consecutive monthly
// periods, then the declarations themselves, all pointing at that declarer.
void povoar(TDMKEMST &dm, int quantidade)
{
    Declarante d;
    d.cpf = 52998224725;
    d.nome = QStringLiteral("Declarante");
    d.cargo = QStringLiteral("Contador");
    d.dddFone = 11;
    d.email = QStringLiteral("a@b.com.br");
    dm.declInsert(d);
    const int periodos = 200; // 05/2015 onwards
    // Ceiling division: 100000 declarations need 500 taxpayers, and 250 declarations need (250 +
    // 199) / 200 = 2.
    const int contribuintes = (quantidade + periodos - 1) / periodos;
    const int ufs[] = {35, 43, 33, 31, 41};
    for (int c = 0; c < contribuintes; ++c) {
        Contribuinte x;
        x.uffav = ufs[c % 5];
        // Each taxpayer gets a distinct cgcte counting up from 100000000. The declaration keys
        // below rebuild the same string and take uffav from the same cycle of five values.
        x.cgcte = QString::number(100000000 + c);
        x.cnpj = 11222333000181;
        x.nome = QStringLiteral("Contribuinte %1").arg(c);
        x.endereco = QStringLiteral("Rua");
        x.municipio = QStringLiteral("Cidade");
        x.uf = 35;
        dm.contInsert(x);
    }
    // The taxpayers are committed in one transaction before any declaration is written.
    dm.commit();
    int n = 0;
    // Both loops stop once n reaches quantidade, so the last taxpayer may get fewer than 200
    // periods; with 250 declarations the second taxpayer gets 50.
    for (int c = 0; c < contribuintes && n < quantidade; ++c) {
        for (int p = 0; p < periodos && n < quantidade; ++p, ++n) {
            Declaracao k;
            // mesAbs is year × 12 plus a zero-based month. For p = 0 it is 2015 × 12 + 4, giving
            // month 4 % 12 + 1 = 5 and year 2015. For p = 8 it is 2015 × 12 + 12, giving month 1
            // of 2016.
            const int mesAbs = 2015 * 12 + 4 + p;
            k.chave = {ufs[c % 5], QString::number(100000000 + c), mesAbs % 12 + 1, mesAbs / 12};
            k.data = QStringLiteral("01012020");
            k.cpfDeclarante = d.cpf;
            k.cnpjContribuinte = 11222333000181;
            // Varies the flags by position: multiples of 7 get retificacao "S", and multiples of 3
            // get inconsistente "N" while the rest get "S". This gives the list's filters and
            // markings a mix of rows to work on.
            k.retificacao = n % 7 == 0 ? QStringLiteral("S") : QStringLiteral("N");
            k.inconsistente = n % 3 == 0 ? QStringLiteral("N") : QStringLiteral("S");
            dm.kemstInsert(k);
            // One declaration in five, at n = 0, 5, 10 and so on, is passed to updateGeradas with
            // a date.
            if (n % 5 == 0)
                dm.updateGeradas(k.chave, QStringLiteral("10102020"));
            // Commits after every 5000 declarations (n = 4999, 9999, …). The final commit below
            // covers the remainder.
            if (n % 5000 == 4999)
                dm.commit();
        }
    }
    dm.commit();
}

// All times are in seconds from the moment the timing began.
struct Leitura {
    double criacao = 0; // the window made and shown (it answers from then on)
    double primeiras = 0; // first rows shown
    double todas = 0; // every row shown
    double parada = 0; // longest time the window could not answer while the rows came
};

// Opens the list and waits for its first rows, then for the last one.
Leitura abrir(TDMKEMST &dm, std::unique_ptr<TfrmKemKemI1> &lista, teste::VigiaJanela &vigia)
{
    // The watcher is reset once before the window is made and again after its first paint. The
    // longest stop therefore covers only the time while rows arrive, not the construction of the
    // window.
    Leitura r;
    vigia.reiniciar();
    const auto t0 = std::chrono::steady_clock::now();
    lista = std::make_unique<TfrmKemKemI1>(dm);
    lista->resize(1000, 600);
    lista->show();
    QCoreApplication::processEvents(); // (its first paint)
    r.criacao = segundos(t0);
    vigia.reiniciar();
    // Also stops waiting when loading has ended with no rows, so an empty list cannot hang the
    // wait.
    teste::VigiaJanela::esperar([&] { return lista->modelo()->rowCount() > 0 || !lista->carregando(); });
    r.primeiras = segundos(t0);
    teste::VigiaJanela::esperar([&] { return !lista->carregando(); });
    r.todas = segundos(t0);
    r.parada = vigia.maiorParada();
    return r;
}

// One action that reads the list again, until its last row is shown.
Leitura ler(TfrmKemKemI1 &lista, teste::VigiaJanela &vigia, const std::function<void()> &acao)
{
    // A reload is timed only to its last row, so primeiras is set equal to todas.
    Leitura r;
    vigia.reiniciar();
    const auto t0 = std::chrono::steady_clock::now();
    acao();
    teste::VigiaJanela::esperar([&] { return !lista.carregando(); });
    r.todas = r.primeiras = segundos(t0);
    r.parada = vigia.maiorParada();
    return r;
}

// Fetches the key columns in the list's default order and discards each row. The time is taken
// before the commit, so ending the transaction is not counted.
double buscaNua(TDMKEMST &dm)
{
    const auto t0 = std::chrono::steady_clock::now();
    dm.conexao().paraCada(QStringLiteral("SELECT GUF, GCGCTE, GMES, GANO FROM KEMST ORDER BY GANO DESC, GMES DESC, GUF, GCGCTE"),
                          {}, [](const banco::Linha &) { return true; });
    const double s = segundos(t0);
    dm.commit();
    return s;
}

// Open, reloads beside bare fetches (one after the other, so that both meet the same load
// of the machine) and the reloads of other orders and filters. Returns the longest stop.
struct Resultado {
    // recarga and nua are medians over five rounds, recargaPior is the slowest reload, and parada
    // is the longest stop seen over the open and every reload.
    Leitura abertura;
    double recarga = 0, recargaPior = 0, nua = 0, parada = 0;
    int linhas = 0;
};

// With outrasOrdens false, only the open and the five reloads are measured.
Resultado medir(TDMKEMST &dm, const char *onde, bool outrasOrdens)
{
    teste::VigiaJanela vigia;
    std::unique_ptr<TfrmKemKemI1> lista;
    Resultado r;
    r.abertura = abrir(dm, lista, vigia);
    r.linhas = int(lista->modeloDeclaracoes()->declaracoes().size());
    r.parada = r.abertura.parada;
    std::printf("%s: list opened: window made and shown %.3f s, first rows shown %.3f s, all %d declarations in %.3f s, "
                "longest stop while they came %.3f s\n",
                onde, r.abertura.criacao, r.abertura.primeiras, r.linhas, r.abertura.todas, r.abertura.parada);
    std::vector<double> recargas, nuas;
    for (int k = 0; k < 5; ++k) {
        const Leitura l = ler(*lista, vigia, [&] { lista->recarregar(); });
        recargas.push_back(l.todas);
        r.parada = std::max(r.parada, l.parada);
        nuas.push_back(buscaNua(dm));
    }
    r.recarga = mediana(recargas);
    // recargas always holds five entries here, so max_element never returns end().
    r.recargaPior = *std::max_element(recargas.begin(), recargas.end());
    r.nua = mediana(nuas);
    std::printf("%s: reload (default order, focused line kept): median %.3f s, worst %.3f s over 5; "
                "baseline bare fetch of the key columns: median %.3f s; ratio %.2f\n",
                onde, r.recarga, r.recargaPior, r.nua, r.recarga / r.nua);
    if (!outrasOrdens)
        return r;
    const auto t0 = std::chrono::steady_clock::now();
    // Reads the whole list directly, with the default filter and order and no window, as a
    // comparison for the windowed reload.
    const auto linhas = LerListaDeclaracoes(dm, FiltroDeclaracoes{}, OrdemDeclaracoes{});
    dm.commit();
    std::printf("%s: reading the rows alone, at once: %.3f s (%d)\n", onde, segundos(t0), int(linhas.size()));

    // (other orders and filters: no target, for the record)
    lista->expandirTudo(true);
    Leitura l = ler(*lista, vigia, [&] { lista->clicarCabecalho(3); });
    std::printf("%s: reload ordered by registration, all expanded (%d lines): %.3f s, longest stop %.3f s\n", onde,
                lista->modelo()->rowCount(), l.todas, l.parada);
    lista->expandirTudo(false);
    // Unchecks the box returned by filtroMarca(1, false). The reload below then runs through
    // aplicarFiltro.
    lista->filtroMarca(1, false)->setChecked(false);
    l = ler(*lista, vigia, [&] { lista->aplicarFiltro(); });
    std::printf("%s: filtered reload (generated only, %d declarations): %.3f s, longest stop %.3f s\n", onde,
                int(lista->modeloDeclaracoes()->declaracoes().size()), l.todas, l.parada);
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    // Uses the offscreen platform unless the caller chose one, so the benchmark needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A count below 100, or one atoi cannot read (which gives 0), is raised to 100.
    const int quantidade = argc > 1 ? std::max(100, atoi(argv[1])) : 100000;
    const QString bin = QCoreApplication::applicationDirPath();
    // Both temporary directories and their contents are removed when main returns.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/kemst-bench-XXXXXX"));
    QTemporaryDir trava(QDir::tempPath() + QStringLiteral("/kemst-lock-XXXXXX"));
    qputenv("FIREBIRD", QFile::encodeName(bin + QStringLiteral("/firebird")));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(trava.path()));
    qputenv("KEMST_PLUGINS", QFile::encodeName(bin));
    qputenv("KEMST_HOME", QFile::encodeName(home.path()));
    qputenv("KEMST_WINDIR", QFile::encodeName(home.path()));
    // Redirects user-scope QSettings into the temporary directory, so the settings written below
    // for the remote run never reach the user's real configuration.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path() + QStringLiteral("/config"));
    QDir().mkpath(home.path() + QStringLiteral("/Dados"));
    const QString destino = home.path() + QStringLiteral("/Dados/KEMST.fdb");
    // The copy goes into a fresh directory, so QFile::copy cannot fail because the target already
    // exists.
    if (!QFile::copy(bin + QStringLiteral("/banco/KEMST.fdb"), destino)) {
        std::fprintf(stderr, "cannot copy %s/banco/KEMST.fdb\n", qPrintable(bin));
        return 1;
    }
    // Gives the owner read and write on the copy, whatever permissions the delivered file had.
    QFile(destino).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    // Held by pointer so it can be destroyed before the remote run.
    auto dm = std::make_unique<TDMKEMST>();
    carregarEstados(dm->estados());
    auto t0 = std::chrono::steady_clock::now();
    povoar(*dm, quantidade);
    std::printf("declarations written: %d in %.1f s\n", quantidade, segundos(t0));

    const Resultado local = medir(*dm, "local", true);
    // Measured after the local run only; a -1 from picoMemoriaKb prints as a negative size.
    std::printf("peak resident memory: %.1f MB\n", picoMemoriaKb() / 1024.0);

    // the same database served by a Firebird server on 127.0.0.1
    teste::ServidorFirebirdTeste servidor;
    std::optional<Resultado> remoto;
    if (!servidor.iniciar()) {
        std::printf("remote: not run: %s\n", qPrintable(servidor.erro()));
    } else {
        // The local data module is destroyed before the database file is copied for the server.
        dm.reset();
        const QString banco = servidor.pasta() + QStringLiteral("/REMOTO.FDB");
        if (!QFile::copy(destino, banco)) {
            std::printf("remote: not run: cannot copy the database\n");
        } else {
            // These settings are written before dmRemoto is constructed, so the remote data module
            // is built with the remote connection, server address and port, path and password
            // already in place.
            GravarConfig(QStringLiteral("Rede"), QStringLiteral("Conexao"), QStringLiteral("Remota"));
            GravarConfig(QStringLiteral("Rede"), QStringLiteral("Servidor"),
                         QStringLiteral("127.0.0.1/%1").arg(servidor.porta()));
            GravarConfig(QStringLiteral("Rede"), QStringLiteral("Caminho"), banco);
            gravarSenhaBanco(servidor.senha());
            TDMKEMST dmRemoto;
            // Only the open and the reloads are measured remotely.
            remoto = medir(dmRemoto, "remote", false);
            dmRemoto.desconectar();
        }
    }

    std::printf("\n%-58s %10s %10s %8s\n", "figure", "value", "target", "");
    auto linha = [](const char *nome, double valor, const char *alvo, bool ok) {
        std::printf("%-58s %10.3f %10s %8s\n", nome, valor, alvo, cumprida(ok));
    };
    linha("local: first rows shown (s)", local.abertura.primeiras, "<= 0.5", local.abertura.primeiras <= 0.5);
    linha("local: reload, median (s)", local.recarga, "<= 0.5", local.recarga <= 0.5);
    // The ratio compares the median reload with the median bare fetch; a bare fetch of zero
    // seconds would give infinity.
    linha("local: reload / bare fetch of the key columns", local.recarga / local.nua, "<= 1.5", local.recarga / local.nua <= 1.5);
    linha("local: longest stop while rows come, open and reload (s)", local.parada, "<= 0.1", local.parada <= 0.1);
    if (remoto) {
        linha("remote: first rows shown (s)", remoto->abertura.primeiras, "<= 0.5", remoto->abertura.primeiras <= 0.5);
        linha("remote: longest stop while rows come, open and reload (s)", remoto->parada, "<= 0.1", remoto->parada <= 0.1);
    }
    return 0;
}
