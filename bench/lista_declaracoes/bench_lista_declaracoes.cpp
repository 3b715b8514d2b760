// Fills a copy of the delivered database with declarations (100 000 unless given) and
// times the declaration list: its creation, reloads with the default order, a reload
// after ordering by registration and a filtered reload. Prints the peak resident memory.
#include "storage/auxiliares.h"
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

using namespace kemst;

namespace {

double segundos(const std::chrono::steady_clock::time_point &inicio)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
}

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
    const int contribuintes = (quantidade + periodos - 1) / periodos;
    const int ufs[] = {35, 43, 33, 31, 41};
    for (int c = 0; c < contribuintes; ++c) {
        Contribuinte x;
        x.uffav = ufs[c % 5];
        x.cgcte = QString::number(100000000 + c);
        x.cnpj = 11222333000181;
        x.nome = QStringLiteral("Contribuinte %1").arg(c);
        x.endereco = QStringLiteral("Rua");
        x.municipio = QStringLiteral("Cidade");
        x.uf = 35;
        dm.contInsert(x);
    }
    dm.commit();
    int n = 0;
    for (int c = 0; c < contribuintes && n < quantidade; ++c) {
        for (int p = 0; p < periodos && n < quantidade; ++p, ++n) {
            Declaracao k;
            const int mesAbs = 2015 * 12 + 4 + p;
            k.chave = {ufs[c % 5], QString::number(100000000 + c), mesAbs % 12 + 1, mesAbs / 12};
            k.data = QStringLiteral("01012020");
            k.cpfDeclarante = d.cpf;
            k.cnpjContribuinte = 11222333000181;
            k.retificacao = n % 7 == 0 ? QStringLiteral("S") : QStringLiteral("N");
            k.inconsistente = n % 3 == 0 ? QStringLiteral("N") : QStringLiteral("S");
            dm.kemstInsert(k);
            if (n % 5 == 0)
                dm.updateGeradas(k.chave, QStringLiteral("10102020"));
            if (n % 5000 == 4999)
                dm.commit();
        }
    }
    dm.commit();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int quantidade = argc > 1 ? std::max(100, atoi(argv[1])) : 100000;
    const QString bin = QCoreApplication::applicationDirPath();
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/kemst-bench-XXXXXX"));
    QTemporaryDir trava(QDir::tempPath() + QStringLiteral("/kemst-lock-XXXXXX"));
    qputenv("FIREBIRD", QFile::encodeName(bin + QStringLiteral("/firebird")));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(trava.path()));
    qputenv("KEMST_PLUGINS", QFile::encodeName(bin));
    qputenv("KEMST_HOME", QFile::encodeName(home.path()));
    qputenv("KEMST_WINDIR", QFile::encodeName(home.path()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path() + QStringLiteral("/config"));
    QDir().mkpath(home.path() + QStringLiteral("/Dados"));
    const QString destino = home.path() + QStringLiteral("/Dados/KEMST.fdb");
    if (!QFile::copy(bin + QStringLiteral("/banco/KEMST.fdb"), destino)) {
        std::fprintf(stderr, "cannot copy %s/banco/KEMST.fdb\n", qPrintable(bin));
        return 1;
    }
    QFile(destino).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    TDMKEMST dm;
    carregarEstados(dm.estados());
    auto t0 = std::chrono::steady_clock::now();
    povoar(dm, quantidade);
    std::printf("declarations written: %d in %.1f s\n", quantidade, segundos(t0));

    t0 = std::chrono::steady_clock::now();
    TfrmKemKemI1 lista(dm);
    lista.resize(1000, 600);
    lista.show();
    app.processEvents();
    std::printf("list created and shown: %.3f s, %d lines visible\n", segundos(t0), lista.modelo()->rowCount());

    double pior = 0, soma = 0;
    const int rodadas = 5;
    for (int r = 0; r < rodadas; ++r) {
        t0 = std::chrono::steady_clock::now();
        lista.recarregar();
        app.processEvents();
        const double s = segundos(t0);
        pior = std::max(pior, s);
        soma += s;
    }
    std::printf("reload (default order, focused line kept): mean %.3f s, worst %.3f s over %d\n", soma / rodadas, pior, rodadas);

    t0 = std::chrono::steady_clock::now();
    const auto linhas = LerListaDeclaracoes(dm, FiltroDeclaracoes{}, OrdemDeclaracoes{});
    std::printf("reading the rows alone: %.3f s (%d)\n", segundos(t0), int(linhas.size()));
    t0 = std::chrono::steady_clock::now();
    dm.conexao().paraCada(QStringLiteral("SELECT GUF, GCGCTE, GMES, GANO FROM KEMST ORDER BY GANO DESC, GMES DESC, GUF, GCGCTE"), {},
                          [](const banco::Linha &) { return true; });
    std::printf("bare fetch of the key columns: %.3f s\n", segundos(t0));
    t0 = std::chrono::steady_clock::now();
    dm.conexao().paraCada(QStringLiteral("SELECT GUF, GMES, GANO FROM KEMST"), {}, [](const banco::Linha &) { return true; });
    std::printf("bare fetch of three numbers, no order: %.3f s\n", segundos(t0));
    t0 = std::chrono::steady_clock::now();
    dm.conexao().paraCada(QStringLiteral("SELECT GUF, GMES, GANO FROM KEMST ORDER BY GANO DESC, GMES DESC, GUF"), {}, [](const banco::Linha &) { return true; });
    std::printf("bare fetch of three numbers, ordered: %.3f s\n", segundos(t0));

    lista.expandirTudo(true);
    app.processEvents();
    t0 = std::chrono::steady_clock::now();
    lista.clicarCabecalho(3);
    app.processEvents();
    std::printf("reload ordered by registration, all expanded (%d lines): %.3f s\n", lista.modelo()->rowCount(), segundos(t0));

    lista.filtroMarca(1, false)->setChecked(false);
    t0 = std::chrono::steady_clock::now();
    lista.aplicarFiltro();
    app.processEvents();
    std::printf("filtered reload (generated only, %d declarations): %.3f s\n",
                int(lista.modeloDeclaracoes()->declaracoes().size()), segundos(t0));
    std::printf("peak resident memory: %.1f MB\n", picoMemoriaKb() / 1024.0);
    return pior <= 0.5 && picoMemoriaKb() < 300 * 1024 ? 0 : 2;
}
