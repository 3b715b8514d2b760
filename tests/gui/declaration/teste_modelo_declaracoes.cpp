// The declaration list's model through expand, collapse, order and reload: checked by Qt's
// model tester (a broken signal aborts the test) and through the window, where the user's
// selection and scroll position must survive opening a group and ordering by a header.
#include "apoio/ambiente_teste.h"
#include "apoio/vigia_janela.h"
#include "storage/auxiliares.h"
#include "registers/cadastro_contribuinte.h"
#include "registers/cadastro_declarante.h"
#include "storage/dmkemst.h"
#include "declaration/lista_declaracoes.h"
#include "gui/declaration/lista_declaracoes_janela.h"
#include "gui/declaration/modelo_declaracoes.h"
#include "storage/leitura_segundo_plano.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <functional>

using namespace kemst;

namespace kemst {
// Keys shown as the user reads them when a comparison fails.
void PrintTo(const ChaveDeclaracao &c, std::ostream *os)
{
    *os << (c.gcgcte.isEmpty() ? std::string("(linha de grupo)")
                               : (QString::number(c.guf) + u' ' + c.gcgcte + u' ' + QString::number(c.gmes) + u'/'
                                  + QString::number(c.gano))
                                     .toStdString());
}
} // namespace kemst

namespace {

const QString IE_SP = QStringLiteral("110042490114");
const QString IE_RS = QStringLiteral("0960000001");
constexpr int SP = 35;
constexpr int RS = 43;

class ModeloDeclaracoesTeste : public teste::AmbienteTeste {
protected:
    void SetUp() override
    {
        AmbienteTeste::SetUp();
        usarBanco();
        dm();
        carregarEstados(dm().estados());
        EntradaContribuinte c{QStringLiteral("SP"), IE_SP, QStringLiteral("11222333000181"), QStringLiteral("Comercial Andrade Ltda"),
                              QStringLiteral("Rua das Flores, 10"), QStringLiteral("Campinas"), QStringLiteral("SP"),
                              QStringLiteral("13010100"), QStringLiteral("19"), QStringLiteral("32345678")};
        ASSERT_FALSE(SalvarContribuinte(dm(), c).has_value());
        EntradaDeclarante d{QStringLiteral("52998224725"), QStringLiteral("Maria Souza"), QStringLiteral("Contadora"),
                            QStringLiteral("19"), QStringLiteral("32101234"), {}, {}, QStringLiteral("maria@empresa.com.br")};
        ASSERT_FALSE(SalvarDeclarante(dm(), d).has_value());
        Contribuinte rs;
        rs.uffav = RS;
        rs.cgcte = IE_RS;
        rs.cnpj = 11222333000181;
        rs.nome = QStringLiteral("Filial");
        rs.endereco = QStringLiteral("Rua B, 2");
        rs.municipio = QStringLiteral("Cidade");
        rs.uf = SP;
        dm().contInsert(rs);
        // two declarations (SP and RS) in every month of 2016 and 2017
        for (int ano : {2016, 2017})
            for (int mes = 1; mes <= 12; ++mes)
                for (auto [uf, ie] : {std::pair{SP, IE_SP}, std::pair{RS, IE_RS}}) {
                    Declaracao x;
                    x.chave = ChaveDeclaracao{uf, ie, mes, ano};
                    x.data = QStringLiteral("01012020");
                    x.cpfDeclarante = 52998224725;
                    x.cnpjContribuinte = 11222333000181;
                    dm().kemstInsert(x);
                }
        dm().commit();
        interacao.registros.clear();
    }

    static ChaveDeclaracao chave(int uf, int mes, int ano) { return ChaveDeclaracao{uf, uf == SP ? IE_SP : IE_RS, mes, ano}; }

    // The declaration shown on a line of the model (an empty key for group lines).
    static ChaveDeclaracao chaveDaLinha(const ModeloDeclaracoes &m, int linha)
    {
        const int d = m.declaracao(linha);
        return d >= 0 ? m.declaracoes()[d].chave : ChaveDeclaracao{};
    }

    // Every line as the user sees it: its texts and whether its group is open.
    static QStringList linhas(const ModeloDeclaracoes &m)
    {
        QStringList r;
        for (int k = 0; k < m.rowCount(); ++k) {
            QStringList t;
            for (int c = 0; c < m.columnCount(); ++c)
                t << m.texto(k, c);
            r << t.join(u'|') + (m.expandida(k) ? QStringLiteral(" +") : QString());
        }
        return r;
    }

    // Other attachments of the database and their transactions, as the server counts them.
    int outrosAnexos()
    {
        return int(
            dm().conexao()
                .consultarUm(QStringLiteral(
                    "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0"))
                ->inteiro(0));
    }
    int outrasTransacoes()
    {
        return int(dm().conexao()
                       .consultarUm(
                           QStringLiteral("SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"))
                       ->inteiro(0));
    }

    static int linhaComTexto(const ModeloDeclaracoes &m, int coluna, const QString &texto, int aPartirDe = 0)
    {
        for (int k = aPartirDe; k < m.rowCount(); ++k)
            if (m.texto(k, coluna) == texto)
                return k;
        return -1;
    }
};

TEST_F(ModeloDeclaracoesTeste, SinaisCoerentesAoExpandirContrairOrdenarERecarregar)
{
    ModeloDeclaracoes m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&m, &QAbstractItemModel::modelAboutToBeReset);
    OrdemDeclaracoes ordem;
    m.definir(LerListaDeclaracoes(dm(), {}, ordem));
    // only the year lines, newest first
    ASSERT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.texto(0, 0), QStringLiteral("2017"));
    EXPECT_EQ(m.texto(1, 0), QStringLiteral("2016"));

    m.expandirPrimeiro();
    // 2017, Dezembro with its two declarations, then the other eleven months, then 2016
    ASSERT_EQ(m.rowCount(), 1 + 1 + 2 + 11 + 1);
    EXPECT_EQ(m.texto(1, 1), QStringLiteral("Dezembro"));
    EXPECT_EQ(chaveDaLinha(m, 2), chave(SP, 12, 2017));
    EXPECT_EQ(chaveDaLinha(m, 3), chave(RS, 12, 2017));
    const QPersistentModelIndex rs122017 = m.index(3, 2);
    const QPersistentModelIndex ano2016 = m.index(15, 0);
    ASSERT_EQ(m.texto(ano2016.row(), 0), QStringLiteral("2016"));

    // opening a year and a month inserts their lines; what was there keeps its identity
    m.alternar(ano2016.row());
    EXPECT_EQ(m.rowCount(), 16 + 12);
    const int junho2016 = linhaComTexto(m, 1, QStringLiteral("Junho"), ano2016.row());
    ASSERT_GT(junho2016, ano2016.row());
    m.alternar(junho2016);
    EXPECT_EQ(m.rowCount(), 30);
    EXPECT_EQ(chaveDaLinha(m, junho2016 + 1), chave(SP, 6, 2016));
    const QPersistentModelIndex sp062016 = m.index(junho2016 + 1, 0);
    EXPECT_EQ(chaveDaLinha(m, rs122017.row()), chave(RS, 12, 2017));
    EXPECT_TRUE(m.expandida(ano2016.row()));

    // closing 2017 removes its months and declarations: the lines below move up with their index
    m.alternar(0);
    EXPECT_FALSE(rs122017.isValid());
    EXPECT_EQ(ano2016.row(), 1);
    EXPECT_EQ(chaveDaLinha(m, sp062016.row()), chave(SP, 6, 2016));
    m.alternar(0);
    EXPECT_EQ(m.texto(1, 1), QStringLiteral("Dezembro"));
    EXPECT_EQ(chaveDaLinha(m, 2), chave(SP, 12, 2017));

    // years ascending and states descending: the same lines, reordered; indexes follow
    const QPersistentModelIndex sp122017 = m.index(2, 3);
    ordem.anosDescendentes = false;
    ordem.itensDescendentes = true;
    m.definir(LerListaDeclaracoes(dm(), {}, ordem));
    EXPECT_EQ(m.texto(0, 0), QStringLiteral("2016"));
    EXPECT_EQ(chaveDaLinha(m, sp062016.row()), chave(SP, 6, 2016));
    EXPECT_EQ(chaveDaLinha(m, sp062016.row() - 1), chave(RS, 6, 2016));
    EXPECT_EQ(chaveDaLinha(m, sp122017.row()), chave(SP, 12, 2017));
    EXPECT_EQ(sp122017.column(), 3);
    EXPECT_EQ(m.texto(ano2016.row(), 0), QStringLiteral("2016"));

    // a reload with a filter drops the lines of RS; the SP lines stay where the index says
    FiltroDeclaracoes soSP;
    soSP.uf = SP;
    m.definir(LerListaDeclaracoes(dm(), soSP, ordem));
    EXPECT_EQ(m.declaracoes().size(), 24);
    EXPECT_EQ(chaveDaLinha(m, sp062016.row()), chave(SP, 6, 2016));
    EXPECT_EQ(m.tipo(sp062016.row() - 1), ModeloDeclaracoes::Mes);
    EXPECT_EQ(chaveDaLinha(m, sp122017.row()), chave(SP, 12, 2017));
    // and the whole list again: RS comes back in its place
    m.definir(LerListaDeclaracoes(dm(), {}, ordem));
    EXPECT_EQ(m.declaracoes().size(), 48);
    EXPECT_EQ(chaveDaLinha(m, sp062016.row() - 1), chave(RS, 6, 2016));

    // everything open, then everything closed
    m.expandirTudo(true);
    EXPECT_EQ(m.rowCount(), 2 + 24 + 48);
    for (int k = 0; k < m.rowCount(); ++k)
        if (m.tipo(k) != ModeloDeclaracoes::Declaracao) {
            EXPECT_TRUE(m.expandida(k)) << k;
        }
    m.expandirTudo(false);
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_FALSE(sp062016.isValid());
    EXPECT_EQ(ano2016.row(), 0);

    // a declaration searched for opens its groups
    const int l = m.linhaDe(chave(RS, 3, 2017));
    EXPECT_EQ(chaveDaLinha(m, l), chave(RS, 3, 2017));
    // an empty reload, then the rows again: the groups the search opened are open again
    m.definir({});
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_FALSE(ano2016.isValid());
    m.definir(LerListaDeclaracoes(dm(), {}, ordem));
    bool visivel = false;
    for (int k = 0; k < m.rowCount(); ++k)
        if (m.tipo(k) == ModeloDeclaracoes::Declaracao && chaveDaLinha(m, k) == chave(RS, 3, 2017))
            visivel = true;
    EXPECT_TRUE(visivel);
    m.expandirTudo(false);
    EXPECT_EQ(m.rowCount(), 2);

    EXPECT_EQ(resets.count(), 0);
}

TEST_F(ModeloDeclaracoesTeste, SelecaoERolagemSobrevivemAExpandirEOrdenar)
{
    TfrmKemKemI1 l(dm());
    l.resize(900, 330);
    l.show();
    QApplication::setActiveWindow(&l);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&l));
    QTableView *g = l.grade();
    ModeloDeclaracoes *m = l.modeloDeclaracoes();
    auto clicar = [&](int linha, int coluna) {
        const QRect r = g->visualRect(m->index(linha, coluna));
        ASSERT_TRUE(g->viewport()->rect().contains(r.center())) << "line " << linha << " is not in view";
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    };

    // open 2016 by a click on its arrow (the last line), so that the list is longer than the view
    const int ano2016 = linhaComTexto(*m, 0, QStringLiteral("2016"));
    ASSERT_GT(ano2016, 0);
    g->scrollToBottom();
    clicar(ano2016, 0);
    ASSERT_TRUE(m->expandida(ano2016));
    // the user picks a declaration of 2017 by a click
    g->scrollToTop();
    clicar(3, 2);
    const ChaveDeclaracao escolhida = chaveDaLinha(*m, 3);
    ASSERT_EQ(escolhida, chave(RS, 12, 2017));
    ASSERT_EQ(l.selecionadas(), QVector<ChaveDeclaracao>{escolhida});

    // a click in the scroll bar's lower part pages down
    QScrollBar *barra = g->verticalScrollBar();
    ASSERT_TRUE(barra->isVisible());
    QTest::mouseClick(barra, Qt::LeftButton, {}, QPoint(barra->width() / 2, barra->height() - barra->width() - 4));
    const int rolagem = barra->value();
    ASSERT_GT(rolagem, 0);

    // a click on the arrow of a month of 2016 in view opens it
    int mes = -1;
    for (int k = g->rowAt(0); k >= 0 && k < m->rowCount() && g->rowViewportPosition(k) + g->rowHeight(k) <= g->viewport()->height(); ++k)
        if (k > ano2016 && m->tipo(k) == ModeloDeclaracoes::Mes) {
            mes = k;
            break;
        }
    ASSERT_GE(mes, 0);
    const QString nomeMes = m->texto(mes, 1);
    const int antes = m->rowCount();
    clicar(mes, 1);
    EXPECT_TRUE(m->expandida(mes));
    EXPECT_EQ(m->rowCount(), antes + 2);
    EXPECT_EQ(l.selecionadas(), QVector<ChaveDeclaracao>{escolhida});
    EXPECT_EQ(chaveDaLinha(*m, l.linhaAtual()), escolhida);
    EXPECT_EQ(barra->value(), rolagem);

    // ordering by a header click: years ascending, then states descending within a month
    auto clicarCabecalho = [&](int coluna) {
        QHeaderView *h = g->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(coluna) + h->sectionSize(coluna) / 2, h->height() / 2));
    };
    clicarCabecalho(0);
    EXPECT_EQ(m->texto(0, 0), QStringLiteral("2016"));
    EXPECT_EQ(l.selecionadas(), QVector<ChaveDeclaracao>{escolhida});
    EXPECT_EQ(chaveDaLinha(*m, l.linhaAtual()), escolhida);
    EXPECT_EQ(barra->value(), rolagem);
    const int linhaEscolhida = l.linhaAtual();
    ASSERT_EQ(chaveDaLinha(*m, linhaEscolhida - 1), chave(SP, 12, 2017));
    clicarCabecalho(2);
    clicarCabecalho(2);
    EXPECT_EQ(l.linhaAtual(), linhaEscolhida - 1);
    EXPECT_EQ(chaveDaLinha(*m, linhaEscolhida), chave(SP, 12, 2017));
    EXPECT_EQ(l.selecionadas(), QVector<ChaveDeclaracao>{escolhida});
    EXPECT_EQ(barra->value(), rolagem);
    // the month opened before is still open, after the order changed
    const int mesDepois = linhaComTexto(*m, 1, nomeMes);
    ASSERT_GE(mesDepois, 0);
    EXPECT_TRUE(m->expandida(mesDepois));

    // a group line focused by keys opens with Right and closes with Left, keeping the focus
    clicar(g->rowAt(0), 2);
    for (int passos = 0; passos < 20 && (m->tipo(l.linhaAtual()) != ModeloDeclaracoes::Mes || m->expandida(l.linhaAtual()));
         ++passos)
        QTest::keyClick(g, Qt::Key_Down);
    ASSERT_EQ(m->tipo(l.linhaAtual()), ModeloDeclaracoes::Mes);
    const int foco = l.linhaAtual();
    const QString nomeFoco = m->texto(foco, 1);
    const int total = m->rowCount();
    QTest::keyClick(g, Qt::Key_Right);
    EXPECT_TRUE(m->expandida(foco));
    EXPECT_EQ(m->rowCount(), total + 2);
    EXPECT_EQ(l.linhaAtual(), foco);
    EXPECT_EQ(m->texto(l.linhaAtual(), 1), nomeFoco);
    QTest::keyClick(g, Qt::Key_Left);
    EXPECT_FALSE(m->expandida(foco));
    EXPECT_EQ(m->rowCount(), total);
    EXPECT_EQ(l.linhaAtual(), foco);
}

// The first reading shown in parts as its rows come gives the lines a reading in one go
// gives, for every cut, with the first month opened after the first part or with groups
// left open by the last session; lines are only ever added below, and a reload after it
// opens nothing (every row of the parts counts as seen).
TEST_F(ModeloDeclaracoesTeste, LeituraEmPartesMostraAsMesmasLinhas)
{
    const QVector<TDMKEMST::LinhaGrade> todas = LerListaDeclaracoes(dm(), {}, {});
    ASSERT_EQ(todas.size(), 48);
    const QSet<qint64> daSessao = {201700, 201711, 201600, 201603};
    struct Caso {
        QVector<int> cortes; // where each part begins
        bool sessao; // the groups of the last session, else the first month opened
    };
    const Caso casos[] = {{{1}, false}, {{2, 3}, false}, {{24}, false}, {{25, 26, 40}, false}, {{47}, false},
                          {{1}, true},  {{5, 23}, true}, {{24}, true},  {{46}, true}};
    for (const Caso &caso : casos) {
        SCOPED_TRACE(::testing::Message() << "cortes " << caso.cortes.first() << (caso.sessao ? " com sessão" : ""));
        ModeloDeclaracoes inteira;
        if (caso.sessao)
            inteira.definirAbertos(daSessao);
        inteira.definir(todas);
        if (!caso.sessao)
            inteira.expandirPrimeiro();

        ModeloDeclaracoes partes;
        QAbstractItemModelTester tester(&partes, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QSignalSpy removidas(&partes, &QAbstractItemModel::rowsRemoved);
        QSignalSpy movidas(&partes, &QAbstractItemModel::layoutChanged);
        if (caso.sessao)
            partes.definirAbertos(daSessao);
        QVector<int> limites = caso.cortes;
        limites.prepend(0);
        limites << int(todas.size());
        for (int p = 0; p + 1 < limites.size(); ++p) {
            const QVector<TDMKEMST::LinhaGrade> parte = todas.mid(limites[p], limites[p + 1] - limites[p]);
            const bool maisPorVir = p + 2 < limites.size();
            if (p == 0) {
                partes.definir(parte, maisPorVir);
                if (!caso.sessao)
                    partes.expandirPrimeiro();
            } else {
                partes.acrescentar(parte, maisPorVir);
            }
            EXPECT_EQ(partes.carregado(), !maisPorVir);
        }
        EXPECT_EQ(linhas(partes), linhas(inteira));
        EXPECT_EQ(partes.abertos(), inteira.abertos());
        EXPECT_EQ(removidas.count(), 0);
        if (!caso.sessao) {
            EXPECT_EQ(movidas.count(), 0);
        }
        const QStringList antes = linhas(partes);
        partes.definir(todas);
        EXPECT_EQ(linhas(partes), antes);
    }
}

// The window reads beside the user: it answers before its rows are in, shows the same
// lines and focus as a reading at once, and afterwards holds no attachment or transaction
// of its own. A reload keeps the lines until its rows are in; a declaration committed
// meanwhile then shows with its groups opened.
TEST_F(ModeloDeclaracoesTeste, JanelaLeAoLadoEDepoisNaoPrendeNada)
{
    QStringList esperadas;
    int focoEsperado = -1;
    {
        TfrmKemKemI1 l(dm());
        esperadas = linhas(*l.modeloDeclaracoes());
        focoEsperado = l.linhaAtual();
    }
    ASSERT_EQ(esperadas.size(), 1 + 1 + 2 + 11 + 1);
    dm().commit();

    leitura::definirEsperaSincrona(0);
    TfrmKemKemI1 l(dm());
    QAbstractItemModelTester tester(l.modelo(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy carregada(&l, &TfrmKemKemI1::listaCarregada);
    l.show();
    ASSERT_TRUE(teste::VigiaJanela::esperar([&] { return !l.carregando(); }, 60));
    EXPECT_EQ(linhas(*l.modeloDeclaracoes()), esperadas);
    EXPECT_EQ(l.linhaAtual(), focoEsperado);
    EXPECT_LE(carregada.count(), 1);
    EXPECT_EQ(outrosAnexos(), 0);
    EXPECT_EQ(outrasTransacoes(), 0);

    // a declaration of a new year, committed by someone else meanwhile
    Declaracao x;
    x.chave = chave(SP, 3, 2018);
    x.data = QStringLiteral("01012020");
    x.cpfDeclarante = 52998224725;
    x.cnpjContribuinte = 11222333000181;
    dm().kemstInsert(x);
    dm().commit();
    const ChaveDeclaracao focada = chaveDaLinha(*l.modeloDeclaracoes(), l.linhaAtual());
    l.recarregar();
    if (l.carregando()) {
        EXPECT_EQ(linhas(*l.modeloDeclaracoes()), esperadas);
    }
    ASSERT_TRUE(teste::VigiaJanela::esperar([&] { return !l.carregando(); }, 60));
    EXPECT_EQ(l.modeloDeclaracoes()->declaracoes().size(), 49);
    EXPECT_EQ(l.modeloDeclaracoes()->texto(0, 0), QStringLiteral("2018"));
    EXPECT_EQ(chaveDaLinha(*l.modeloDeclaracoes(), 2), x.chave);
    EXPECT_EQ(chaveDaLinha(*l.modeloDeclaracoes(), l.linhaAtual()), focada);
    EXPECT_EQ(outrosAnexos(), 0);
    EXPECT_EQ(outrasTransacoes(), 0);
}

// What the data module changed and has not committed only it can see: the list then
// reads through it, at once, and shows it; after the rollback the row is gone again.
TEST_F(ModeloDeclaracoesTeste, AlteracaoNaoGravadaAparecePelaPropriaTransacao)
{
    leitura::definirEsperaSincrona(0);
    TfrmKemKemI1 l(dm());
    ASSERT_TRUE(teste::VigiaJanela::esperar([&] { return !l.carregando(); }, 60));
    Declaracao x;
    x.chave = chave(RS, 1, 2015);
    x.data = QStringLiteral("01012020");
    x.cpfDeclarante = 52998224725;
    x.cnpjContribuinte = 11222333000181;
    dm().kemstInsert(x);
    l.recarregar();
    EXPECT_FALSE(l.carregando());
    const auto &d = l.modeloDeclaracoes()->declaracoes();
    EXPECT_EQ(d.size(), 49);
    EXPECT_TRUE(std::any_of(d.begin(), d.end(), [&](const TDMKEMST::LinhaGrade &g) { return g.chave == x.chave; }));
    dm().rollback();
    l.recarregar();
    ASSERT_TRUE(teste::VigiaJanela::esperar([&] { return !l.carregando(); }, 60));
    EXPECT_EQ(l.modeloDeclaracoes()->declaracoes().size(), 48);
}

} // namespace
