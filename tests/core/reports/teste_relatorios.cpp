// The printed declaration, the register lists and the error report: laid out, written
// as PDF and read back with poppler.
#include "../declaration/apoio_declaracoes.h"
#include "core/reports/apoio_relatorios.h"

#include "storage/auxiliares.h"
#include "reports/cabecalho_relatorio.h"
#include "reports/exportacao_relatorio.h"
#include "validation/inconsistencias.h"
#include "reports/motor_relatorio.h"
#include "reports/relatorio_declaracao.h"
#include "reports/relatorios_listas.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

using namespace kemst;
using namespace kemst::teste;

namespace {

// The fixed print moment shows on pages as "Data: 02/03/2017" and "Hora: 14:05:09".
const QDateTime Impressao(QDate(2017, 3, 2), QTime(14, 5, 9));

// Each test starts with a database holding one SP taxpayer (name, address and phone set) and one
// declarant without a fax, all committed.
class Relatorios : public AmbienteTeste {
protected:
    void SetUp() override
    {
        AmbienteTeste::SetUp();
        usarBanco();
        carregarEstados(dm().estados());
        Contribuinte c = contribuinte(UfSP, IeSP);
        c.nome = QStringLiteral("Comercial Andrade Ltda");
        c.endereco = QStringLiteral("Rua das Flores, 10");
        c.dddFone = 19;
        c.nroFone = 32345678;
        dm().contInsert(c);
        Declarante d = declarante();
        // With no fax, the declarant's fax line prints only its label ("Fax:").
        d.dddFax = std::nullopt;
        d.nroFax = std::nullopt;
        dm().declInsert(d);
        dm().commit();
    }

    // May 2016 unless another period is given.
    ChaveDeclaracao chave(int mes = 5, int ano = 2016) { return {UfSP, IeSP, mes, ano}; }

    // Stores a valid declaration with products 1.234,56 and IPI 78,90. Its retification and EC
    // 87/15 flags are "S", printed as "Retificadora: Sim" and "EC N° 87/15 com movimento: Sim".
    void gravarDeclaracao(const ChaveDeclaracao &k)
    {
        Declaracao d = declaracaoValida(k);
        d.produtos = Dinheiro::deCentavos(123456);
        d.ipi = Dinheiro::deCentavos(7890);
        d.retificacao = QStringLiteral("S");
        d.ec87 = QStringLiteral("S");
        d.observacao = QStringLiteral("Observação de teste");
        dm().kemstInsert(d);
        dm().commit();
    }

    // The path is always home()/r.pdf, so each call overwrites the last; callers read the file
    // back before the next call.
    QString pdf(const QVector<SecaoRelatorio> &secoes)
    {
        const QString arquivo = home() + QStringLiteral("/r.pdf");
        gravarPdf(montarDocumento(secoes), arquivo);
        return arquivo;
    }
};

// Texts of one printed line of a page model, joined by " | ".
QString linhaComecandoPor(const Pagina &p, const QString &primeiro)
{
    // linhasDaPagina groups a page model's items into printed lines. The first line whose first
    // text equals the given one exactly is returned; when none matches, "<no line>" makes the
    // comparison fail visibly.
    for (const auto &l : linhasDaPagina(p)) {
        QStringList t;
        for (const ItemPagina *i : l)
            t << i->texto;
        if (!t.isEmpty() && t.first() == primeiro)
            return t.join(QStringLiteral(" | "));
    }
    return QStringLiteral("<no line>");
}

TEST_F(Relatorios, DeclaracaoComAnexosEmPaginasNumeradasEmSequencia)
{
    const ChaveDeclaracao k = chave();
    gravarDeclaracao(k);
    // stored out of date order: the report follows the text order of the stored dates
    dm().vencInsert({k, QStringLiteral("10012017"), Dinheiro::deCentavos(10000), Dinheiro::deCentavos(150)});
    dm().vencInsert({k, QStringLiteral("05022017"), Dinheiro::deCentavos(2050), Dinheiro::deCentavos(1025)});
    for (int i = 0; i < 3; ++i)
        dm().anxInsert(1, {k, QString::number(1001 + i), QStringLiteral("1"), IeRS,
                           QStringLiteral("0") + QString::number(i + 1) + QStringLiteral("052016"), Dinheiro::deCentavos(123456789 + i)});
    LinhaAnexoEC87 ec;
    ec.chave = k;
    ec.dtVencIcms = QStringLiteral("09062016");
    ec.valIcmsPartilha = Dinheiro::deCentavos(4321);
    ec.dtVencAmpara = QStringLiteral("09062016");
    ec.valIcmsAmpara = Dinheiro::deCentavos(99);
    dm().anxEC87Insert(ec);
    dm().commit();

    const QStringList paginas = textoPdf(pdf(secoesDeclaracao(lerDadosDeclaracao(dm(), k), Impressao)));
    ASSERT_EQ(paginas.size(), 3);
    const QString &p1 = paginas[0];
    EXPECT_TRUE(naOrdem(p1, {LinhasAutoridade[0], QStringLiteral("Data: 02/03/2017"), QStringLiteral("Hora: 14:05:09"),
                             QStringLiteral("Página: 1"), TituloDeclaracao, QStringLiteral("CGC/TE: 110042490114"),
                             QStringLiteral("Período: 05/2016"), QStringLiteral("Razão Social: Comercial Andrade Ltda"),
                             QStringLiteral("UF Favorecida: SP"), QStringLiteral("CNPJ: 11.222.333/0001-81"),
                             QStringLiteral("Endereço: Rua das Flores, 10"), QStringLiteral("UF: SP"),
                             QStringLiteral("Telefone: (19) 32345678"), QStringLiteral("KEM-ST sem movimento: Não"),
                             QStringLiteral("UF favorecida: Não"), QStringLiteral("EC N° 87/15 com movimento: Sim"),
                             QStringLiteral("Retificadora: Sim"), QStringLiteral("Efetuou tranferências para a UF favorecida: Não"),
                             QStringLiteral("Inconsistente: Sim")}));
    EXPECT_TRUE(naOrdem(p1, {QStringLiteral("VALORES:"), QStringLiteral("Valor dos Produtos: 1.234,56"),
                             QStringLiteral("Valor do IPI: 78,90"), QStringLiteral("ICMS Retido por Situação Tributária: 100,00"),
                             QStringLiteral("Total do ICMS-ST a Recolher: 100,00"),
                             QStringLiteral("Total do ICMS-ST FCP a Recolher 11,75")}));
    EXPECT_TRUE(naOrdem(p1, {QStringLiteral("DATAS DE VENCIMENTO DO ICMS-ST:"), QStringLiteral("1°: 05/02/2017 20,50 10,25"),
                             QStringLiteral("2°: 10/01/2017 100,00 1,50"), QStringLiteral("3°:"), QStringLiteral("6°:")}));
    EXPECT_TRUE(naOrdem(p1, {QStringLiteral("EMENDA CONSTITUCIONAL N° 87/15"), QStringLiteral("Total do ICMS Devido à UF de Destino:"),
                             QStringLiteral("FUNDO DE COMBATE A POBREZA (FCP)"), QStringLiteral("Total ICMS FCP: 0,00")}));
    EXPECT_TRUE(naOrdem(p1, {QStringLiteral("DECLARAÇÃO:"), QStringLiteral("Declaro, sob as penas da lei"),
                             QStringLiteral("unidade da federação favorecida."), QStringLiteral("Declarante: Maria Silva"),
                             QStringLiteral("CPF: 529.982.247-25"), QStringLiteral("Cargo: Contadora"),
                             QStringLiteral("Telefone: (11) 33334444"), QStringLiteral("E-mail: maria@exemplo.com.br"),
                             QStringLiteral("Fax: Local: São Paulo"), QStringLiteral("Data: 15/05/2016"),
                             QStringLiteral("OBSERVAÇÕES:"), QStringLiteral("Observação de teste")}));
    EXPECT_TRUE(naOrdem(paginas[1], {QStringLiteral("ANEXO I - Detalhamento das Devoluções de Vendas de Mercadorias"),
                                     QStringLiteral("Nota Fiscal Série Inscrição Estadual Data de Emissão Valor ICMS-ST de Devolução"),
                                     QStringLiteral("1001 1"), QStringLiteral("01/05/2016 1.234.567,89"),
                                     QStringLiteral("1003 1"), QStringLiteral("03/05/2016 1.234.567,91"),
                                     QStringLiteral("Página: 2")}));
    EXPECT_TRUE(naOrdem(paginas[2], {QStringLiteral("ANEXO EC 87/15 - Emenda constitucional N° 87/15"),
                                     QStringLiteral("09/06/2016 43,21 09/06/2016 0,99"), QStringLiteral("Página: 3")}));
    // Annex II is left out entirely when it has no lines.
    EXPECT_FALSE(paginas[1].contains(QStringLiteral("ANEXO II")));
}

TEST_F(Relatorios, ComposicaoConformeOsAnexosQueTemLinhas)
{
    const ChaveDeclaracao k = chave(11, 2016);
    gravarDeclaracao(k);
    {
        const QStringList paginas = textoPdf(pdf(secoesDeclaracao(lerDadosDeclaracao(dm(), k), Impressao)));
        // Without annexes, only the main report's page.
        ASSERT_EQ(paginas.size(), 1); // no annex: the main report alone
        EXPECT_TRUE(paginas[0].contains(QStringLiteral("Período: 11/2016")));
    }
    LinhaAnexoEC87 ec;
    ec.chave = k;
    ec.dtVencIcms = QStringLiteral("09122016");
    ec.valIcmsPartilha = Dinheiro::deCentavos(100);
    // An empty second due date: the EC 87/15 line then shows only the first date and value.
    ec.dtVencAmpara = QString();
    dm().anxEC87Insert(ec);
    // 500000 and 60000 cents print as 5.000,00 and 600,00.
    dm().anx3Insert({k, IeRS, Dinheiro::deCentavos(500000), Dinheiro::deCentavos(60000)});
    dm().commit();
    const QStringList paginas = textoPdf(pdf(secoesDeclaracao(lerDadosDeclaracao(dm(), k), Impressao)));
    ASSERT_EQ(paginas.size(), 3);
    EXPECT_TRUE(naOrdem(paginas[1], {QStringLiteral("ANEXO III - Informações sobre as Tranferências Efetuadas para a UF Favorecida"),
                                     QStringLiteral("Inscrição Estadual Valor Base de Cálculo Valor ICMS Destacado"),
                                     IeRS + QStringLiteral(" 5.000,00 600,00"), QStringLiteral("Página: 2")}));
    EXPECT_TRUE(naOrdem(paginas[2], {QStringLiteral("ANEXO EC 87/15"), QStringLiteral("09/12/2016 1,00"),
                                     QStringLiteral("Página: 3")}));
}

TEST_F(Relatorios, AnexoLongoQuebraPaginasRepetindoOCabecalho)
{
    const ChaveDeclaracao k = chave();
    gravarDeclaracao(k);
    // 150 annex II lines need at least three annex pages besides the main report.
    constexpr int N = 150;
    for (int i = 0; i < N; ++i)
        dm().anxInsert(2, {k, QString::number(5000 + i), QStringLiteral("2"), IeRS, QStringLiteral("01052016"),
                           Dinheiro::deCentavos(100 + i)});
    dm().commit();
    const QStringList paginas = textoPdf(pdf(secoesDeclaracao(lerDadosDeclaracao(dm(), k), Impressao)));
    ASSERT_GE(paginas.size(), 4); // main report + 150 lines at about 66 a page
    QStringList esperado;
    for (int i = 0; i < N; ++i)
        esperado << QString::number(5000 + i) + QStringLiteral(" 2 ") + IeRS;
    QString anexo;
    // Every annex page repeats the annex title and column heading, and numbers the page as p + 1.
    for (int p = 1; p < paginas.size(); ++p) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(naOrdem(paginas[p], {QStringLiteral("ANEXO II - Detalhamento do ICMS de Ressarcimentos"),
                                         QStringLiteral("Valor ICMS-ST de Ressarcimentos"),
                                         QStringLiteral("Página: ") + QString::number(p + 1)}));
        // A space between pages keeps the last line of one page from running into the first line
        // of the next.
        anexo += paginas[p] + u' ';
    }
    EXPECT_TRUE(naOrdem(anexo, esperado)); // every line once, in order, across the pages
    // The title appears once per annex page, never more.
    EXPECT_EQ(anexo.count(QStringLiteral("ANEXO II")), paginas.size() - 1);
}

TEST_F(Relatorios, TresVencimentosDeixamAsLinhasQuatroASeisVazias)
{
    const ChaveDeclaracao k = chave();
    gravarDeclaracao(k);
    // Three due dates with an empty second amount, which prints as 0,00.
    for (const char *d : {"10062016", "20062016", "30062016"})
        dm().vencInsert({k, QString::fromLatin1(d), Dinheiro::deCentavos(100), Dinheiro()});
    dm().commit();
    const DocumentoRelatorio doc = montarDocumento(secoesDeclaracao(lerDadosDeclaracao(dm(), k), Impressao));
    ASSERT_EQ(doc.paginas.size(), 1);
    const Pagina &p = doc.paginas[0];
    // Only the first four texts are compared; the EC 87/15 column shares the line after them.
    EXPECT_EQ(linhaComecandoPor(p, QStringLiteral("3°:")).section(QStringLiteral(" | "), 0, 3),
              QStringLiteral("3°: | 30/06/2016 | 1,00 | 0,00"));
    for (const char *n : {"4°:", "5°:", "6°:"}) {
        const QString l = linhaComecandoPor(p, QString::fromUtf8(n));
        // only the EC 87/15 column shares these lines
        EXPECT_FALSE(l.contains(QStringLiteral("/2016"))) << l.toStdString();
        EXPECT_FALSE(l.contains(QStringLiteral("1,00"))) << l.toStdString();
    }
    // The e-mail line ends at the fax label, since the declarant has no fax.
    EXPECT_EQ(linhaComecandoPor(p, QStringLiteral("E-mail:")), QStringLiteral("E-mail: | maria@exemplo.com.br | Fax:"));
}

TEST_F(Relatorios, ContribuinteComOutroCnpjImprimeSoOsTextosFixos)
{
    const ChaveDeclaracao k = chave();
    Declaracao d = declaracaoValida(k);
    d.cnpjContribuinte = 11444777000161; // not the taxpayer's
    dm().kemstInsert(d);
    dm().commit();
    const DocumentoRelatorio doc = montarDocumento(secoesDeclaracao(lerDadosDeclaracao(dm(), k), Impressao));
    ASSERT_EQ(doc.paginas.size(), 1);
    // The key's values are left out; only the labels "CGC/TE:" and "Período:" print.
    EXPECT_EQ(linhaComecandoPor(doc.paginas[0], QStringLiteral("CGC/TE:")), QStringLiteral("CGC/TE: | Período:"));
    EXPECT_EQ(linhaComecandoPor(doc.paginas[0], QStringLiteral("Valor dos Produtos:")),
              QStringLiteral("Valor dos Produtos:"));
    // The FCP total still prints, as 0,00.
    EXPECT_EQ(linhaComecandoPor(doc.paginas[0], QStringLiteral("Total do ICMS-ST FCP a Recolher")),
              QStringLiteral("Total do ICMS-ST FCP a Recolher | 0,00"));
}

TEST(FormatosRelatorio, PeriodoDatasFlagsETelefone)
{
    EXPECT_EQ(periodoRelatorio(5, 2016), QStringLiteral("05/2016"));
    EXPECT_EQ(periodoRelatorio(11, 2016), QStringLiteral("11/2016"));
    EXPECT_EQ(dataRelatorio(QStringLiteral("05022017")), QStringLiteral("05/02/2017"));
    // An empty stored date stays empty instead of becoming slashes.
    EXPECT_EQ(dataRelatorio(QString()), QString());
    EXPECT_EQ(simNao(QStringLiteral("S")), QStringLiteral("Sim"));
    EXPECT_EQ(simNao(QStringLiteral("N")), QStringLiteral("Não"));
    // Anything other than "S", even an empty flag, prints as "Não".
    EXPECT_EQ(simNao(QString()), QStringLiteral("Não"));
    EXPECT_EQ(telefoneRelatorio(11, 33334444), QStringLiteral("(11) 33334444"));
    // A phone with either part missing prints nothing at all.
    EXPECT_EQ(telefoneRelatorio(11, std::nullopt), QString());
    EXPECT_EQ(telefoneRelatorio(std::nullopt, 33334444), QString());
    // Negative amounts keep the sign in front of the grouped digits.
    EXPECT_EQ(valorRelatorio(Dinheiro::deCentavos(-123456789)), QStringLiteral("-1.234.567,89"));
}

TEST(MotorRelatorio, ParagrafoQuebraNaLarguraSemPerderPalavras)
{
    const FonteItem f{8, false};
    const QString texto = QStringLiteral("Declaro, sob as penas da lei, que os dados lançados nesta guia são a expressão "
                                         "da verdade e ciente estou que o débito será inscrito.");
    // Three widths, from narrow to the full line.
    for (double largura : {100.0, 200.0, 539.0}) {
        const QStringList linhas = quebrarLinhas(texto, largura, f);
        EXPECT_GT(linhas.size(), 0);
        for (const QString &l : linhas)
            EXPECT_LE(larguraTexto(l, f), largura) << l.toStdString();
        // Lines joined with spaces give back the original words, so wrapping neither drops nor
        // repeats any.
        EXPECT_EQ(linhas.join(u' ').simplified(), texto.simplified()) << largura;
    }
    // a word wider than the line is cut, nothing lost
    const QStringList cortada = quebrarLinhas(QString(60, u'x'), 50, f);
    EXPECT_GT(cortada.size(), 1);
    EXPECT_EQ(cortada.join(QString()), QString(60, u'x'));
    // Empty text gives one empty line, not an empty list.
    EXPECT_EQ(quebrarLinhas(QString(), 100, f), QStringList{QString()});
}

TEST(MotorRelatorio, CabecalhoPrimeiraPaginaRodapeENumeracaoContinua)
{
    // Test section: first-page header 100 high, page header 20, footer 15 and details 100 each,
    // every band holding one text.
    const auto secao = [](int linhas, const QString &nome) {
        SecaoRelatorio s;
        s.cabecalhoPrimeiraPagina.altura = 100;
        s.cabecalhoPrimeiraPagina.texto(30, 0, 100, 10, QStringLiteral("Primeira ") + nome);
        s.cabecalhoPagina.altura = 20;
        s.cabecalhoPagina.texto(30, 0, 100, 10, QStringLiteral("Cabeçalho ") + nome);
        s.rodapePagina.altura = 15;
        // A footer text marked numeroPagina gets the page number added, as in "Pág. 1".
        s.rodapePagina.texto(30, 0, 100, 10, QStringLiteral("Pág. ")).numeroPagina = true;
        s.quantidadeDetalhes = linhas;
        s.detalhe = [nome](int i) {
            Banda b;
            b.altura = 100;
            b.texto(30, 0, 100, 10, nome + QString::number(i));
            return b;
        };
        return s;
    };
    // usable height 841.89 - 2 × 28.35 = 785.19; page 1: 785.19 - 100 - 20 - 15 → 6 lines; then 7 a page
    const DocumentoRelatorio d = montarDocumento({secao(15, QStringLiteral("A")), secao(1, QStringLiteral("B"))});
    // Section A's 15 lines fill pages as 6 + 7 + 2. Section B starts a page of its own even though
    // page 3 has room, so there are 4 pages; numbering continues across sections to "Pág. 4".
    ASSERT_EQ(d.paginas.size(), 4);
    const auto textos = [&](int p) {
        QStringList t;
        for (const ItemPagina &i : d.paginas[p].itens)
            t << i.texto;
        return t;
    };
    EXPECT_EQ(textos(0), (QStringList{QStringLiteral("Primeira A"), QStringLiteral("Cabeçalho A"), QStringLiteral("A0"),
                                      QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3"), QStringLiteral("A4"),
                                      QStringLiteral("A5"), QStringLiteral("Pág. 1")}));
    EXPECT_EQ(textos(1).mid(0, 2), (QStringList{QStringLiteral("Cabeçalho A"), QStringLiteral("A6")}));
    EXPECT_EQ(textos(1).size(), 2 + 7);
    EXPECT_EQ(textos(1).last(), QStringLiteral("Pág. 2"));
    EXPECT_EQ(textos(2), (QStringList{QStringLiteral("Cabeçalho A"), QStringLiteral("A13"), QStringLiteral("A14"),
                                      QStringLiteral("Pág. 3")}));
    EXPECT_EQ(textos(3), (QStringList{QStringLiteral("Primeira B"), QStringLiteral("Cabeçalho B"), QStringLiteral("B0"),
                                      QStringLiteral("Pág. 4")}));
    // the footer sits at the bottom margin
    EXPECT_NEAR(d.paginas[0].itens.last().area.top(), AlturaA4 - 28.35 - 15, 0.01);
}

TEST_F(Relatorios, ListasDeCadastroOrdenadasPorNomeComCnpjEmZerosAEsquerda)
{
    // CNPJ 1234567000195 has 13 digits and must print padded to 14 as 01.234.567/0001-95.
    Contribuinte c = contribuinte(UfRS, IeRS, 1234567000195);
    c.nome = QStringLiteral("Atacado Beta");
    dm().contInsert(c);
    Declarante d = declarante(11144477735);
    d.nome = QStringLiteral("Ana Lima");
    d.cargo = QStringLiteral("Diretora");
    d.email = QStringLiteral("ana@x.com");
    dm().declInsert(d);
    dm().commit();
    {
        const QStringList p = textoPdf(pdf(secoesContribuintes(lerContribuintesRelatorio(dm()), Impressao)));
        ASSERT_EQ(p.size(), 1);
        // Rows sorted by name: Atacado Beta before Comercial Andrade Ltda, whatever the state or
        // registration.
        EXPECT_TRUE(naOrdem(p[0], {QStringLiteral("Página: 1"), QStringLiteral("KEM-ST - Relação de Contribuintes"),
                                   QStringLiteral("UF Fav. Inscr. Estadual CNPJ Nome"),
                                   QStringLiteral("RS 2243658792 01.234.567/0001-95 Atacado Beta"),
                                   QStringLiteral("SP 110042490114 11.222.333/0001-81 Comercial Andrade Ltda")}));
    }
    const QStringList p = textoPdf(pdf(secoesDeclarantes(lerDeclarantesRelatorio(dm()), Impressao)));
    ASSERT_EQ(p.size(), 1);
    // Declarants also sorted by name: Ana Lima before Maria Silva.
    EXPECT_TRUE(naOrdem(p[0], {QStringLiteral("KEM-ST - Relação de Declarantes"), QStringLiteral("CPF Nome Cargo e-mail"),
                               QStringLiteral("111.444.777-35 Ana Lima Diretora ana@x.com"),
                               QStringLiteral("529.982.247-25 Maria Silva Contadora maria@exemplo.com.br")}));
}

TEST(ListasDeCadastro, CabecalhoSoNaPrimeiraPaginaEColunasEmTodas)
{
    // 120 declarants with zero-padded names, so the list runs past one page.
    QVector<Declarante> linhas;
    for (int i = 0; i < 120; ++i) {
        Declarante d;
        d.cpf = 52998224725;
        d.nome = QStringLiteral("Pessoa %1").arg(i, 3, 10, QChar(u'0'));
        linhas << d;
    }
    const DocumentoRelatorio doc = montarDocumento(secoesDeclarantes(linhas, Impressao));
    ASSERT_GE(doc.paginas.size(), 2);
    for (int p = 0; p < doc.paginas.size(); ++p) {
        QStringList t;
        for (const ItemPagina &i : doc.paginas[p].itens)
            t << i.texto;
        // The report title appears on the first page only; the column heading "e-mail" appears on
        // every page.
        EXPECT_EQ(t.contains(QStringLiteral("KEM-ST - Relação de Declarantes")), p == 0) << p;
        EXPECT_TRUE(t.contains(QStringLiteral("e-mail"))) << p;
    }
}

TEST(RelatorioErros, NiveisPrefixosELinhasDuplasAcimaDe130Caracteres)
{
    TCtrlInconsistencias store;
    store.Adiciona(QStringLiteral("Inscrição Estadual: 110042490114"), NivelCabecalho);
    store.Adiciona(QStringLiteral("Erros no Contribuinte"), NivelGrupo);
    // The 9-character item prefix brings this to 131 characters, one over the limit, so it is
    // printed over two lines.
    store.Adiciona(QString(131 - 9, u'a'), NivelItem); // 131 with the prefix
    store.Adiciona(QString(130 - 9, u'b'), NivelItem); // 130
    // Level 7 is not one the report prints, so 8 entries give 7 lines.
    store.Adiciona(QStringLiteral("não impresso"), 7);
    store.Adiciona(QStringLiteral("Inscrição Estadual: 2243658792"), NivelCabecalho);
    store.Adiciona(QStringLiteral("Erros na Declaração"), NivelGrupo);
    store.Adiciona(QStringLiteral("Valor inválido"), NivelItem);
    const QVector<LinhaErro> l = linhasRelatorioErros(store);
    ASSERT_EQ(l.size(), 7);
    EXPECT_EQ(l[0].texto, QStringLiteral("Inscrição Estadual: 110042490114"));
    EXPECT_TRUE(l[0].negrito);
    EXPECT_EQ(l[1].texto, QStringLiteral(" + Erros no Contribuinte"));
    EXPECT_TRUE(l[1].negrito);
    EXPECT_EQ(l[2].texto.size(), 131);
    EXPECT_TRUE(l[2].duasLinhas);
    EXPECT_FALSE(l[2].negrito);
    EXPECT_EQ(l[3].texto.size(), 130);
    EXPECT_FALSE(l[3].duasLinhas);
    // Items are indented by seven spaces and "- "; groups are prefixed with " + ".
    EXPECT_EQ(l[6].texto, QStringLiteral("       - Valor inválido"));

    const DocumentoRelatorio doc = montarDocumento(secoesErros(l, Impressao));
    ASSERT_EQ(doc.paginas.size(), 1);
    QVector<const ItemPagina *> corpo;
    // Texts below 100 points are the body, under the page header.
    for (const ItemPagina &i : doc.paginas[0].itens)
        if (i.tipo == ItemPagina::Texto && i.area.top() > 100)
            corpo << &i;
    // heading, group, the long finding in two pieces, the 130-character one, heading, group, finding
    ASSERT_EQ(corpo.size(), 8);
    // Each printed line is 11 points high; the long finding's second half sits one line below its
    // first.
    EXPECT_NEAR(corpo[3]->area.top() - corpo[2]->area.top(), 11, 0.01);  // second half of the long line
    // The long finding takes two lines, so the next one starts 22 points below it.
    EXPECT_NEAR(corpo[4]->area.top() - corpo[2]->area.top(), 22, 0.01);  // double height
    EXPECT_NEAR(corpo[5]->area.top() - corpo[4]->area.top(), 11, 0.01);  // single height
    EXPECT_TRUE(corpo[5]->fonte.negrito);

    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("e.pdf"));
    gravarPdf(doc, arquivo);
    const QStringList p = textoPdf(arquivo);
    ASSERT_EQ(p.size(), 1);
    EXPECT_TRUE(naOrdem(p[0], {TituloDeclaracao, QStringLiteral("Inscrição Estadual: 110042490114"),
                               QStringLiteral("+ Erros no Contribuinte"), QStringLiteral("- aaaa"), QStringLiteral("- bbbb"),
                               QStringLiteral("Inscrição Estadual: 2243658792"), QStringLiteral("+ Erros na Declaração"),
                               QStringLiteral("- Valor inválido")}));
}


// kemst relatorio, run as a user runs it.
TEST_F(Relatorios, ComandoRelatorioGravaUmArquivoPorDeclaracao)
{
    // Runs the built kemst program with its configuration and home redirected into the test's
    // home. It returns the exit status and standard output; standard error is handed back only
    // when asked for.
    const auto kemst = [this](const QStringList &args, QString *erro = nullptr) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/config"));
        env.insert(QStringLiteral("KEMST_HOME"), home());
        p.setProcessEnvironment(env);
        p.start(pastaBin() + QStringLiteral("/kemst"), args);
        p.waitForFinished(120000);
        if (erro)
            *erro = QString::fromUtf8(p.readAllStandardError());
        return qMakePair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()));
    };
    const QString destino = home() + QStringLiteral("/saida");
    QDir().mkpath(destino);
    QString erro;
    // The taxpayer list is expected to succeed with the register the fixture stored.
    auto r = kemst({QStringLiteral("relatorio"), QStringLiteral("contribuintes"), QStringLiteral("--destino"), destino});
    EXPECT_EQ(r.first, 0);
    // The fixture's database is closed before the program runs against the same home; dm() is used
    // again only after this run.
    fecharDm();
    // an empty register: the message and status 1
    auto vazio = kemst({QStringLiteral("relatorio"), QStringLiteral("inconsistencias"), QStringLiteral("--destino"), destino},
                       &erro);
    // No inconsistencies are stored, so the report fails with status 1.
    EXPECT_EQ(vazio.first, 1);

    gravarDeclaracao(chave(5, 2016));
    gravarDeclaracao(chave(6, 2016));
    dm().anxInsert(1, {chave(6, 2016), QStringLiteral("9"), QStringLiteral("1"), IeRS, QStringLiteral("01062016"),
                       Dinheiro::deCentavos(5000)});
    dm().commit();
    fecharDm();
    r = kemst({QStringLiteral("relatorio"), QStringLiteral("declaracoes"), QStringLiteral("--destino"), destino,
               QStringLiteral("--uf"), QStringLiteral("SP")}, &erro);
    ASSERT_EQ(r.first, 0) << erro.toStdString();
    // The program prints one written file per line; the June file comes before May.
    const QStringList arquivos = r.second.split(u'\n', Qt::SkipEmptyParts);
    // File names follow KEMST_<UF>_<registration>_<MMYYYY>.pdf.
    ASSERT_EQ(arquivos, (QStringList{destino + QStringLiteral("/KEMST_SP_110042490114_062016.pdf"),
                                     destino + QStringLiteral("/KEMST_SP_110042490114_052016.pdf")}));
    const QStringList junho = textoPdf(arquivos[0]);
    ASSERT_EQ(junho.size(), 2);
    EXPECT_TRUE(junho[0].contains(QStringLiteral("Período: 06/2016")));
    EXPECT_TRUE(naOrdem(junho[1], {QStringLiteral("ANEXO I"), QStringLiteral("9 1 2243658792 01/06/2016 50,00"),
                                   QStringLiteral("Página: 2")}));
    // May has no annex lines, so its file holds only the main report.
    EXPECT_EQ(textoPdf(arquivos[1]).size(), 1);

    r = kemst({QStringLiteral("relatorio"), QStringLiteral("declarantes"), QStringLiteral("--destino"), destino,
               QStringLiteral("--formato"), QStringLiteral("csv")});
    EXPECT_EQ(r.first, 0);
    // The csv format writes Declarantes.txt in the destination folder and prints its path.
    EXPECT_EQ(r.second.trimmed(), destino + QStringLiteral("/Declarantes.txt"));
    QFile csv(destino + QStringLiteral("/Declarantes.txt"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "UTF-8 with its mark";
    EXPECT_TRUE(QString::fromUtf8(bytes).contains(QStringLiteral("529.982.247-25,Maria Silva,Contadora,maria@exemplo.com.br")));
    EXPECT_TRUE(QString::fromUtf8(bytes).contains(QStringLiteral("KEM-ST - Relação de Declarantes")));

    // odt is not an accepted format, so the exit status is nonzero.
    EXPECT_NE(kemst({QStringLiteral("relatorio"), QStringLiteral("declaracoes"), QStringLiteral("--destino"), destino,
                     QStringLiteral("--formato"), QStringLiteral("odt")}).first, 0);
    r = kemst({QStringLiteral("relatorio"), QStringLiteral("declaracoes"), QStringLiteral("--destino"),
               home() + QStringLiteral("/nao_existe")}, &erro);
    // A destination folder that does not exist gives status 1 and a message on standard error.
    EXPECT_EQ(r.first, 1);
    EXPECT_TRUE(erro.contains(QStringLiteral("A pasta de destino não existe"))) << erro.toStdString();
}

} // namespace

int main(int argc, char **argv)
{
    // Offscreen rendering lets the tests run without a display; a platform set by the caller is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object is created before gtest reads the arguments, so Qt takes out the
    // options it recognizes first.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
