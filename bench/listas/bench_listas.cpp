// Opens the taxpayer and declarer lists over 100 000 rows each and re-sorts them by
// every column, printing the time of each step. Opening is timed as the user meets it:
// the first rows shown, every row in, and the longest time the window could not answer
// (a timer of the user-interface thread that should tick every 2 ms); the baseline is a
// bare fetch of the same rows. Run: bench_listas [linhas]
#include "apoio/ambiente_teste.h"
#include "apoio/vigia_janela.h"
#include "storage/auxiliares.h"
#include "storage/configuracoes.h"
#include "storage/dmkemst.h"
#include "gui/registers/lista_contribuintes.h"
#include "gui/registers/lista_declarantes.h"
#include "gui/comum/modelo_lista.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>

using namespace kemst;

namespace {

// Ten surnames, several starting with accented letters. Sorting by name under the WIN_PTBR
// collation therefore has to place accented initials.
const char *Nomes[] = {"Silva", "Souza", "Álvares", "Oliveira", "Éder", "Pereira", "Ângelo", "Costa", "Ribeiro", "Ítalo"};

// After f returns, one pass of processEvents runs, so any paint that f queued is included in the
// time.
double medir(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    QApplication::processEvents();
    return double(t.nsecsElapsed()) / 1e9;
}

const char *cumprida(bool sim) { return sim ? "met" : "NOT met"; }

struct Abertura {
    double criacao = 0, primeiras = 0, todas = 0, parada = 0; // parada: while the rows came
};

// Opens a list and waits for its first rows, then for the last one.
template <typename Janela>
Abertura abrir(TDMKEMST &dm, Janela *&lista, teste::VigiaJanela &vigia)
{
    Abertura r;
    vigia.reiniciar();
    QElapsedTimer t;
    t.start();
    lista = new Janela(dm);
    lista->resize(1000, 600);
    lista->show();
    QCoreApplication::processEvents(); // (its first paint)
    r.criacao = double(t.nsecsElapsed()) / 1e9;
    vigia.reiniciar();
    teste::VigiaJanela::esperar([&] { return lista->modelo()->rowCount() > 0 || !lista->carregando(); });
    r.primeiras = double(t.nsecsElapsed()) / 1e9;
    teste::VigiaJanela::esperar([&] { return !lista->carregando(); });
    r.todas = double(t.nsecsElapsed()) / 1e9;
    r.parada = vigia.maiorParada();
    return r;
}

double buscaNua(TDMKEMST &dm, const QString &sql)
{
    QElapsedTimer t;
    t.start();
    dm.conexao().paraCada(sql, {}, [](const banco::Linha &) { return true; });
    dm.commit();
    return double(t.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The count has no lower bound. With 0 the filling loop never runs, so the % n expressions are
    // never evaluated.
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    teste::prepararProcesso();
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kemst-bench-XXXXXX"));
    qputenv("KEMST_HOME", QFile::encodeName(dir.path()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path() + QStringLiteral("/config"));
    QDir().mkpath(dir.path() + QStringLiteral("/Dados"));
    // The result of the copy is not checked here.
    QFile::copy(teste::pastaBin() + QStringLiteral("/banco/KEMST.fdb"), dir.path() + QStringLiteral("/Dados/KEMST.fdb"));
    QFile(dir.path() + QStringLiteral("/Dados/KEMST.fdb")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // The scripted interaction becomes the default before the data module is built. It is cleared
    // at the end, before interacao goes out of scope.
    InteracaoRoteirizada interacao;
    definirInteracaoPadrao(&interacao);
    TDMKEMST dm(&interacao);
    carregarEstados(dm.estados());

    QElapsedTimer t;
    t.start();
    const int ufs[] = {35, 43, 33, 20, 41};
    for (int k = 0; k < n; ++k) {
        Contribuinte c;
        c.uffav = ufs[k % 5];
        // Multiplication and modulo bind before the addition, so k = 1 gives 1000000000 + 7919 =
        // 1000007919, and larger k spread over the range.
        c.cgcte = QString::number(1000000000LL + qint64(k) * 7919 % 9000000000LL);
        c.cnpj = 11222333000181LL + k * 97LL;
        // The number (k × 7907) % n keeps names from sorting in insertion order; with n = 100000,
        // k = 1 gives 7907.
        c.nome = QString::fromUtf8(Nomes[k % 10]) + QStringLiteral(" Comércio ") + QString::number((k * 7907) % n);
        c.endereco = QStringLiteral("Rua A");
        c.municipio = QStringLiteral("Cidade");
        c.uf = 35;
        c.cep = 13010100;
        c.nroFone = 32345678;
        dm.contInsert(c);
        Declarante d;
        d.cpf = 10000000000LL + k * 131LL;
        d.nome = QString::fromUtf8(Nomes[(k + 3) % 10]) + QStringLiteral(" ") + QString::number((k * 7907) % n);
        d.cargo = QStringLiteral("Contador");
        d.dddFone = 51;
        d.nroFone = 32101234;
        d.email = QStringLiteral("pessoa%1@empresa.com.br").arg((k * 3571) % n);
        dm.declInsert(d);
    }
    // All 2 × n inserts go into a single commit.
    dm.commit();
    std::printf("filled %d taxpayers and %d declarers in %.2f s\n", n, n, double(t.elapsed()) / 1000);

    teste::VigiaJanela vigia;
    Abertura contribuintes, declarantes;
    // Both baselines are taken before either window is opened.
    const double nuaContribuintes =
        buscaNua(dm, QStringLiteral("SELECT UFFAV, CGCTE, CNPJ, NOME FROM CONTRIBUINTE ORDER BY NOME COLLATE WIN_PTBR, UFFAV"));
    const double nuaDeclarantes =
        buscaNua(dm, QStringLiteral("SELECT CPF, NOME, EMAIL FROM DECLARANTE ORDER BY NOME COLLATE WIN_PTBR"));
    {
        TfrmKemConI1 *lista = nullptr;
        contribuintes = abrir(dm, lista, vigia);
        std::printf("taxpayers  rows=%d  open: window shown %.3f s, first rows %.3f s, all in %.3f s, longest stop while they "
                    "came %.3f s; "
                    "baseline bare fetch %.3f s\n",
                    lista->modelo()->rowCount(), contribuintes.criacao, contribuintes.primeiras, contribuintes.todas,
                    contribuintes.parada, nuaContribuintes);
        // Each column is clicked twice; the first click is reported as ascending and the second as
        // descending.
        for (int c = 0; c < 4; ++c) {
            const double asc = medir([&] { lista->clicarCabecalho(c); });
            const double desc = medir([&] { lista->clicarCabecalho(c); });
            std::printf("taxpayers  sort by %-20s asc %.3f s  desc %.3f s\n",
                        qPrintable(lista->modelo()->titulos()[c]), asc, desc);
        }
        // Includes the wait for loading to finish, so the time covers the whole reload.
        const double f5 = medir([&] {
            lista->recarregar();
            teste::VigiaJanela::esperar([&] { return !lista->carregando(); });
        });
        std::printf("taxpayers  reload (F5, keeps order) %.3f s\n", f5);
        delete lista;
    }
    {
        TfrmKemDeclI1 *lista = nullptr;
        declarantes = abrir(dm, lista, vigia);
        std::printf("declarers  rows=%d  open: window shown %.3f s, first rows %.3f s, all in %.3f s, longest stop while they "
                    "came %.3f s; "
                    "baseline bare fetch %.3f s\n",
                    lista->modelo()->rowCount(), declarantes.criacao, declarantes.primeiras, declarantes.todas,
                    declarantes.parada, nuaDeclarantes);
        for (int c = 0; c < 3; ++c) {
            const double asc = medir([&] { lista->clicarCabecalho(c); });
            const double desc = medir([&] { lista->clicarCabecalho(c); });
            std::printf("declarers  sort by %-20s asc %.3f s  desc %.3f s\n",
                        qPrintable(lista->modelo()->titulos()[c]), asc, desc);
        }
        // Sets column 0 as the search column and then searches for "999.".
        const double busca = medir([&] { lista->definirColunaBusca(0); lista->buscar(QStringLiteral("999.")); });
        std::printf("declarers  search formatted CPF (worst case) %.3f s\n", busca);
        delete lista;
    }
    std::printf("\n%-46s %10s %10s %8s\n", "figure", "value", "target", "");
    auto linha = [](const char *nome, double valor, const char *alvo, bool ok) {
        std::printf("%-46s %10.3f %10s %8s\n", nome, valor, alvo, cumprida(ok));
    };
    linha("taxpayers: open, first rows shown (s)", contribuintes.primeiras, "<= 0.5", contribuintes.primeiras <= 0.5);
    linha("taxpayers: longest stop while rows come (s)", contribuintes.parada, "<= 0.1", contribuintes.parada <= 0.1);
    linha("declarers: open, first rows shown (s)", declarantes.primeiras, "<= 0.5", declarantes.primeiras <= 0.5);
    linha("declarers: longest stop while rows come (s)", declarantes.parada, "<= 0.1", declarantes.parada <= 0.1);
    // Ends any open transaction without keeping it, then closes the connection.
    dm.rollback();
    dm.desconectar();
    definirInteracaoPadrao(nullptr);
    return 0;
}
