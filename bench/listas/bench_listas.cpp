// Opens the taxpayer and declarer lists over 100 000 rows each and re-sorts them by
// every column, printing the time of each step. Run: bench_listas [linhas]
#include "apoio/ambiente_teste.h"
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

const char *Nomes[] = {"Silva", "Souza", "Álvares", "Oliveira", "Éder", "Pereira", "Ângelo", "Costa", "Ribeiro", "Ítalo"};

double medir(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    QApplication::processEvents();
    return double(t.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    teste::prepararProcesso();
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kemst-bench-XXXXXX"));
    qputenv("KEMST_HOME", QFile::encodeName(dir.path()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path() + QStringLiteral("/config"));
    QDir().mkpath(dir.path() + QStringLiteral("/Dados"));
    QFile::copy(teste::pastaBin() + QStringLiteral("/banco/KEMST.fdb"), dir.path() + QStringLiteral("/Dados/KEMST.fdb"));
    QFile(dir.path() + QStringLiteral("/Dados/KEMST.fdb")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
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
        c.cgcte = QString::number(1000000000LL + qint64(k) * 7919 % 9000000000LL);
        c.cnpj = 11222333000181LL + k * 97LL;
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
    dm.commit();
    std::printf("filled %d taxpayers and %d declarers in %.2f s\n", n, n, double(t.elapsed()) / 1000);

    {
        TfrmKemConI1 *lista = nullptr;
        const double abrir = medir([&] {
            lista = new TfrmKemConI1(dm);
            lista->resize(1000, 600);
            lista->show();
        });
        std::printf("taxpayers  rows=%d  open %.3f s\n", lista->modelo()->rowCount(), abrir);
        for (int c = 0; c < 4; ++c) {
            const double asc = medir([&] { lista->clicarCabecalho(c); });
            const double desc = medir([&] { lista->clicarCabecalho(c); });
            std::printf("taxpayers  sort by %-20s asc %.3f s  desc %.3f s\n",
                        qPrintable(lista->modelo()->titulos()[c]), asc, desc);
        }
        const double f5 = medir([&] { lista->recarregar(); });
        std::printf("taxpayers  reload (F5, keeps order) %.3f s\n", f5);
        delete lista;
    }
    {
        TfrmKemDeclI1 *lista = nullptr;
        const double abrir = medir([&] {
            lista = new TfrmKemDeclI1(dm);
            lista->resize(1000, 600);
            lista->show();
        });
        std::printf("declarers  rows=%d  open %.3f s\n", lista->modelo()->rowCount(), abrir);
        for (int c = 0; c < 3; ++c) {
            const double asc = medir([&] { lista->clicarCabecalho(c); });
            const double desc = medir([&] { lista->clicarCabecalho(c); });
            std::printf("declarers  sort by %-20s asc %.3f s  desc %.3f s\n",
                        qPrintable(lista->modelo()->titulos()[c]), asc, desc);
        }
        const double busca = medir([&] { lista->definirColunaBusca(0); lista->buscar(QStringLiteral("999.")); });
        std::printf("declarers  search formatted CPF (worst case) %.3f s\n", busca);
        delete lista;
    }
    dm.rollback();
    dm.desconectar();
    definirInteracaoPadrao(nullptr);
    return 0;
}
