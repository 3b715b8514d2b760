// Tests write their expected texts as plain UTF-8 literals.
#undef QT_NO_CAST_FROM_ASCII
#undef QT_NO_CAST_TO_ASCII
// The import's write phase on the real engine: what is stored, replacement of existing
// declarations, the rollback of a file that fails half-way, and the outcome boxes.
#include "core/import/apoio_arquivo.h"
#include "core/import/apoio_banco.h"

#include "storage/auxiliares.h"
#include "import/importacao_sistema_proprio.h"
#include "validation/regras_validacao.h"
#include "layouts/layout_kst03.h"
#include "platform/pedido_parada.h"
#include "storage/texto1252.h"

#include <gtest/gtest.h>
#include <csignal>
#include <random>
#include <sys/stat.h>

using namespace kemst;
using namespace kemst::importacao;
using kemst::teste::linhasFixture;
using kemst::teste::retratoBanco;
using kemst::teste::trocar;

namespace {

// Rules that find the listed codes for the declarations of one state.
class RegrasFixas : public RegrasValidacao {
public:
    // State code whose declarations get findings. Left at 0, it matches neither fixture
    // declaration (43 and 35), so every declaration comes out consistent and the import ends with
    // the success box.
    int ufComAchados = 0;
    TArrayOfCodErros consisteContribuinte(const QString &, const QString &) override { return {}; }
    TArrayOfCodErros consisteDeclarante(const QString &) override { return {}; }
    // Findings come only from this check, as two codes: 301 with no extra text and 401 with "123".
    // OnlyTheDeclarationsWithFindingsGoToTheWindow reads that second entry back through the
    // findings window.
    TArrayOfCodErros consisteGuia(const ChaveDeclaracao &chave) override
    {
        if (chave.guf == ufComAchados)
            return {{301, QString()}, {401, QStringLiteral("123")}};
        return {};
    }
};

// Collects what the import would put on screen. Each call of mostrarMensagens adds one
// "header/group" entry and appends its lines to one flat list. mostrarInconsistencias replaces the
// stored list on every call, so only the last list is kept.
struct VisorRegistrado : VisorImportacao {
    QStringList cabecalhos;
    QStringList linhas;
    QVector<GuiaInconsistente> guias;
    void mostrarMensagens(const QString &cabecalho, const QString &grupo, const QStringList &l) override
    {
        cabecalhos << cabecalho + u'/' + grupo;
        linhas << l;
    }
    void mostrarInconsistencias(const QVector<GuiaInconsistente> &g) override { guias = g; }
};

class Importacao : public teste::AmbienteTeste {
protected:
    void SetUp() override
    {
        AmbienteTeste::SetUp();
        usarBanco();
        dm();
    }

    // Writes the lines as the fixture has them: Windows-1252 bytes, each line ended by CR LF, the
    // last one included. The default name means each call overwrites the previous test file, so a
    // test can write several files in a row.
    QString gravar(const QStringList &linhas, const QString &nome = QStringLiteral("entrada.txt"))
    {
        const QString caminho = home() + u'/' + nome;
        QFile f(caminho);
        f.open(QIODevice::WriteOnly);
        f.write(paraWin1252(linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        return caminho;
    }

    // Clears the recorded dialogs, progress and screen before each run, so the assertions that
    // follow see only this import and not an earlier one in the same test.
    ResultadoImportacao importar(const QString &caminho, RegrasValidacao &regras)
    {
        interacao.registros.clear();
        progresso = {};
        visor = {};
        return importarArquivo(caminho, dm(), regras, interacao, progresso, &visor);
    }

    ChaveDeclaracao rs() const { return {43, QStringLiteral("2243658792"), 1, 2017}; }
    ChaveDeclaracao sp() const { return {35, QStringLiteral("110042490114"), 12, 2015}; }

    ProgressoRegistrado progresso;
    VisorRegistrado visor;
};

TEST_F(Importacao, StoresEveryRowOfTheFixtureAndValidatesIt)
{
    RegrasDoSistema regras(dm());
    const ResultadoImportacao r = importar(gravar(linhasFixture()), regras);
    // On failure, prints the failure text and every dialog text, so the reason shows in the test
    // output.
    ASSERT_EQ(r.situacao, SituacaoImportacao::Importado) << r.falha.toStdString() << interacao.textos().join(u'\n').toStdString();
    // One declaration per "A0" record in the fixture.
    EXPECT_EQ(r.guias, 2);

    const auto g = dm().kemstSelect(rs());
    ASSERT_TRUE(g);
    EXPECT_EQ(g->sistemaProprio, QStringLiteral("S"));
    EXPECT_EQ(g->transferencia, QStringLiteral("S")) << "an Annex III line sets it whatever the file says";
    EXPECT_EQ(g->ec87.trimmed(), QStringLiteral("S"));
    // Stored day first (DDMMYYYY), while the file gives dates year first, as the edited dates
    // elsewhere in these tests show.
    EXPECT_EQ(g->data, QStringLiteral("15022017"));
    EXPECT_EQ(g->observacao, QStringLiteral("Observação da guia"));
    EXPECT_EQ(g->devolucao, Dinheiro::deCentavos(5000));
    EXPECT_EQ(g->totIcmsAmpara, Dinheiro::deCentavos(150));
    EXPECT_TRUE(g->dataGerada.isEmpty());

    const auto venc = dm().vencSelect(rs());
    // The RS declaration yields three due-date rows, and the second one is checked field by field.
    ASSERT_EQ(venc.size(), 3);
    EXPECT_EQ(venc[1].dataVencimento, QStringLiteral("10012017"));
    EXPECT_EQ(venc[1].valor, Dinheiro::deCentavos(10000));
    EXPECT_EQ(venc[1].valorAmpara, Dinheiro::deCentavos(500));
    const auto a1 = dm().anxSelect(1, rs());
    ASSERT_EQ(a1.size(), 2);
    EXPECT_EQ(a1[0].numero, QStringLiteral("123")) << "stored without leading zeros";
    // kept as read, trailing blanks included (the database layer trims what it reads)
    const auto tamanho = dm().conexao().consultarUm(QStringLiteral("SELECT MIN(CHAR_LENGTH(CGCTE)) FROM ANEXO1"));
    EXPECT_EQ(tamanho->inteiro(0), 14);
    EXPECT_EQ(dm().anxSelect(2, rs()).size(), 1);
    EXPECT_EQ(dm().anx3Select(rs()).size(), 1);
    const auto ec = dm().anxEC87Select(rs());
    ASSERT_EQ(ec.size(), 2);
    EXPECT_EQ(ec[1].dtVencAmpara, QString()) << "no date is an empty text";

    // the 865-character declaration: no extension
    const auto g2 = dm().kemstSelect(sp());
    ASSERT_TRUE(g2);
    EXPECT_EQ(g2->ec87.trimmed(), QStringLiteral("N"));
    // The SP declaration stores no due-date rows at all.
    EXPECT_TRUE(dm().vencSelect(sp()).isEmpty());

    // declarers: phones of zero stay empty; a zero area code is kept as 0
    const auto maria = dm().declSelect(52998224725);
    ASSERT_TRUE(maria);
    EXPECT_EQ(maria->dddFone, 51);
    EXPECT_EQ(maria->nroFone, 33334444);
    EXPECT_FALSE(maria->dddFax);
    EXPECT_FALSE(maria->nroFax);
    const auto joao = dm().declSelect(11144477735);
    ASSERT_TRUE(joao);
    EXPECT_EQ(joao->dddFone, 0);
    EXPECT_FALSE(joao->nroFone);
    // a new taxpayer gets the favoured state as its address state
    const auto c = dm().contSelect(35, QStringLiteral("110042490114"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->uf, 35);
    EXPECT_EQ(c->cnpj, 11444777000161);

    // the declarer without area code and phone is inconsistent (204, 205): the findings
    // window, not the success box
    EXPECT_EQ(dm().kemstSelect(sp())->inconsistente, QStringLiteral("S"));
    bool tem204 = false;
    for (const auto &e : dm().errosSelect(sp()))
        tem204 = tem204 || e.codigo == 204;
    EXPECT_TRUE(tem204);
    ASSERT_FALSE(visor.guias.isEmpty());
    EXPECT_FALSE(interacao.textos().contains(QStringLiteral("Importação concluída com sucesso.      ")));
    // The last progress line and step 8 mark a completed run. The failing runs below end on step 0
    // instead.
    EXPECT_EQ(progresso.linhas.last(), QStringLiteral("Arquivo importado."));
    EXPECT_EQ(progresso.ultimoPasso, 8);
}

TEST_F(Importacao, WithoutFindingsEndsWithTheSuccessBox)
{
    // RegrasFixas with its default state 0 reports nothing, so the success notice is the only
    // dialog.
    RegrasFixas regras;
    const ResultadoImportacao r = importar(gravar(linhasFixture()), regras);
    ASSERT_TRUE(r.importado());
    EXPECT_TRUE(visor.guias.isEmpty());
    ASSERT_EQ(interacao.registros.size(), 1u);
    EXPECT_EQ(interacao.registros[0].titulo, QStringLiteral("Aviso"));
    // The trailing blanks belong to the expected text and are compared exactly.
    EXPECT_EQ(interacao.registros[0].texto, QStringLiteral("Importação concluída com sucesso.      "));
    EXPECT_EQ(dm().kemstSelect(rs())->inconsistente, QStringLiteral("N"));
    EXPECT_EQ(dm().kemstSelect(sp())->inconsistente, QStringLiteral("N"));
}

TEST_F(Importacao, OnlyTheDeclarationsWithFindingsGoToTheWindow)
{
    RegrasFixas regras;
    // Only SP (35) gets findings. The window lists that one declaration, and no success box is
    // shown.
    regras.ufComAchados = 35;
    ASSERT_TRUE(importar(gravar(linhasFixture()), regras).importado());
    ASSERT_EQ(visor.guias.size(), 1);
    EXPECT_EQ(visor.guias[0].chave, sp());
    ASSERT_EQ(visor.guias[0].erros.size(), 2);
    EXPECT_EQ(visor.guias[0].erros[1].msgAdicional, QStringLiteral("123"));
    EXPECT_TRUE(interacao.registros.empty());
    EXPECT_EQ(dm().kemstSelect(rs())->inconsistente, QStringLiteral("N"));
}

TEST_F(Importacao, ReplacesExistingDeclarationsAndKeepsTheTaxpayerRegister)
{
    RegrasFixas regras;
    // registered beforehand: the taxpayer with its name, the declaration with an extra line
    Contribuinte c;
    c.uffav = 43;
    c.cgcte = QStringLiteral("2243658792");
    c.cnpj = 11444777000161;
    c.nome = QStringLiteral("Empresa Registrada");
    c.endereco = QStringLiteral("Rua A, 1");
    c.uf = 43;
    dm().contInsert(c);
    Declarante d;
    d.cpf = 52998224725;
    d.nome = QStringLiteral("Outro Nome");
    d.dddFone = 11;
    d.nroFax = 5555;
    dm().declInsert(d);
    Declaracao g;
    g.chave = rs();
    g.cpfDeclarante = d.cpf;
    g.cnpjContribuinte = c.cnpj;
    g.data = QStringLiteral("01012017");
    dm().kemstInsert(g);
    dm().anxInsert(1, {rs(), QStringLiteral("999"), QStringLiteral("1"), QStringLiteral("X"), QStringLiteral("01012017"),
                       Dinheiro::deCentavos(1)});
    dm().vencInsert({rs(), QStringLiteral("28022017"), Dinheiro::deCentavos(1), Dinheiro()});
    dm().commit();

    ASSERT_TRUE(importar(gravar(linhasFixture()), regras).importado());
    const QString depoisDaPrimeira = retratoBanco(dm());
    const auto cont = dm().contSelect(43, QStringLiteral("2243658792"));
    EXPECT_EQ(cont->nome, QStringLiteral("Empresa Registrada"));
    EXPECT_EQ(cont->endereco, QStringLiteral("Rua A, 1"));
    // The fixture's CNPJ replaces the registered one, while the name and address registered
    // beforehand survive.
    EXPECT_EQ(cont->cnpj, 11222333000181) << "only the CNPJ follows the file";
    const auto decl = dm().declSelect(52998224725);
    EXPECT_EQ(decl->nome, QStringLiteral("Maria da Silva"));
    EXPECT_EQ(decl->dddFone, 51);
    // The registered fax number 5555 is cleared, because the file's fax field is all zeros.
    EXPECT_FALSE(decl->nroFax) << "a fax of zeros empties the column";
    EXPECT_EQ(dm().anxSelect(1, rs()).size(), 2) << "the old line is gone";
    EXPECT_EQ(dm().vencSelect(rs()).size(), 3);

    // the same file again leaves the database as after the first import
    ASSERT_TRUE(importar(gravar(linhasFixture()), regras).importado());
    EXPECT_EQ(retratoBanco(dm()), depoisDaPrimeira);
}

TEST_F(Importacao, AFailureHalfWayRollsTheWholeFileBack)
{
    RegrasFixas regras;
    ASSERT_TRUE(importar(gravar(linhasFixture()), regras).importado());
    // Commits the first import, so the snapshot is the state that a rolled-back second file must
    // return to.
    dm().commit();
    const QString antes = retratoBanco(dm());

    // a file whose first declaration (SP, changed) would be written before the second one
    // (RS) fails on a duplicate Annex I line
    QStringList base = linhasFixture();
    QStringList l;
    // The SP record (base[7]) is moved to the front, with a different filling date (position 632),
    // so it is written before the failing RS declaration.
    l << trocar(base[7], 632, QStringLiteral("20160201"));
    l << trocar(trocar(base[0], 275, QStringLiteral("000000000008000")), 833, QStringLiteral("000003"));
    l << base[1] << base[2] << base[1] << base[3] << base[4] << base[5] << base[6];
    const ResultadoImportacao r = importar(gravar(l), regras);
    EXPECT_EQ(r.situacao, SituacaoImportacao::FalhaGravacao);
    EXPECT_EQ(retratoBanco(dm()), antes);
    // An explicit rollback after the failed run must not change anything either, which shows the
    // import left no pending writes in the transaction.
    dm().rollback();
    EXPECT_EQ(retratoBanco(dm()), antes) << "nothing was left uncommitted either";

    // A failed write gives two dialogs: the error naming the annex, then a notice that no
    // declaration was imported, with the database error appended.
    ASSERT_EQ(interacao.registros.size(), 2u) << interacao.textos().join(u'\n').toStdString();
    EXPECT_EQ(interacao.registros[0].titulo, QStringLiteral("Atenção"));
    EXPECT_EQ(interacao.registros[0].icone, Icone::Erro);
    EXPECT_EQ(interacao.registros[0].texto,
              QStringLiteral("Erro ao importar o ANEXO I, linha duplicada.\r\rA combinação dos campos Número da Notal Fiscal, "
                             "Inscrição Estadual e Data de Emissão não pode se repetir neste anexo. \r\rConsulte o Formato dos "
                             "Arquivos para Sistema Próprio - Registro Anexo I."));
    EXPECT_EQ(interacao.registros[1].titulo, QStringLiteral("Aviso"));
    EXPECT_EQ(interacao.registros[1].icone, Icone::Informacao);
    EXPECT_EQ(interacao.registros[1].texto, QStringLiteral("Foram encontrados erros na importação, nenhuma KEM-ST foi "
                                                           "importada.Erro: Operation aborted"));
    EXPECT_TRUE(progresso.linhas.contains(QStringLiteral("Erro ao importar o ANEXO I")));
    EXPECT_EQ(progresso.linhas.last(), QStringLiteral("Arquivo não importado."));
    // Step 0 marks a run that did not complete.
    EXPECT_EQ(progresso.ultimoPasso, 0);
}

TEST_F(Importacao, ADatabaseRefusalShowsItsBoxAndRollsBack)
{
    RegrasFixas regras;
    const QString antes = retratoBanco(dm());
    // two due dates with the same date: the due-date write is refused by the key
    QStringList l = linhasFixture();
    // On SP, positions 30 and 53 hold the first and second due dates (8 digits each), each
    // followed by a 15-digit amount. Both get 20151220, with amounts of 100 and 200 centavos, so
    // the second due-date row repeats the first one's key.
    l[7] = trocar(trocar(l[7], 30, QStringLiteral("20151220000000000000100")), 53,
                  QStringLiteral("20151220000000000000200"));
    const ResultadoImportacao r = importar(gravar(l), regras);
    EXPECT_EQ(r.situacao, SituacaoImportacao::FalhaGravacao);
    ASSERT_EQ(interacao.registros.size(), 2u);
    EXPECT_TRUE(interacao.registros[0].texto.startsWith(QStringLiteral("Erro ao importar os vencimentos. Erro: ")))
        << interacao.registros[0].texto.toStdString();
    // The notice ends with the failure text that the result also carries.
    EXPECT_TRUE(interacao.registros[1].texto.endsWith(r.falha));
    EXPECT_TRUE(progresso.linhas.contains(QStringLiteral("Erro ao importar os vencimentos")));
    EXPECT_EQ(retratoBanco(dm()), antes);
}

TEST_F(Importacao, RefusedFilesWriteNothing)
{
    RegrasFixas regras;
    const QString antes = retratoBanco(dm());

    // A missing file gives one dialog only.
    importar(home() + QStringLiteral("/nao_existe.txt"), regras);
    ASSERT_EQ(interacao.registros.size(), 1u);
    EXPECT_EQ(interacao.registros[0].texto, QStringLiteral("O arquivo de importação não foi encontrado no local indicado, "
                                                           "verifique e tente novamente. "));

    QStringList l = linhasFixture();
    // Shortening an A1 line is a layout finding. The month 13 set on the next line is a content
    // finding, which the content check would report on its own, but it never runs once the layout
    // fails.
    l[1].chop(1);
    l[7] = trocar(l[7], 8, QStringLiteral("13")); // content error: not reported after a layout finding
    EXPECT_EQ(importar(gravar(l), regras).situacao, SituacaoImportacao::LayoutInvalido);
    // The layout check sends one header and one message line to the screen.
    EXPECT_EQ(visor.cabecalhos, QStringList{QStringLiteral("Layout inválido/Erros encontrados")});
    EXPECT_EQ(visor.linhas.size(), 1);
    EXPECT_EQ(interacao.textos(), QStringList{QStringLiteral("Erro no Layout do arquivo, nenhuma KEM-ST foi importada.")});

    l = linhasFixture();
    l[7] = trocar(l[7], 8, QStringLiteral("13"));
    EXPECT_EQ(importar(gravar(l), regras).situacao, SituacaoImportacao::ConteudoInvalido);
    EXPECT_EQ(visor.cabecalhos, QStringList{QStringLiteral("Conteúdo do arquivo inválido/Erros encontrados")});
    EXPECT_EQ(interacao.textos(), QStringList{QStringLiteral("Erro no arquivo, nenhuma KEM-ST foi importada.")});

    l = linhasFixture();
    // A letter inside the A1 amount, which starts at position 41, makes the layout check stop with
    // a conversion failure instead of a list of messages.
    l[1] = trocar(l[1], 41, QStringLiteral("X"));
    EXPECT_EQ(importar(gravar(l), regras).situacao, SituacaoImportacao::FalhaConversao);

    // what is not a regular file (a device that never ends, a folder, a pipe) is refused
    // before anything is read
    const QString canal = home() + QStringLiteral("/canal");
    // Permission 0600 lets the test read its own pipe. A pipe has no end, so reading it whole
    // would never finish.
    ASSERT_EQ(::mkfifo(QFile::encodeName(canal).constData(), 0600), 0);
    // A device, a folder and a pipe each get the unreadable-file outcome and one dialog.
    for (const QString &caminho : {QStringLiteral("/dev/zero"), home(), canal}) {
        EXPECT_EQ(importar(caminho, regras).situacao, SituacaoImportacao::ArquivoIlegivel) << caminho.toStdString();
        ASSERT_EQ(interacao.registros.size(), 1u);
        EXPECT_TRUE(interacao.registros[0].texto.startsWith(
            QStringLiteral("Não foi possível ler o arquivo de importação.\r\rErro: O caminho indicado não é um arquivo comum")))
            << interacao.registros[0].texto.toStdString();
    }
    EXPECT_EQ(retratoBanco(dm()), antes);
}

// Two "A0" records with one key would be two writes of one declaration, the second
// replacing the first with its annex lines: the check refuses the file and names both.
TEST_F(Importacao, TwoDeclarationsWithOneKeyAreRefusedNamingBothLines)
{
    RegrasFixas regras;
    const QString antes = retratoBanco(dm());
    QStringList l = linhasFixture();
    l += linhasFixture().mid(0, 7); // the RS 01/2017 declaration again, its "A0" on line 9
    const auto r = importar(gravar(l), regras);
    EXPECT_EQ(r.situacao, SituacaoImportacao::ConteudoInvalido);
    EXPECT_EQ(r.mensagens, QStringList{QStringLiteral("Linha 9: A KEM-ST da UF RS, Inscrição Estadual 2243658792 e período "
                                                      "01/2017 já consta na linha 1 deste arquivo. Cada KEM-ST só pode "
                                                      "aparecer uma vez no arquivo.")});
    EXPECT_EQ(interacao.textos(), QStringList{QStringLiteral("Erro no arquivo, nenhuma KEM-ST foi importada.")});
    EXPECT_EQ(retratoBanco(dm()), antes);
    // the same registration in another period is another declaration
    l[8] = trocar(l[8], 8, QStringLiteral("02"));
    const auto outra = importar(gravar(l), regras);
    EXPECT_EQ(outra.situacao, SituacaoImportacao::Importado) << outra.mensagens.join(u'\n').toStdString();
    EXPECT_EQ(outra.guias, 3);
}

// A stop asked while the file is written (Ctrl+C, kill) takes the whole file back, as
// any failure does, and says so.
TEST_F(Importacao, AStopAskedWhileWritingRollsTheWholeFileBack)
{
    // Asks for a stop on the third progress step, while the writes are under way.
    struct PedeParada : ProgressoRegistrado {
        int passos = 0;
        void passo(qint64 atual, qint64 total) override
        {
            ProgressoRegistrado::passo(atual, total);
            if (++passos == 3) // in the middle of the first declaration
                parada::pedir(SIGTERM);
        }
    } p;
    RegrasFixas regras;
    const QString antes = retratoBanco(dm());
    // Clears any earlier stop request before the run. The request is read and cleared again after
    // the run, so later tests start without one.
    parada::limpar();
    // Calls importarArquivo directly, because the fixture's helper would pass its own progress
    // object rather than this one.
    const auto r = importarArquivo(gravar(linhasFixture()), dm(), regras, interacao, p, &visor);
    const bool pedida = parada::pedida();
    parada::limpar();
    ASSERT_TRUE(pedida);
    EXPECT_EQ(r.situacao, SituacaoImportacao::Interrompida);
    EXPECT_EQ(r.guias, 0);
    EXPECT_EQ(p.linhas.last(), QStringLiteral("Arquivo não importado."));
    EXPECT_EQ(retratoBanco(dm()), antes) << "the declaration written before the stop went back with the rest";
    EXPECT_TRUE(interacao.textos().filter(QStringLiteral("sucesso")).isEmpty());
}

// Mutated copies of the fixture, one field of one record changed in each: what the checks
// accept the write stores, so `kemst verificar` answers for `kemst importar`. (Repeated
// annex lines and due dates are the write's own check: their boxes name the duplicate.)
TEST_F(Importacao, ChecksAndWriteAgreeOnMutatedFiles)
{
    RegrasFixas regras;
    const QStringList base = linhasFixture();
    // A fixed seed, so every run tries the same 160 random mutations.
    std::mt19937 sorteio(1717);
    // Replacement characters: digits, signs, blanks, flag letters, a quote, a tab, and the five
    // bytes Windows-1252 leaves undefined, the ones the content check names.
    const char16_t trocas[] = {u'0', u'7', u' ', u'-', u'+', u'S', u'n', u'x', u'\'', u'ç', u'\t',
                               0x81,  0x8D,  0x8F, 0x90, 0x9D};
    // Picks a line's layout by its first two characters. Lines that are not A1 to A4 are treated
    // as "A0".
    auto layoutDe = [](const QString &l) -> const registro::Layout & {
        const QStringView t = QStringView(l).left(2);
        if (t == u"A1")
            return registro::layoutA1();
        if (t == u"A2")
            return registro::layoutA2();
        if (t == u"A3")
            return registro::layoutA3();
        if (t == u"A4")
            return registro::layoutA4();
        return registro::layoutA0();
    };
    // first the disagreements once seen (a signed date, an Ampara amount of a 1031 record
    // with 866 blank, a byte without a character), then random ones
    struct Mutacao {
        int linha, posicao;
        char16_t novo;
        bool sem866;
    };
    std::vector<Mutacao> mutacoes = {{7, 30, u'-', false}, {5, 3, u'+', false},   {0, 867, u'x', true},
                                     {0, 1017, u' ', true}, {7, 409, 0x81, false}, {1, 16, 0x8D, false},
                                     {4, 3, 0x8F, false},  {7, 640, 0x90, false}, {5, 10, u'-', false},
                                     {0, 602, 0x9D, false}};
    // 10 chosen mutations plus 160 random ones, 170 in all.
    while (mutacoes.size() < 170) {
        const int idx = int(sorteio() % base.size());
        const registro::Layout &layout = layoutDe(base[idx]);
        // Field index 0 is never picked.
        const registro::Campo &c = layout.campos[1 + sorteio() % (layout.campos.size() - 1)];
        // the first character of a field half the time: a sign or a blank is read there
        const int pos = c.posicao + (sorteio() % 2 ? 0 : int(sorteio() % c.largura));
        // Positions are 1-based, so any position up to the line length is inside the line.
        if (pos <= base[idx].size())
            mutacoes.push_back({idx, pos, trocas[sorteio() % std::size(trocas)], idx == 0 && sorteio() % 3 == 0});
    }
    int aceitos = 0, recusados = 0;
    for (const Mutacao &m : mutacoes) {
        QStringList l = base;
        // Converts the 1-based position to the string's 0-based index.
        l[m.linha][m.posicao - 1] = QChar(m.novo);
        if (m.sem866)
            l[0][registro::PosicaoFlagEc87 - 1] = u' ';
        // Names the record, the position and the code point, so that a failing case can be found
        // again.
        const QString onde = QStringLiteral("record %1, position %2 := U+%3%4")
                                 .arg(m.linha + 1)
                                 .arg(m.posicao)
                                 .arg(int(m.novo), 4, 16, QLatin1Char('0'))
                                 .arg(m.sem866 ? QStringLiteral(", 866 blank") : QString());
        const ResultadoImportacao r = importar(gravar(l), regras);
        switch (r.situacao) {
        case SituacaoImportacao::Importado:
            ++aceitos;
            break;
        case SituacaoImportacao::LayoutInvalido:
        case SituacaoImportacao::ConteudoInvalido:
        case SituacaoImportacao::FalhaConversao:
            ++recusados;
            break;
        // Any outcome other than imported or refused by the checks must be a repeated annex line
        // or due date that the write itself refuses.
        default:
            EXPECT_TRUE(interacao.textos().join(u'\n').contains(QStringLiteral("linha duplicada"))
                        || r.falha.toUpper().contains(QStringLiteral("PRIMARY OR UNIQUE KEY")))
                << onde.toStdString() << ": the checks passed and the write failed: " << r.falha.toStdString();
        }
    }
    // Both outcomes must occur often enough for the agreement to mean something.
    EXPECT_GT(aceitos, 20);
    EXPECT_GT(recusados, 20);
}

} // namespace
