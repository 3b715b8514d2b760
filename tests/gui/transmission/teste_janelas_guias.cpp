// The generation and export windows driven as a user does: filter, marks, folder, run.
#include "gui/transmission/apoio_janelas.h"

#include "storage/auxiliares.h"
#include "gui/transmission/janela_guias.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>

using namespace kemst;

namespace {

class JanelasGuias : public teste::BaseJanelas {
protected:
    void SetUp() override
    {
        BaseJanelas::SetUp();
        sp1705 = guiaValida(teste::UfSP, teste::IeSP, 5, 2017);
        rs1706 = guiaValida(teste::UfRS, teste::IeRS, 6, 2017);
        sp1603 = guiaValida(teste::UfSP, teste::IeSP, 3, 2016);
        saida = home() + QStringLiteral("/saida");
        QDir().mkpath(saida);
    }
    QStringList arquivos(const QString &filtro) const { return QDir(saida).entryList({filtro}, QDir::Files); }
    QString dataGerada(const ChaveDeclaracao &c) { return dm().kemstSelect(c)->dataGerada; }
    void escolherPasta(TfrmListaGuias &j)
    {
        escolhas.push_back(saida);
        clicar(j.botaoPasta());
        EXPECT_EQ(j.pasta()->text(), QDir::toNativeSeparators(saida));
    }

    ChaveDeclaracao sp1705, rs1706, sp1603;
    QString saida;
};

TEST_F(JanelasGuias, GeraOsArquivosDoFiltroEscolhido)
{
    TfrmListaGuias j(TfrmListaGuias::Modo::Geracao, dm());
    // every reload, filter, sort and mark keeps the model consistent for its views
    QAbstractItemModelTester testador(j.modelo(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    j.show();
    // opens on the current year: none of these
    EXPECT_EQ(j.filtroAno()->currentText(), QString::number(QDate::currentDate().year()));
    EXPECT_EQ(j.modelo()->rowCount(), 0);

    // the year 2017, typed into its field, lists that year's at once, newest first
    j.filtroAno()->setFocus();
    QTest::keyClicks(j.filtroAno(), QStringLiteral("2017"));
    ASSERT_EQ(j.filtroAno()->currentText(), QStringLiteral("2017"));
    ASSERT_EQ(j.modelo()->rowCount(), 2);
    EXPECT_EQ(j.modelo()->index(0, 0).data().toString(), QStringLiteral("06/2017"));
    EXPECT_EQ(j.modelo()->index(1, 2).data().toString(), teste::IeSP);

    // nothing checked: refused, nothing written
    clicar(j.botaoExecutar());
    EXPECT_EQ(mensagens().last(), QStringLiteral("Nenhuma KEM-ST selecionada. Não é possível continuar.   "));
    EXPECT_TRUE(j.botaoExecutar()->isEnabled());

    // the first line checked by a click on its period, then every line with "&Todas"
    teste::BaseJanelas::clicarCelula(j.grade(), 0, 0);
    EXPECT_EQ(j.modelo()->quantidadeMarcadas(), 1);
    clicar(j.botao(QStringLiteral("todas")));
    EXPECT_EQ(j.modelo()->quantidadeMarcadas(), 2);
    escolherPasta(j);
    ASSERT_EQ(pedidos.back().tipo, PedidoArquivo::Pasta);
    EXPECT_EQ(pedidos.back().titulo, QStringLiteral("Escolha a pasta onde o arquivo será criado"));

    interacao.registros.clear();
    clicar(j.botaoExecutar());
    // two files, the plural question (answered "Não"), the window closed
    ASSERT_EQ(arquivos(QStringLiteral("*.QXD")).size(), 2) << mensagens().join(u'|').toStdString();
    ASSERT_FALSE(interacao.registros.empty());
    const auto &pergunta = interacao.registros.back();
    EXPECT_TRUE(pergunta.foiPergunta);
    EXPECT_EQ(pergunta.titulo, QStringLiteral("Aviso"));
    EXPECT_TRUE(pergunta.texto.startsWith(QStringLiteral("Os Arquivos gerados estão no caminho ") + saida + u'.'))
        << pergunta.texto.toStdString();
    EXPECT_EQ(j.textoProgresso()->text(), QStringLiteral("Geração Concluída."));
    EXPECT_EQ(j.result(), int(QDialog::Accepted));
    EXPECT_FALSE(j.isVisible());
    const QString hoje = DataParaTexto(QDate::currentDate());
    EXPECT_EQ(dataGerada(sp1705), hoje);
    EXPECT_EQ(dataGerada(rs1706), hoje);
    EXPECT_TRUE(dataGerada(sp1603).isEmpty());
    // the work folder does not outlive the run
    EXPECT_FALSE(QDir(home() + QStringLiteral("/Arquivos/Temp")).exists());
}

TEST_F(JanelasGuias, FiltroMesesOrdemEPainel)
{
    TfrmListaGuias j(TfrmListaGuias::Modo::Geracao, dm());
    // every reload, filter, sort and mark keeps the model consistent for its views
    QAbstractItemModelTester testador(j.modelo(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    j.show();
    j.filtroAno()->setFocus();
    QTest::keyClicks(j.filtroAno(), QStringLiteral("2015"));
    ASSERT_EQ(j.filtroAno()->currentText(), QStringLiteral("2015"));
    // with 2015 no month before May: the year raises it, and so does a choice of March
    EXPECT_EQ(j.filtroMesDe()->currentText(), QStringLiteral("05"));
    j.filtroMesDe()->setFocus();
    QTest::keyClick(j.filtroMesDe(), Qt::Key_Up);
    QTest::keyClick(j.filtroMesDe(), Qt::Key_Up);
    EXPECT_EQ(j.filtroMesDe()->currentText(), QStringLiteral("05"));
    j.filtroMesAte()->setFocus();
    for (int k = 0; k < 9; ++k) // 12 → 03
        QTest::keyClick(j.filtroMesAte(), Qt::Key_Up);
    EXPECT_EQ(j.filtroMesAte()->currentText(), QStringLiteral("05"));

    // "Limpar Filtro": every consistent declaration again
    clicar(j.botao(QStringLiteral("limparFiltro")));
    EXPECT_EQ(j.filtroAno()->currentText(), QStringLiteral("Todos"));
    ASSERT_EQ(j.modelo()->rowCount(), 3);
    // the to-month set before the from-month pulls it along
    j.filtroMesDe()->setFocus();
    for (int k = 0; k < 5; ++k) // 01 → 06
        QTest::keyClick(j.filtroMesDe(), Qt::Key_Down);
    EXPECT_EQ(j.filtroMesDe()->currentText(), QStringLiteral("06"));
    j.filtroMesAte()->setFocus();
    for (int k = 0; k < 8; ++k) // 12 → 04 with the arrow key
        QTest::keyClick(j.filtroMesAte(), Qt::Key_Up);
    EXPECT_EQ(j.filtroMesAte()->currentText(), QStringLiteral("04"));
    EXPECT_EQ(j.filtroMesDe()->currentText(), QStringLiteral("04"));
    EXPECT_EQ(j.modelo()->rowCount(), 0);
    clicar(j.botao(QStringLiteral("limparFiltro")));

    // "Período" header: oldest first, then newest first again; marks travel with lines
    teste::BaseJanelas::clicarCelula(j.grade(), 0, 0); // 06/2017
    QHeaderView *h = j.grade()->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(0) + 10, h->height() / 2));
    EXPECT_EQ(j.modelo()->index(0, 0).data().toString(), QStringLiteral("03/2016"));
    EXPECT_EQ(j.modelo()->index(2, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(0) + 10, h->height() / 2));
    EXPECT_EQ(j.modelo()->index(0, 0).data().toString(), QStringLiteral("06/2017"));

    // filter panel: only the ones generated before; "Inverter Seleção" hides the panel
    clicar(j.botao(QStringLiteral("filtrar")));
    ASSERT_TRUE(j.painelFiltro()->isVisible());
    dm().updateGeradas(sp1603, QStringLiteral("01022017"));
    dm().commit();
    clicar(j.marca(1, false)); // "Geradas:" "Não" off
    clicar(j.botao(QStringLiteral("aplicar")));
    ASSERT_EQ(j.modelo()->rowCount(), 1);
    EXPECT_EQ(j.modelo()->index(0, 3).data().toString(), QStringLiteral("01/02/2017"));
    clicar(j.botao(QStringLiteral("inverter")));
    EXPECT_FALSE(j.painelFiltro()->isVisible());
    EXPECT_EQ(j.modelo()->quantidadeMarcadas(), 1);
    clicar(j.botao(QStringLiteral("filtrar")));
    clicar(j.botao(QStringLiteral("padrao")));
    EXPECT_TRUE(j.marca(1, false)->isChecked());
}

TEST_F(JanelasGuias, UmaGuiaDoMesAtualEhRecusadaEAJanelaFica)
{
    const QDate hoje = QDate::currentDate();
    guiaValida(teste::UfRS, teste::IeRS, hoje.month(), hoje.year());
    TfrmListaGuias j(TfrmListaGuias::Modo::Geracao, dm());
    j.show();
    ASSERT_EQ(j.modelo()->rowCount(), 1);
    escolherPasta(j);
    teste::BaseJanelas::clicarCelula(j.grade(), 0, 0);
    clicar(j.botaoExecutar());
    EXPECT_TRUE(mensagens().last().startsWith(
        QStringLiteral("A transmissão é permitida apenas para guias de períodos anteriores ao mês atual.")));
    EXPECT_EQ(j.textoProgresso()->text(), QStringLiteral("Geração Interrompida."));
    EXPECT_EQ(j.barra()->value(), 0);
    EXPECT_TRUE(j.isVisible());
    EXPECT_TRUE(j.botaoExecutar()->isEnabled());
    EXPECT_TRUE(arquivos(QStringLiteral("*")).isEmpty());
}

TEST_F(JanelasGuias, ExportaAsGuiasMarcadas)
{
    // an inconsistent declaration is listed and exported too
    dm().inconsistenteUpdate(sp1603, QStringLiteral("S"));
    dm().commit();
    TfrmListaGuias j(TfrmListaGuias::Modo::Exportacao, dm());
    // every reload, filter, sort and mark keeps the model consistent for its views
    QAbstractItemModelTester testador(j.modelo(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    j.show();
    EXPECT_EQ(j.windowTitle(), QStringLiteral("Exportar Guias"));
    ASSERT_EQ(j.modelo()->rowCount(), 3);
    EXPECT_EQ(j.filtroCNPJ(), nullptr);
    escolherPasta(j);
    clicar(j.botaoExecutar());
    EXPECT_EQ(mensagens().last(), QStringLiteral("Nenhuma Guia selecionada. Não é possível continuar.   "));
    clicar(j.botao(QStringLiteral("todas")));
    teste::BaseJanelas::clicarCelula(j.grade(), 1, 0); // leaves out 05/2017
    clicar(j.botaoExecutar());
    const QStringList feitos = arquivos(QStringLiteral("KEMST03_*.TXT"));
    ASSERT_EQ(feitos.size(), 1);
    EXPECT_EQ(mensagens().last(), QStringLiteral("O Arquivo foi gerado no caminho:\r") + saida + u'/' + feitos[0]);
    EXPECT_EQ(j.textoProgresso()->text(), QStringLiteral("Exportação Concluída"));
    QFile f(saida + u'/' + feitos[0]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> linhas = f.readAll().split('\n');
    int a0 = 0;
    for (const QByteArray &l : linhas)
        a0 += l.startsWith("A0");
    EXPECT_EQ(a0, 2);
    // nothing in the database changed; the window stays and lists again
    EXPECT_TRUE(dataGerada(sp1705).isEmpty());
    EXPECT_TRUE(j.isVisible());
    EXPECT_EQ(j.modelo()->quantidadeMarcadas(), 0);
}

} // namespace
