// The diagnostics wizard driven by clicks: a run on a sound machine, a run with problems
// and its advice groups, "Parar" during the integrity check, the pages, the saved copy
// and the report file deleted on closing.
#include "apoio/ambiente_teste.h"
#include "gui/comum/escolha_arquivos.h"
#include "gui/comum/caixas.h"
#include "gui/diagnostics/diagnostico_janela.h"
#include "core/diagnostics/sistema_simulado.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace kemst;
using kemst::teste::SistemaSimulado;

namespace {

class JanelaDiagnostico : public teste::AmbienteTeste {
protected:
    void SetUp() override
    {
        // The base SetUp must run first. dm() is called here only so the data module exists before
        // any test builds TfrmDiag on it.
        AmbienteTeste::SetUp();
        usarBanco();
        dm();
        // The machine described to the wizard through s starts as a sound Firebird install;
        // ProblemasMostramGruposDeConselhos removes a plugin file under this root to make exam 2
        // fail.
        s.instalacaoBoa(QStringLiteral("/opt/kemst/firebird"), QStringLiteral("/usr/lib/sim"));
        s.systemd = true;
        s.arquivosExistentes << QStringLiteral("/usr/sbin/fbguard");
        // Both processes are listed as running; GuardiaoDoSistemaParadoNaoEhErroNemConselho
        // removes fbguard to show that its absence is not an error.
        s.processosRodando << QStringLiteral("fbguard") << QStringLiteral("firebird");
        s.estados[QStringLiteral("firebird3.0.service")] = diag::ServicoRodando;
        s.configs[QStringLiteral("firebird3.0.service")] = {QStringLiteral("Firebird"), true, true, true};
        // The database file and its folder must be present in s, or the exams that look for them
        // would report errors on this otherwise sound machine.
        s.arquivosExistentes << CaminhoBanco;
        s.pastasExistentes << QFileInfo(CaminhoBanco).absolutePath();
    }
    void TearDown() override
    {
        // Clears the chooser hook, whose lambda captures locals of the finished test by reference,
        // so it cannot be called after they are gone.
        definirEscolhedorArquivo({});
        AmbienteTeste::TearDown();
    }

    void clicar(QAbstractButton *b)
    {
        // A failed ASSERT here returns only from clicar and not from the test, but it still marks
        // the test failed with the button's text, so a click on a hidden or disabled button is
        // reported instead of being silently ignored by Qt.
        ASSERT_TRUE(b->isVisible()) << b->text().toStdString();
        ASSERT_TRUE(b->isEnabled()) << b->text().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Collects iconeExame for each exam index in order; the expected lists in the tests have seven
    // entries, one per exam, and equality also checks that count.
    QStringList icones(const TfrmDiag &w)
    {
        QStringList r;
        for (int k = 0; k < diag::NumeroExames; ++k)
            r << w.iconeExame(k);
        return r;
    }

    // Tests change s before building the window, or between two runs on the same window.
    SistemaSimulado s;
};

} // namespace

TEST_F(JanelaDiagnostico, ExecucaoSemProblemas)
{
    TfrmDiag w(&dm(), nullptr, &s);
    w.show();
    // Before any run the wizard is on its first page, with no previous page and nothing to stop.
    EXPECT_EQ(w.pagina(), TfrmDiag::Inicio);
    EXPECT_FALSE(w.botaoAnterior()->isEnabled());
    EXPECT_FALSE(w.botaoParar()->isEnabled());
    // The run completes inside the click: on return the page, the icons and the status are already
    // final.
    clicar(w.botaoExecutar());
    EXPECT_EQ(w.pagina(), TfrmDiag::PaginaDiagnostico);
    EXPECT_EQ(icones(w), QStringList(7, QStringLiteral("ok")));
    EXPECT_EQ(w.textoStatus()->text(), QStringLiteral("Diagnóstico Concluído"));
    EXPECT_TRUE(w.linkDiagnostico()->isVisible());
    EXPECT_TRUE(w.botaoExecutar()->isEnabled());
    EXPECT_FALSE(w.botaoParar()->isEnabled());
    // Keeps the report path: the file exists while the window is open and must be deleted by
    // Fechar.
    const QString arquivo = w.diagnostico()->arquivo;
    EXPECT_TRUE(QFile::exists(arquivo));

    clicar(w.botaoProximo());
    EXPECT_EQ(w.pagina(), TfrmDiag::Relatorio);
    EXPECT_TRUE(w.botaoAbrir()->isVisible());
    EXPECT_TRUE(w.botaoSalvar()->isVisible());
    EXPECT_TRUE(w.linkRelatorio()->isVisible());

    // the saved copy is the report held in memory
    QString proposto;
    const QString copia = home() + QStringLiteral("/copia.txt");
    // The hook replaces the real save dialog: it checks that a save was asked for, records the
    // proposed path and answers with copia.
    definirEscolhedorArquivo([&](const PedidoArquivo &p) {
        EXPECT_EQ(p.tipo, PedidoArquivo::Salvar);
        proposto = p.inicial;
        return copia;
    });
    clicar(w.botaoSalvar());
    // The proposed name starts with DiagLog and sits in the Arquivos folder under home().
    EXPECT_TRUE(QFileInfo(proposto).fileName().startsWith(QStringLiteral("DiagLog")));
    EXPECT_EQ(QFileInfo(proposto).absolutePath(), QDir::cleanPath(home() + QStringLiteral("/Arquivos")));
    QFile f(copia);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The saved copy must match, byte for byte, the report held in memory.
    EXPECT_EQ(f.readAll(), w.diagnostico()->relatorio().bytes());

    clicar(w.botaoProximo());
    EXPECT_EQ(w.pagina(), TfrmDiag::Conclusao);
    // Conclusao is the last page, so Proximo is disabled there.
    EXPECT_FALSE(w.botaoProximo()->isEnabled());
    EXPECT_TRUE(w.semErros()->isVisible());
    // With every exam ok, no advice group is shown, only the no-errors label.
    for (int g = 0; g < diag::NumeroExames; ++g)
        EXPECT_FALSE(w.grupo(g)->isVisible()) << g;

    // the step list selects a page too
    const QRect r = w.passos()->visualItemRect(w.passos()->item(0));
    // Clicks the center of the first item's rectangle in the viewport, where a real mouse click on
    // the list would land.
    QTest::mouseClick(w.passos()->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(w.pagina(), TfrmDiag::Inicio);

    clicar(w.botaoFechar());
    EXPECT_FALSE(w.isVisible());
    // Closing hides the window and removes the report file saved during the run.
    EXPECT_FALSE(QFile::exists(arquivo));
}

TEST_F(JanelaDiagnostico, GuardiaoDoSistemaParadoNaoEhErroNemConselho)
{
    // the system's guardian serves other programs: the embedded engine never uses it
    s.processosRodando.remove(QStringLiteral("fbguard"));
    s.configs[QStringLiteral("firebird3.0.service")] = {QStringLiteral("Firebird"), true, true, false};
    TfrmDiag w(&dm(), nullptr, &s);
    w.show();
    clicar(w.botaoExecutar());
    EXPECT_EQ(w.iconeExame(2), QStringLiteral("ok"));
    // A clean exam is recorded as a one-entry list holding eNone, not as an empty list.
    EXPECT_EQ(w.diagnostico()->listas().at(2), diag::TListErrors{diag::eNone});
    // irPara jumps straight to a page without going through the buttons.
    w.irPara(TfrmDiag::Conclusao);
    EXPECT_TRUE(w.semErros()->isVisible());
}

TEST_F(JanelaDiagnostico, ProblemasMostramGruposDeConselhos)
{
    s.arquivosExistentes.remove(QStringLiteral("/opt/kemst/firebird/plugins/libEngine12.so"));
    // The short date format "d/M/yy" makes exam 1 fail, while the missing plugin makes exam 2
    // fail.
    s.infoRegional.dataAbreviada = QStringLiteral("d/M/yy");
    s.estadoInternet.proxy = true;
    s.resposta = {200, false, {}};
    TfrmDiag w(&dm(), nullptr, &s);
    w.show();
    clicar(w.botaoExecutar());
    EXPECT_EQ(icones(w), (QStringList{QStringLiteral("ok"), QStringLiteral("erro"), QStringLiteral("erro"), QStringLiteral("ok"),
                                      QStringLiteral("ok"), QStringLiteral("ok"), QStringLiteral("ok")}));
    w.irPara(TfrmDiag::Conclusao);
    EXPECT_FALSE(w.semErros()->isVisible());
    EXPECT_TRUE(w.grupo(1)->isVisible());
    EXPECT_TRUE(w.grupo(2)->isVisible());
    EXPECT_FALSE(w.grupo(6)->isVisible());   // a proxy alone gives no advice
    EXPECT_EQ(w.conselhosDoGrupo(1), QStringList{QStringLiteral("Formato da data abreviada inválido")});
    // One missing file gives two advice lines, in this order.
    EXPECT_EQ(w.conselhosDoGrupo(2), (QStringList{QStringLiteral("Arquivos do Firebird não encontrados"),
                                                   QStringLiteral("Firebird Server não instalado")}));
    // groups start closed; opening one closes the other
    EXPECT_FALSE(w.corpoGrupo(1)->isVisible());
    clicar(w.grupo(1));
    EXPECT_TRUE(w.corpoGrupo(1)->isVisible());
    clicar(w.grupo(2));
    EXPECT_TRUE(w.corpoGrupo(2)->isVisible());
    EXPECT_FALSE(w.corpoGrupo(1)->isVisible());
    // Clicking the open group again closes it, so no group stays open.
    clicar(w.grupo(2));
    EXPECT_FALSE(w.corpoGrupo(2)->isVisible());

    // a second run on a mended machine starts over
    s.arquivosExistentes << QStringLiteral("/opt/kemst/firebird/plugins/libEngine12.so");
    s.infoRegional.dataAbreviada = QStringLiteral("dd/MM/yyyy");
    // The second run clears the earlier icons and groups instead of adding to them.
    clicar(w.botaoExecutar());
    EXPECT_EQ(icones(w), QStringList(7, QStringLiteral("ok")));
    w.irPara(TfrmDiag::Conclusao);
    EXPECT_TRUE(w.semErros()->isVisible());
    EXPECT_FALSE(w.grupo(2)->isVisible());
}

TEST_F(JanelaDiagnostico, PararDuranteAIntegridade)
{
    TfrmDiag w(&dm(), nullptr, &s);
    w.show();
    // The hook runs as each exam starts; Parar is clicked while exam 4 is starting, so clicar also
    // checks that Parar is visible and enabled during a run.
    w.aoIniciarExame = [&](int exame) {
        if (exame == 4)
            clicar(w.botaoParar());
    };
    clicar(w.botaoExecutar());
    // Exam 4 still finishes with ok; exams 5 and 6 never start and keep an empty icon.
    EXPECT_EQ(icones(w), (QStringList{QStringLiteral("ok"), QStringLiteral("ok"), QStringLiteral("ok"), QStringLiteral("ok"),
                                      QStringLiteral("ok"), QString(), QString()}));
    EXPECT_EQ(w.textoStatus()->text(), QStringLiteral("Diagnóstico Cancelado"));
    EXPECT_EQ(w.linkDiagnostico()->text(),
              QStringLiteral("Não foi possível concluir o Diagnóstico.<br>O processo foi cancelado pelo usuário."));
    EXPECT_TRUE(w.linkDiagnostico()->isVisible());
    // s.consultas stays 0, so no exam made a request that increments it after the stop.
    EXPECT_EQ(s.consultas, 0);
    w.irPara(TfrmDiag::Relatorio);
    // A cancelled run offers no report to open or save.
    EXPECT_FALSE(w.botaoAbrir()->isVisible());
    EXPECT_FALSE(w.botaoSalvar()->isVisible());
    EXPECT_FALSE(w.linkRelatorio()->isVisible());
    w.irPara(TfrmDiag::Conclusao);
    EXPECT_FALSE(w.semErros()->isVisible());
    // Stopping during the integrity exam leaves the database connected.
    EXPECT_TRUE(dm().conectado());
}
