// Generation of the transmission files of 1 000 consistent declarations, once through
// the window "Gerar Arquivo" as a user drives it (list all, "&Todas", "&Gerar", the
// closing question answered "Não") and once by "kemst gerar" on the same database, in
// the same run. Prints both times and their ratio.
//   bench_geracao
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

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString bin = QStringLiteral(KEMST_BENCH_BIN);
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/kemst-bench-geracao-XXXXXX"));
    QTemporaryDir trava(QDir::tempPath() + QStringLiteral("/kemst-lock-XXXXXX"));
    qputenv("FIREBIRD", QFile::encodeName(bin + QStringLiteral("/firebird")));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(trava.path()));
    qputenv("KEMST_PLUGINS", QFile::encodeName(bin));
    qputenv("KEMST_HOME", QFile::encodeName(home.path()));
    qputenv("KEMST_WINDIR", QFile::encodeName(home.path()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path() + QStringLiteral("/config"));
    QDir().mkpath(home.path() + QStringLiteral("/Dados"));
    const QString banco = home.path() + QStringLiteral("/Dados/KEMST.fdb");
    QFile::copy(bin + QStringLiteral("/banco/KEMST.fdb"), banco);
    QFile(banco).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    InteracaoRoteirizada respostas(false); // the closing question: "Não"
    definirInteracaoPadrao(&respostas);
    const QString pastaJanela = home.path() + QStringLiteral("/janela");
    const QString pastaKemst = home.path() + QStringLiteral("/kemst");
    QDir().mkpath(pastaJanela);
    QDir().mkpath(pastaKemst);
    double tJanela = 0, tGerar = 0;
    {
        TDMKEMST dm(&respostas);
        definirDMKEMST(&dm);
        carregarEstados(dm.estados());
        preencher(dm);
        // the rules of the generation's gate: every declaration must pass them
        int comAchados = 0;
        for (const auto &l : dm.gerarGrid())
            comAchados += !ConsisteGuia(dm, l.chave).isEmpty();
        dm.commit();
        if (comAchados) {
            std::fprintf(stderr, "%d declarações de teste com achados\n", comAchados);
            return 1;
        }
        definirEscolhedorArquivo([&](const PedidoArquivo &) { return pastaJanela; });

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
        definirDMKEMST(nullptr);
    }
    const int nJanela = contar(pastaJanela);

    QElapsedTimer kemst;
    kemst.start();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(bin + QStringLiteral("/kemst"), {QStringLiteral("gerar"), QStringLiteral("--destino"), pastaKemst});
    p.waitForFinished(-1);
    const double tKemst = kemst.nsecsElapsed() / 1e9;
    const int nKemst = contar(pastaKemst);

    std::printf("geração de %d KEM-ST\n", Taxpayers * PorContribuinte);
    std::printf("  janela \"Gerar Arquivo\" (abrir, listar todas, marcar, gerar): %.2f s (%d arquivos; só \"&Gerar\": %.2f s)\n",
                tJanela, nJanela, tGerar);
    std::printf("  kemst gerar (processo inteiro):                             %.2f s (%d arquivos, saída %d)\n", tKemst,
                nKemst, p.exitCode());
    std::printf("  razão janela / kemst: %.2f\n", tJanela / tKemst);
    definirInteracaoPadrao(nullptr);
    return nJanela == Taxpayers * PorContribuinte && nKemst == nJanela ? 0 : 1;
}
