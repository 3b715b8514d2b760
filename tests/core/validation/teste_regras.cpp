// The rule sets per family, each on a fixture declaration, with the exact codes in the
// order they fire: first on declarations built in memory (no database), then read
// through the data module; the validation run and the generation gate through the
// database; the assembly of stored findings into heading, group and finding lines.
#include "core/declaration/apoio_declaracoes.h"
#include "storage/auxiliares.h"
#include "validation/conjuntos_regras.h"
#include "validation/inconsistencias.h"
#include "validation/regras.h"
#include "validation/regras_validacao.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace kemst;
using namespace kemst::teste;

// ------------------------------------------------------------------ rules on data in memory

// No database: the state list is set here and the registration checker is the only
// outside thing the rules consult.
class RegrasEmMemoria : public ::testing::Test {
protected:
    // Runs before each test. It calls prepararProcesso and then loads the state list that the
    // in-memory rules read, because no database supplies it here.
    void SetUp() override
    {
        prepararProcesso();
        // ordered by abbreviation, as the start-up loads it: an unknown code reads as "AC"
        carregarEstados({{u"AC"_qs, u"12"_qs, u"Acre"_qs},
                         {u"QX"_qs, u"20"_qs, u"QX"_qs},
                         {u"RS"_qs, u"43"_qs, u"Rio Grande do Sul"_qs},
                         {u"SP"_qs, u"35"_qs, u"São Paulo"_qs}});
    }
    // Empties the state list after each test, so the four states loaded above do not stay behind
    // for later tests.
    void TearDown() override { carregarEstados({}); }
};

// A valid declaration with movement as its rules see it: registered declarer, one due
// date paying RECOLHER, no annex lines.
GuiaAValidar guiaValida(const ChaveDeclaracao &k)
{
    // Every case in CadaFamilia and FamiliasEmOrdem starts from this guide. Any finding a case
    // expects therefore comes from that case's own change or its key.
    GuiaAValidar g;
    g.chave = k;
    g.declaracao = declaracaoValida(k);
    // Keeping the declarer registered keeps 311 out. The header case that sets this to false, and
    // also zeroes the CPF, expects 309 and 311.
    g.declaranteCadastrado = true;
    // Adds a single due date on the day dataSeguinte gives for 10, paying the full RECOLHER. The
    // total is paid, so no 325 appears. The case that lowers this entry to 90 expects 325 and 361.
    g.vencimentos = {{k, dataSeguinte(k, 10), g.declaracao.recolher, Dinheiro()}};
    return g;
}

// Builds one EC 87/15 annex line for the key. It holds the ICMS due date, the Ampara due date and
// their two amounts, which the case names call ICMS and FCP.
LinhaAnexoEC87 linhaEC(const ChaveDeclaracao &k, const QString &icms, const QString &fcp, Dinheiro vIcms, Dinheiro vFcp)
{
    LinhaAnexoEC87 l;
    l.chave = k;
    l.dtVencIcms = icms;
    l.dtVencAmpara = fcp;
    l.valIcmsPartilha = vIcms;
    l.valIcmsAmpara = vFcp;
    return l;
}

// Sets the flag to S and zeroes the five movement amounts. Due dates and annexes stay as they
// were, so cases that want no due date also clear g.vencimentos.
void semMovimento(Declaracao &d)
{
    d.semMovimento = u"S"_qs;
    d.produtos = d.baseSubst = d.retido = d.devido = d.recolher = Dinheiro();
}

TEST_F(RegrasEmMemoria, ContribuinteEDeclarante)
{
    // Both sides go through the same codigos/texto helpers, so the exact code sequence is compared
    // in firing order. An empty list means the taxpayer passes.
    EXPECT_EQ(texto(codigos(regrasContribuinte(contribuinte(UfSP, IeSP)))), texto({}));
    // A QX registration starting with 900 is not checked. The database test below gives the same
    // answer for this number.
    EXPECT_EQ(texto(codigos(regrasContribuinte(contribuinte(CodigoUFQX, u"9009999999"_qs)))), texto({}));
    // A QX registration of nine characters gives 101 only.
    EXPECT_EQ(texto(codigos(regrasContribuinte(contribuinte(CodigoUFQX, u"123456789"_qs)))), texto({101}));
    // The CNPJ 11222333000182 differs from the valid 11.222.333/0001-81 only in its last digit, so
    // only 106 fires.
    EXPECT_EQ(texto(codigos(regrasContribuinte(contribuinte(UfRS, IeRS2, 11222333000182)))), texto({106}));
    // An absent taxpayer gives the four codes that ConsisteContribuinte also gives below for a
    // registration with no taxpayer stored.
    EXPECT_EQ(texto(codigos(regrasContribuinte(std::nullopt))), texto({100, 101, 104, 105}));
    Declarante semFone = declarante();
    semFone.nroFone.reset();
    // A blank of two spaces counts as empty. With the phone number gone as well, this declarer
    // gives 203 and 205.
    semFone.cargo = u"  "_qs;
    EXPECT_EQ(texto(codigos(regrasDeclarante(declarante()))), texto({}));
    EXPECT_EQ(texto(codigos(regrasDeclarante(semFone))), texto({203, 205}));
    // The declarer built with CPF 11144477736 yields only 202. ConsisteDeclarante gives the same
    // for this CPF below.
    EXPECT_EQ(texto(codigos(regrasDeclarante(declarante(11144477736)))), texto({202}));
    // An absent declarer yields all six codes, the same as an unknown CPF read through the
    // database.
    EXPECT_EQ(texto(codigos(regrasDeclarante(std::nullopt))), texto({200, 201, 203, 204, 205, 206}));
}

// Each case runs one family on a valid declaration changed by the case and states that
// family's exact findings (codes, and the complements that are not empty).
TEST_F(RegrasEmMemoria, CadaFamilia)
{
    using Familia = TArrayOfCodErros (*)(const GuiaAValidar &);
    // One table row holds the family to run, the key the starting guide is built for, and the
    // change applied to it. It also holds the exact codes in firing order and the code=complement
    // strings of the findings whose complement is not empty.
    struct Caso {
        const char *nome;
        Familia familia;
        ChaveDeclaracao chave;
        std::function<void(GuiaAValidar &)> mudar;
        QVector<int> esperado;
        QStringList complementos;
    };
    // The SP and RS keys are 03/2016. The QX key is 03/2017, where the QX header rules of 2016 do
    // not apply and the EC annex rules do.
    const ChaveDeclaracao sp{UfSP, IeSP, 3, 2016};
    const ChaveDeclaracao rs{UfRS, IeRS, 3, 2016};
    const ChaveDeclaracao qx{CodigoUFQX, IeQX, 3, 2017};
    // Leaves the valid guide untouched, so the finding, if any, comes from the key alone.
    const auto nada = [](GuiaAValidar &) {};
    const Caso casos[] = {
        // header
        {"header of a valid declaration", regrasCabecalho, sp, nada, {}, {}},
        {"month and year out of range", regrasCabecalho, {UfSP, IeSP, 13, 2051}, nada, {301, 302, 314}, {}},
        {"unknown state judged as the first of the list", regrasCabecalho, {99, IeSP, 3, 2016}, nada, {305, 307}, {}},
        {"QX 2016 short and not 900", regrasCabecalho, {CodigoUFQX, u"12345"_qs, 3, 2016}, nada, {307, 307}, {}},
        {"declarer blank and not registered", regrasCabecalho, sp,
         [](GuiaAValidar &g) {
             // A zero CPF with an unregistered declarer gives 309 for the blank CPF and 311 for
             // the missing record.
             g.declaracao.cpfDeclarante = 0;
             g.declaranteCadastrado = false;
         },
         {309, 311}, {}},
        {"place, flags and remark", regrasCabecalho, sp,
         [](GuiaAValidar &g) {
             g.declaracao.local = u" "_qs;
             g.declaracao.semMovimento = u"X"_qs;
             // A remark of 191 characters is enough to raise 320. Together with the blank place
             // (312) and the flag X (317), the case expects three codes.
             g.declaracao.observacao = QString(191, u'a');
         },
         {312, 317, 320}, {}},
        {"date before the month", regrasCabecalho, sp, [](GuiaAValidar &g) { g.declaracao.data = u"28022016"_qs; },
         {315}, {}},
        // with movement
        {"with movement: a valid declaration", regrasComMovimento, rs, nada, {}, {}},
        {"with movement: not run without movement", regrasComMovimento, rs,
         [](GuiaAValidar &g) {
             g.declaracao.semMovimento = u"S"_qs;
             // The with-movement family returns nothing when the flag is S, so even this negative
             // IPI goes unreported. The same IPI with movement gives 327 in the next case but one.
             g.declaracao.ipi = reais(-1);
         },
         {}, {}},
        {"due dates: repeated, before the month, nothing to pay, blank skipped", regrasComMovimento, rs,
         [](GuiaAValidar &g) {
             const ChaveDeclaracao k = g.chave;
             // The 10042016 entry is the repeated date (323). The 10022016 entry is before the
             // month and pays nothing (322, 324). The blank entry carries 1000 but is skipped, and
             // no 325 appears, so it is not added to the total.
             g.vencimentos << Vencimento{k, u"10042016"_qs, Dinheiro(), reais(1)}
                           << Vencimento{k, u""_qs, reais(1000), Dinheiro()}
                           << Vencimento{k, u"10022016"_qs, Dinheiro(), Dinheiro()};
         },
         {323, 322, 324}, {}},
        {"due dates do not pay the total", regrasComMovimento, rs,
         [](GuiaAValidar &g) { g.vencimentos.first().valor = reais(90); }, {325, 361}, {}},
        {"a negative amount", regrasComMovimento, rs, [](GuiaAValidar &g) { g.declaracao.ipi = reais(-1); }, {327}, {}},
        {"moves nothing", regrasComMovimento, rs,
         [](GuiaAValidar &g) {
             Declaracao &d = g.declaracao;
             d.produtos = d.baseSubst = d.retido = d.devido = d.recolher = Dinheiro();
             // With every movement amount zero and no due date left, only 356 fires. An empty
             // due-date list raises nothing of its own.
             g.vencimentos.clear();
         },
         {356}, {}},
        {"transfers without Annex 3", regrasComMovimento, rs,
         [](GuiaAValidar &g) { g.declaracao.transferencia = u"S"_qs; }, {357}, {}},
        {"Annex 1 sum differs, Annex 2 line faults", regrasComMovimento, rs,
         [](GuiaAValidar &g) {
             const ChaveDeclaracao k = g.chave;
             g.anexo1 << LinhaAnexo12{k, u"000000001"_qs, u"1"_qs, IeRS2, u"01032016"_qs, reais(5)};
             // The Annex 1 line's 5 against a declaration that expects nothing there gives 358.
             // The Annex 2 line parallels the Annex 1 codes one hundred higher: x1 is not a number
             // (501), registration 99 (504=99), a date after the month (507), a zero amount (509).
             g.anexo2 << LinhaAnexo12{k, u"x1"_qs, u"1"_qs, u"99"_qs, u"15042016"_qs, Dinheiro()};
         },
         {358, 501, 504, 507, 509}, {u"504=99"_qs}},
        {"Annex 3 line blank and negative", regrasComMovimento, rs,
         [](GuiaAValidar &g) {
             g.declaracao.transferencia = u"S"_qs;
             // The transfer flag S keeps 357 out. The blank registration then gives 600 and 601,
             // and the two negative amounts give 602 and 603.
             g.anexo3 << LinhaAnexo3{g.chave, u""_qs, reais(-1), reais(-1)};
         },
         {600, 601, 602, 603}, {}},
        // without movement
        {"without movement: not run with movement", regrasSemMovimento, rs,
         [](GuiaAValidar &g) { g.anexo1 << LinhaAnexo12{g.chave, u"1"_qs, u"1"_qs, IeRS2, u"01032016"_qs, reais(1)}; },
         {}, {}},
        {"without movement and clean", regrasSemMovimento, rs,
         [](GuiaAValidar &g) {
             semMovimento(g.declaracao);
             // A clean without-movement guide needs its due date removed too, since semMovimento
             // keeps it.
             g.vencimentos.clear();
         },
         {}, {}},
        {"without movement but a due date and Annex 2", regrasSemMovimento, rs,
         [](GuiaAValidar &g) {
             semMovimento(g.declaracao);
             // Comparing the cases shows 352 following a due date or a nonzero amount and 354
             // following an Annex 2 line. The line's bad fields raise no 50x codes, because the
             // line rules do not run here.
             g.anexo2 << LinhaAnexo12{g.chave, u"abc"_qs, u"1"_qs, u"99"_qs, u"01032016"_qs, Dinheiro()};
         },
         {352, 354}, {}},
        {"without movement but an amount and Annex 1", regrasSemMovimento, rs,
         [](GuiaAValidar &g) {
             semMovimento(g.declaracao);
             g.vencimentos.clear();
             g.declaracao.ipi = reais(1);
             // Here 352 comes from the IPI of 1 and 353 from the Annex 1 line. No due date is
             // present.
             g.anexo1 << LinhaAnexo12{g.chave, u"1"_qs, u"1"_qs, IeRS2, u"01032016"_qs, reais(1)};
         },
         {352, 353}, {}},
        // credit alone
        {"credit alone: something moved", regrasSoCredito, rs,
         [](GuiaAValidar &g) { g.declaracao.crSeguinte = reais(5); }, {}, {}},
        {"credit alone appears from nothing", regrasSoCredito, rs,
         [](GuiaAValidar &g) {
             semMovimento(g.declaracao);
             // A credit of 5 appearing from a zero previous credit gives both 364 and 369.
             g.declaracao.crSeguinte = reais(5);
         },
         {364, 369}, {}},
        {"credit alone carried over unchanged", regrasSoCredito, rs,
         [](GuiaAValidar &g) {
             semMovimento(g.declaracao);
             // Previous and next credit equal at 5 give nothing.
             g.declaracao.crAnterior = g.declaracao.crSeguinte = reais(5);
         },
         {}, {}},
        {"credit alone shrinks", regrasSoCredito, rs,
         [](GuiaAValidar &g) {
             semMovimento(g.declaracao);
             g.declaracao.crAnterior = reais(5);
             // A credit that falls from 5 to 4 gives 369 but not 364.
             g.declaracao.crSeguinte = reais(4);
         },
         {369}, {}},
        // EC 87/15 annex
        {"EC: QX on the ninth", regrasAnexoEC87, qx,
         [](GuiaAValidar &g) {
             g.declaracao.totIcmsDevEc = reais(5);
             // For QX, both dates on the ninth of the next month and a declared total equal to the
             // line's 5 give no finding.
             g.anexoEC87 << linhaEC(g.chave, u"09042017"_qs, u"09042017"_qs, reais(5), reais(1));
         },
         {}, {}},
        {"EC: QX other days, total differs", regrasAnexoEC87, qx,
         [](GuiaAValidar &g) { g.anexoEC87 << linhaEC(g.chave, u"10042017"_qs, u"10042017"_qs, reais(5), reais(1)); },
         {710, 704, 709}, {}},
        {"EC: blank ICMS date, FCP amount without date", regrasAnexoEC87, sp,
         [](GuiaAValidar &g) { g.anexoEC87 << linhaEC(g.chave, u""_qs, u""_qs, Dinheiro(), reais(2)); },
         {700, 701, 702, 705}, {}},
        {"EC: dates before the period and 2016", regrasAnexoEC87, sp,
         [](GuiaAValidar &g) {
             g.declaracao.totIcmsDevEc = reais(-5);
             // The declared total of -5 equals the line's -5, so no 710. The ICMS date 10122015 is
             // carried by 701 and 702, and the invalid FCP date 32012015 by 705 to 707. 703 and
             // 708 follow the negative amounts and have no complement.
             g.anexoEC87 << linhaEC(g.chave, u"10122015"_qs, u"32012015"_qs, reais(-5), reais(-1));
         },
         {701, 702, 703, 705, 706, 707, 708},
         {u"701=10122015"_qs, u"702=10122015"_qs, u"705=32012015"_qs, u"706=32012015"_qs, u"707=32012015"_qs}},
        {"EC: nothing before 01/2016", regrasAnexoEC87, {UfSP, IeSP, 12, 2015},
         [](GuiaAValidar &g) { g.anexoEC87 << linhaEC(g.chave, u""_qs, u""_qs, reais(-5), reais(1)); }, {}, {}},
    };
    for (const Caso &c : casos) {
        GuiaAValidar g = guiaValida(c.chave);
        c.mudar(g);
        // The family runs on the changed copy alone. No database is touched and no state is shared
        // between cases except the state list.
        const TArrayOfCodErros achados = c.familia(g);
        EXPECT_EQ(texto(codigos(achados)), texto(c.esperado)) << c.nome;
        // Only non-empty complements are collected, written as code=complement, so a case lists
        // just the findings that carry one.
        QStringList complementos;
        for (const CodErro &e : achados)
            if (!e.complemento.isEmpty())
                complementos << QString::number(e.codigo) + u'=' + e.complemento;
        EXPECT_EQ(complementos, c.complementos) << c.nome;
    }
}

// The whole declaration rule set is the families in order: header, with or without
// movement, credit alone, EC 87/15 annex.
TEST_F(RegrasEmMemoria, FamiliasEmOrdem)
{
    GuiaAValidar g = guiaValida({UfSP, IeSP, 3, 2016});
    g.declaracao.local.clear();
    g.declaracao.ipi = reais(-1);
    g.declaracao.totIcmsDevEc = reais(1);
    // Blank place gives 312 from the header. IPI -1 gives 327, and the EC total without its
    // amounts or flag gives 360 and 363, from the with-movement family. The annex total mismatch
    // gives 710 last.
    EXPECT_EQ(texto(codigos(regrasGuia(g))), texto({312, 327, 360, 363, 710}));
    semMovimento(g.declaracao);
    g.declaracao.crSeguinte = reais(5);
    g.anexo1 << LinhaAnexo12{g.chave, u"abc"_qs, u"1"_qs, u"99"_qs, u"01032016"_qs, Dinheiro()};
    // Still with IPI -1, the credit-alone family stays silent. The without-movement family gives
    // 352 and 353, while the bad Annex 1 line adds no line codes.
    EXPECT_EQ(texto(codigos(regrasGuia(g))), texto({312, 352, 353, 710}));
    g.declaracao.ipi = Dinheiro();
    // Once the IPI is zero nothing has moved. 364 and 369 now appear, placed between the
    // without-movement codes and the EC annex code.
    EXPECT_EQ(texto(codigos(regrasGuia(g))), texto({312, 352, 353, 364, 369, 710}));
}

// ------------------------------------------------------------------ rules read through the database

class Regras : public BaseDeclaracoes {
protected:
    // Runs the whole declaration rule set through the database module for the key and keeps only
    // the codes.
    QVector<int> guia(const ChaveDeclaracao &c) { return codigos(ConsisteGuia(dm(), c)); }
};

TEST_F(Regras, Contribuinte)
{
    dm().contInsert(contribuinte(UfSP, u"110042490115"_qs));              // check digit wrong
    dm().contInsert(contribuinte(CodigoUFQX, u"123456789"_qs));           // QX, 9 characters
    dm().contInsert(contribuinte(CodigoUFQX, u"1234567890"_qs));          // QX, check fails
    dm().contInsert(contribuinte(CodigoUFQX, u"1234567897"_qs));          // QX, check passes
    // This and the other inserts store one taxpayer per registration, so each row of the table
    // below reads its own record.
    dm().contInsert(contribuinte(CodigoUFQX, u"9009999999"_qs));          // QX 900: no check
    dm().contInsert(contribuinte(UfRS, IeRS2, 11222333000182));           // CNPJ digit wrong
    // State 99 is not in the state list, yet its taxpayer is stored, so the registration and the
    // state are judged separately.
    dm().contInsert(contribuinte(99, IeRS2));                               // no such state
    struct Caso {
        int uf;
        QString ie;
        QVector<int> esperado;
    };
    const Caso casos[] = {
        {UfSP, IeSP, {}},
        {UfSP, u"110042490115"_qs, {101}},
        {CodigoUFQX, u"123456789"_qs, {101}},
        {CodigoUFQX, u"1234567890"_qs, {101}},
        {CodigoUFQX, u"1234567897"_qs, {}},
        {CodigoUFQX, u"9009999999"_qs, {}},
        {UfRS, IeRS2, {106}},
        {99, IeRS2, {101, 104}},
        {UfSP, u"999"_qs, {100, 101, 104, 105}},   // no such taxpayer
    };
    // The state goes in as its number written as text, the form ConsisteContribuinte takes.
    for (const Caso &c : casos)
        EXPECT_EQ(codigos(ConsisteContribuinte(dm(), QString::number(c.uf), c.ie)), c.esperado)
            << c.uf << " " << c.ie.toStdString();
}

TEST_F(Regras, Declarante)
{
    Declarante vazio;
    // This declarer has only a CPF and an area code, so its record exists but name, phone,
    // position and e-mail are empty: 200, 203, 205, 206.
    vazio.cpf = 11144477735;
    vazio.dddFone = 11;
    dm().declInsert(vazio);
    Declarante invalido = declarante(11144477736);
    dm().declInsert(invalido);
    // CpfValido gives no finding. The other three CPFs cover an incomplete record, a bad check
    // digit and no record at all.
    EXPECT_EQ(codigos(ConsisteDeclarante(dm(), QString::number(CpfValido))), QVector<int>{});
    EXPECT_EQ(codigos(ConsisteDeclarante(dm(), u"11144477735"_qs)), (QVector<int>{200, 203, 205, 206}));
    EXPECT_EQ(codigos(ConsisteDeclarante(dm(), u"11144477736"_qs)), QVector<int>{202});
    EXPECT_EQ(codigos(ConsisteDeclarante(dm(), u"12345678909"_qs)), (QVector<int>{200, 201, 203, 204, 205, 206}));
}

// Each case changes the valid declaration of its key and states the exact findings.
struct CasoGuia {
    // Unlike the in-memory table, each row changes only the Declaracao. The due date is added by
    // the loop and the rules read everything back from the database.
    const char *nome;
    ChaveDeclaracao chave;
    std::function<void(Declaracao &)> mudar;
    QVector<int> esperado;
};

TEST_F(Regras, DeclaracaoCabecalhoSaldosEPeriodos)
{
    dm().contInsert(contribuinte(CodigoUFQX, u"1234567897"_qs));
    dm().contInsert(contribuinte(CodigoUFQX, u"12345"_qs));
    dm().contInsert(contribuinte(CodigoUFQX, u"1234567890"_qs));
    // Taxpayers for the QX and state-99 keys must exist, or every row for them would also collect
    // the no-taxpayer codes.
    dm().contInsert(contribuinte(99, IeRS2));   // a favoured state that is not in the list
    // databases of older installations have no key from the declaration to its declarer
    dm().conexao().executar(u"ALTER TABLE KEMST DROP CONSTRAINT FK_KEMST_DECLARANTE"_qs);
    // Dropping the key lets a declaration name a CPF with no declarer row, which the case
    // "declarer not registered" needs for 311.
    dm().commit();
    // Zeroes the five movement amounts but leaves the flag alone, so those cases still count as
    // with movement.
    auto zerar = [](Declaracao &d) {
        d.produtos = d.baseSubst = d.retido = d.devido = d.recolher = Dinheiro();
    };
    const CasoGuia casos[] = {
        {"valid 2016", {UfSP, IeSP, 5, 2016}, [](Declaracao &) {}, {}},
        {"valid 2017 RS", {UfRS, IeRS, 2, 2017}, [](Declaracao &) {}, {}},
        {"header blanks and flags", {UfSP, IeSP, 6, 2016},
         [](Declaracao &d) {
             d.local.clear();
             d.data.clear();
             d.retificacao = u"X"_qs;
             // Blank place (312), blank date (313), correction flag X (316) and a 191-character
             // remark (320) fire in that order.
             d.observacao = QString(191, u'a');
         },
         {312, 313, 316, 320}},
        {"date invalid and before the month", {UfSP, IeSP, 7, 2016}, [](Declaracao &d) { d.data = u"31022016"_qs; }, {314, 315}},
        {"due dates do not pay the total", {UfSP, IeSP, 8, 2016}, [](Declaracao &d) { d.recolher = reais(90); }, {325, 350, 361}},
        {"moves nothing, 09/2015", {UfSP, IeSP, 9, 2015},
         [&](Declaracao &d) {
             zerar(d);
             // The same change gives 342 and 347 before 356 in 2015, but 367 in 2016. The amount
             // checks that fire depend on the period of the key.
             d.crSeguinte = reais(5);
         },
         {342, 347, 356, 364, 369}},
        {"moves nothing, 09/2016", {UfSP, IeSP, 9, 2016},
         [&](Declaracao &d) {
             zerar(d);
             d.crSeguinte = reais(5);
         },
         {367, 356, 364, 369}},
        {"old-regime amounts in 10/2016", {UfSP, IeSP, 10, 2016},
         [](Declaracao &d) {
             d.crAnterior = reais(120);
             d.repasse = reais(50);
             d.devido = Dinheiro();
             d.crSeguinte = reais(20);
             // Amounts arranged for one period's scheme give 367 and 368 in 10/2016. The next case
             // gives 342, 345 and 350 when placed in 08/2015.
             d.recolher = Dinheiro();
         },
         {367, 368}},
        {"new-regime amounts in 08/2015", {UfSP, IeSP, 8, 2015},
         [](Declaracao &d) {
             d.crAnterior = reais(120);
             d.repasse = reais(50);
             d.devido = Dinheiro();
             d.crSeguinte = Dinheiro();
             d.recolher = reais(30);
         },
         {342, 345, 350}},
        {"withheld above credits with wrong due", {UfSP, IeSP, 11, 2016},
         [](Declaracao &d) { d.devido = reais(99); }, {339}},
        {"negatives", {UfSP, IeSP, 12, 2016},
         [](Declaracao &d) {
             d.ipi = reais(-1);
             // A negative IPI gives 327 and a negative repasseOut gives 351, with 368 fired
             // between them.
             d.repasseOut = reais(-1);
         },
         {327, 368, 351}},
        {"EC flag without amounts", {UfSP, IeSP, 1, 2017}, [](Declaracao &d) { d.ec87 = u"S"_qs; }, {362}},
        {"EC amounts without flag", {UfSP, IeSP, 2, 2017},
         [](Declaracao &d) {
             d.icmsDevidoEc = reais(10);
             d.totIcmsDevEc = reais(10);
         },
         {363, 710}},
        {"EC total clamped at zero is accepted", {UfSP, IeSP, 3, 2017},
         [](Declaracao &d) {
             d.icmsDevidoEc = reais(10);
             d.devolucoesEc = reais(15);
             // An EC total left at zero while devolutions of 15 exceed the 10 due is accepted: the
             // total is taken as never below zero.
             d.ec87 = u"S"_qs;
         },
         {}},
        {"EC total wrong", {UfSP, IeSP, 4, 2017},
         [](Declaracao &d) {
             d.icmsDevidoEc = reais(10);
             d.totIcmsDevEc = reais(9);
             d.ec87 = u"S"_qs;
         },
         {360, 710}},
        {"transfers without Annex 3", {UfSP, IeSP, 5, 2017}, [](Declaracao &d) { d.transferencia = u"S"_qs; }, {357}},
        {"QX 2016 valid for the library but not 900", {CodigoUFQX, u"1234567897"_qs, 3, 2016}, [](Declaracao &) {}, {307}},
        {"QX 2016 short and not 900", {CodigoUFQX, u"12345"_qs, 3, 2016}, [](Declaracao &) {}, {307, 307}},
        {"QX 2015 judged by the library", {CodigoUFQX, u"1234567890"_qs, 6, 2015}, [](Declaracao &) {}, {307}},
        {"QX 2015 library accepts", {CodigoUFQX, u"1234567897"_qs, 6, 2015}, [](Declaracao &) {}, {}},
        {"QX 2014 only the length", {CodigoUFQX, u"1234567890"_qs, 6, 2014}, [](Declaracao &) {}, {}},
        {"favoured state not in the list", {99, IeRS2, 5, 2016}, [](Declaracao &) {}, {305, 307}},
        {"declarer not registered", {UfSP, IeSP, 6, 2017}, [](Declaracao &d) { d.cpfDeclarante = 11144477735; }, {311}},
        {"distributor and transfer flags", {UfSP, IeSP, 7, 2017},
         [](Declaracao &d) {
             d.distribuidor = u"X"_qs;
             d.transferencia = u" "_qs;
         },
         {318, 319}},
        {"next-period credit while withheld exceeds credits, 04/2016", {UfSP, IeSP, 4, 2016},
         [](Declaracao &d) { d.crSeguinte = reais(5); }, {340, 347}},
        {"negative transfer, 05/2015", {UfSP, IeSP, 5, 2015}, [](Declaracao &d) { d.repasse = reais(-1); }, {341, 350}},
        {"credits cover the withheld tax but a due amount remains, 06/2015", {UfSP, IeSP, 6, 2015},
         [](Declaracao &d) { d.crAnterior = reais(150); }, {341, 342, 345, 346}},
        {"due differs from withheld less credits, 07/2015", {UfSP, IeSP, 7, 2015},
         [](Declaracao &d) { d.devido = reais(90); }, {339, 348, 350}},
        {"credits above the balance but an amount to pay, 08/2017", {UfSP, IeSP, 8, 2017},
         [](Declaracao &d) {
             d.crAnterior = reais(150);
             d.devido = Dinheiro();
             d.crSeguinte = reais(50);
         },
         {366}},
        {"year before 2014", {UfSP, IeSP, 6, 2013}, [](Declaracao &) {}, {303}},
        {"year after 2050", {UfSP, IeSP, 1, 2051}, [](Declaracao &) {}, {302}},
    };
    // Every key in the table differs, so the rows stay side by side in the database without
    // mixing, and nothing is rolled back.
    for (const CasoGuia &c : casos) {
        Declaracao d = declaracaoValida(c.chave);
        c.mudar(d);
        dm().kemstInsert(d);
        // one due date paying RECOLHER; the mismatch case keeps the valid amount of 100
        const bool descasado = std::string(c.nome) == "due dates do not pay the total";
        const Dinheiro parcela = descasado ? declaracaoValida(c.chave).recolher : d.recolher;
        // A zero amount to pay adds no due date, so the "moves nothing" rows have none.
        if (!parcela.zero())
            dm().vencInsert({d.chave, dataSeguinte(d.chave, 10), parcela, Dinheiro()});
        EXPECT_EQ(texto(guia(c.chave)), texto(c.esperado)) << c.nome;
    }
}

TEST_F(Regras, DeclaracaoVencimentosEAnexos12E3)
{
    const ChaveDeclaracao k{UfRS, IeRS, 3, 2016};
    Declaracao d = declaracaoValida(k);
    // Annex 1 lines: one valid, then each with one fault; Annex 2: a bad registration.
    const LinhaAnexo12 linhas1[] = {
        {k, u"000000001"_qs, u"1"_qs, IeRS2, u"01032016"_qs, reais(1)},
        {k, u"abc"_qs, u"1"_qs, IeRS2, u"02032016"_qs, reais(1)},          // 401
        {k, u"0"_qs, u"1"_qs, IeRS2, u"03032016"_qs, reais(1)},            // 400
        {k, u"000000004"_qs, u"1"_qs, u"2243658793"_qs, u"04032016"_qs, reais(1)},   // 404
        {k, u"000000005"_qs, u"1"_qs, IeRS2, u"15042016"_qs, reais(1)},    // 407
        {k, u"000000006"_qs, u"1"_qs, IeRS2, u"31122010"_qs, reais(1)},    // 408
        {k, u"000000007"_qs, u"1"_qs, IeRS2, u"31022016"_qs, reais(1)},    // 406
        {k, u"000000008"_qs, u"1"_qs, IeRS2, u"08032016"_qs, Dinheiro()},  // 409
        {k, u"1E2"_qs, u"1"_qs, IeRS2, u"09032016"_qs, reais(1)},          // a number with exponent
    };
    Dinheiro soma1;
    for (const auto &l : linhas1)
        soma1 += l.valor;
    // Setting the devolution to the Annex 1 sum keeps the sum check quiet, so only the line faults
    // fire.
    d.devolucao = soma1;
    d.ressarcim = reais(2);
    // The transfer flag S keeps 357 out, since Annex 3 lines are added below.
    d.transferencia = u"S"_qs;
    // RECOLHER is read only after CalcularTotais(d, true) runs on the changed amounts, and the
    // first due date pays that figure.
    CalcularTotais(d, true);
    dm().kemstInsert(d);
    for (const auto &l : linhas1)
        dm().anxInsert(1, l);
    dm().anxInsert(2, {k, u"000000001"_qs, u"1"_qs, u"99"_qs, u"01032016"_qs, reais(2)});
    dm().anx3Insert({k, IeRS2, reais(-1), reais(-2)});
    dm().anx3Insert({k, u"2243658793"_qs, reais(10), reais(1)});
    dm().vencInsert({k, u"10042016"_qs, d.recolher, Dinheiro()});
    dm().vencInsert({k, u"10022016"_qs, Dinheiro(), Dinheiro()});   // before the month, nothing to pay
    dm().vencInsert({k, u""_qs, reais(1000), Dinheiro()});          // blank: skipped and not summed
    // "1 042016" is read as the first of April too, the date of the row read just before it
    dm().vencInsert({k, u"01042016"_qs, Dinheiro(), reais(1)});
    // Read as 01042016 like the row just before it, this entry is the repeated date that gives
    // 323.
    dm().vencInsert({k, u"1 042016"_qs, Dinheiro(), reais(1)});     // 323
    dm().anx3Insert({k, u""_qs, reais(1), reais(1)});                 // 600 (and 601)

    const TArrayOfCodErros achados = ConsisteGuia(dm(), k);
    // Due-date codes come first, then the Annex 1 lines in their stored order, then Annex 2's 504,
    // then Annex 3. The line with 1E2 gives no 401, so a number with an exponent is taken as a
    // number.
    EXPECT_EQ(texto(codigos(achados)), texto({323, 322, 324, 401, 400, 404, 407, 408, 406, 409, 504, 602, 603, 601, 600, 601}));
    QStringList complementos;
    for (const CodErro &e : achados)
        if (!e.complemento.isEmpty())
            complementos << QString::number(e.codigo) + u'=' + e.complemento;
    // Only the registration findings carry a complement, and it is the registration as written in
    // the line.
    EXPECT_EQ(complementos, (QStringList{u"404=2243658793"_qs, u"504=99"_qs, u"601=2243658793"_qs}));
}

TEST_F(Regras, DeclaracaoSemMovimento)
{
    const ChaveDeclaracao k{UfRS, IeRS, 3, 2016};
    Declaracao d = declaracaoValida(k);
    d.semMovimento = u"S"_qs;
    d.produtos = d.baseSubst = d.retido = d.devido = d.recolher = Dinheiro();
    dm().kemstInsert(d);
    // A without-movement declaration with nothing else stored is clean.
    EXPECT_EQ(texto(guia(k)), texto({}));
    // Annex 1 lines and a due date: 352 and 353, no line rules
    dm().anxInsert(1, {k, u"abc"_qs, u"1"_qs, u"99"_qs, u"01032016"_qs, Dinheiro()});
    dm().vencInsert({k, u"10042016"_qs, Dinheiro(), Dinheiro()});
    // The Annex 1 line's bad fields raise no line codes. 352 follows the due date and 353 the
    // Annex 1 line.
    EXPECT_EQ(texto(guia(k)), texto({352, 353}));
    dm().anxInsert(2, {k, u"1"_qs, u"1"_qs, IeRS2, u"01032016"_qs, reais(1)});
    // The Annex 2 line adds 354 after the earlier codes, which stay as they were.
    EXPECT_EQ(texto(guia(k)), texto({352, 353, 354}));
}

TEST_F(Regras, AnexoEC87)
{
    struct Caso {
        const char *nome;
        ChaveDeclaracao chave;
        LinhaAnexoEC87 linha;
        QVector<int> esperado;
        QStringList complementos;
    };
    const ChaveDeclaracao qx{CodigoUFQX, IeQX, 3, 2017};
    const ChaveDeclaracao qxDez{CodigoUFQX, IeQX, 12, 2016};
    const ChaveDeclaracao sp{UfSP, IeSP, 3, 2017};
    const ChaveDeclaracao sp2015{UfSP, IeSP, 12, 2015};
    auto linha = [](const QString &icms, const QString &fcp, Dinheiro vIcms, Dinheiro vFcp) {
        LinhaAnexoEC87 l;
        l.dtVencIcms = icms;
        l.dtVencAmpara = fcp;
        l.valIcmsPartilha = vIcms;
        l.valIcmsAmpara = vFcp;
        return l;
    };
    const Caso casos[] = {
        {"QX on the ninth", qx, linha(u"09042017"_qs, u"09042017"_qs, reais(5), reais(1)), {}, {}},
        {"QX December goes to January", qxDez, linha(u"09012017"_qs, u""_qs, reais(5), Dinheiro()), {}, {}},
        {"QX other days", qx, linha(u"10042017"_qs, u"10042017"_qs, reais(5), reais(1)), {704, 709}, {}},
        {"blank ICMS date", sp, linha(u""_qs, u""_qs, reais(5), Dinheiro()), {700, 701, 702}, {u""_qs, u""_qs, u""_qs}},
        {"FCP amount without date", sp, linha(u"10042017"_qs, u""_qs, reais(5), reais(2)), {705}, {u""_qs}},
        {"dates before the period and 2016", sp, linha(u"10122015"_qs, u"32012015"_qs, reais(5), reais(-1)),
         {701, 702, 705, 706, 707, 708}, {u"10122015"_qs, u"10122015"_qs, u"32012015"_qs, u"32012015"_qs, u"32012015"_qs, u""_qs}},
        {"negative ICMS", sp, linha(u"10042017"_qs, u""_qs, reais(-5), Dinheiro()), {710, 703}, {u""_qs}},
        {"before 2016 nothing is checked", sp2015, linha(u""_qs, u""_qs, reais(-5), reais(1)), {}, {}},
    };
    for (const Caso &c : casos) {
        // the editor's amounts agree with the line: the total never below zero
        Declaracao d = declaracaoValida(c.chave);
        // A negative line ICMS gives a declared total of zero, the same clamp the editor applies.
        const Dinheiro icms = c.linha.valIcmsPartilha.negativo() ? Dinheiro() : c.linha.valIcmsPartilha;
        d.icmsDevidoEc = d.totIcmsDevEc = icms;
        d.totIcmsAmpara = c.linha.valIcmsAmpara;
        // The EC flag is S whenever either amount is nonzero, so 362 and 363 cannot fire and only
        // the annex rules are compared.
        d.ec87 = icms.zero() && d.totIcmsAmpara.zero() ? u"N"_qs : u"S"_qs;
        dm().kemstInsert(d);
        // The due date pays RECOLHER, so no due-date finding mixes in with the annex codes.
        dm().vencInsert({d.chave, dataSeguinte(d.chave, 10), d.recolher, Dinheiro()});
        LinhaAnexoEC87 l = c.linha;
        l.chave = c.chave;
        dm().anxEC87Insert(l);
        const TArrayOfCodErros achados = ConsisteGuia(dm(), c.chave);
        EXPECT_EQ(texto(codigos(achados)), texto(c.esperado)) << c.nome;
        QStringList complementos;
        for (const CodErro &e : achados)
            if (e.codigo >= 700 && e.codigo != 710 && e.codigo != 704 && e.codigo != 709)
                complementos << e.complemento;
        EXPECT_EQ(complementos, c.complementos) << c.nome;
        // Several cases reuse the sp and qx keys, so each case's rows are rolled back before the
        // next insert.
        dm().rollback();
    }
}

// ------------------------------------------------------------------ validation run

TEST_F(Regras, ValidaGuiaGravaAchadosEMarcaInconsistente)
{
    Declarante semEmail = declarante(11144477735);
    semEmail.email.clear();
    // A declarer stored without e-mail gives 206 when the declaration names it.
    dm().declInsert(semEmail);
    const ChaveDeclaracao k{UfSP, IeSP, 5, 2016};
    Declaracao d = declaracaoValida(k);
    d.cpfDeclarante = semEmail.cpf;
    d.local.clear();
    gravar(d);

    // ValidaGuia returns true when findings are stored. Here the declarer's 206 is written before
    // the header's 312.
    EXPECT_TRUE(ValidaGuia(dm(), k, semEmail.cpf, &interacao));
    dm().commit();
    QVector<int> gravados;
    for (const ErroGravado &e : dm().erroJoinNaOrdemGravada(k))
        gravados << e.codigo;
    EXPECT_EQ(texto(gravados), texto({206, 312}));
    // The declaration's flag turns to S once findings are stored.
    EXPECT_EQ(dm().kemstSelect(k)->inconsistente, u"S");

    // corrected and validated again: every old finding goes, the flag turns to N
    d.local = u"Campinas"_qs;
    d.cpfDeclarante = CpfValido;
    dm().kemstUpdate(d);
    dm().commit();
    // After the fix, ValidaGuia returns false, deletes every earlier finding and sets the flag to
    // N.
    EXPECT_FALSE(ValidaGuia(dm(), k, CpfValido, &interacao));
    dm().commit();
    EXPECT_EQ(dm().errosConta(k), 0);
    EXPECT_EQ(dm().kemstSelect(k)->inconsistente, u"N");
    EXPECT_TRUE(interacao.registros.empty());

    // the generation gate: a clean declaration passes and nothing is written
    EXPECT_TRUE(LiberadaParaGeracao(dm(), k, &interacao));
    EXPECT_EQ(dm().errosConta(k), 0);
    // with a finding it stops, stores it beside older rows and marks the declaration
    dm().errosInsert(k, 206, {});
    dm().inconsistenteUpdate(k, u"N"_qs);
    d.local.clear();
    dm().kemstUpdate(d);
    dm().commit();
    EXPECT_FALSE(LiberadaParaGeracao(dm(), k, &interacao));
    dm().commit();
    // Two rows: the hand-inserted 206 stays and one new finding is added. The gate, unlike
    // ValidaGuia, does not clear older rows.
    EXPECT_EQ(dm().errosConta(k), 2);
    // The flag forced to N above is set back to S by the gate.
    EXPECT_EQ(dm().kemstSelect(k)->inconsistente, u"S");
}

// The declaration is read once with everything its rules look at; the generation gate
// stores whatever findings the rules it is given return.
TEST_F(Regras, LeituraDaGuiaEPortaoComOutrasRegras)
{
    const ChaveDeclaracao k{UfRS, IeRS, 3, 2016};
    gravar(declaracaoValida(k));
    dm().anxInsert(1, {k, u"1"_qs, u"1"_qs, IeRS2, u"01032016"_qs, reais(1)});
    dm().anxInsert(2, {k, u"2"_qs, u"1"_qs, IeRS2, u"02032016"_qs, reais(2)});
    dm().anxInsert(2, {k, u"3"_qs, u"1"_qs, IeRS2, u"03032016"_qs, reais(3)});
    dm().anx3Insert({k, IeRS2, reais(4), reais(1)});
    dm().anxEC87Insert(linhaEC(k, u"10042016"_qs, u""_qs, reais(5), Dinheiro()));
    dm().commit();
    // One read returns the declaration with its due dates, its four annexes and whether its
    // declarer is registered.
    const std::optional<GuiaAValidar> g = lerGuiaAValidar(dm(), k);
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->chave, k);
    EXPECT_EQ(g->declaracao.recolher, declaracaoValida(k).recolher);
    EXPECT_TRUE(g->declaranteCadastrado);
    ASSERT_EQ(g->vencimentos.size(), 1);
    EXPECT_EQ(g->vencimentos[0].dataVencimento, dataSeguinte(k, 10));
    ASSERT_EQ(g->anexo1.size(), 1);
    EXPECT_EQ(g->anexo1[0].valor, reais(1));
    ASSERT_EQ(g->anexo2.size(), 2);
    EXPECT_EQ(g->anexo2[0].valor + g->anexo2[1].valor, reais(5));
    ASSERT_EQ(g->anexo3.size(), 1);
    EXPECT_EQ(g->anexo3[0].valBaseCalculo, reais(4));
    ASSERT_EQ(g->anexoEC87.size(), 1);
    EXPECT_EQ(g->anexoEC87[0].valIcmsPartilha, reais(5));
    // A key with no stored declaration gives an empty optional rather than a guide.
    EXPECT_FALSE(lerGuiaAValidar(dm(), {UfRS, IeRS, 4, 2016}).has_value());
    Declaracao semDeclarante = declaracaoValida({UfRS, IeRS, 4, 2016});
    semDeclarante.cpfDeclarante = 11144477735;
    // Without this key the declaration below could not name a CPF with no declarer row.
    dm().conexao().executar(u"ALTER TABLE KEMST DROP CONSTRAINT FK_KEMST_DECLARANTE"_qs);
    dm().commit();
    gravar(semDeclarante);
    EXPECT_FALSE(lerGuiaAValidar(dm(), semDeclarante.chave)->declaranteCadastrado);

    // A rule set built only for this test. Whatever consisteGuia returns is what the gate stores,
    // here one 404 carrying the key's registration.
    class UmAchado : public RegrasValidacao {
    public:
        TArrayOfCodErros consisteContribuinte(const QString &, const QString &) override { return {}; }
        TArrayOfCodErros consisteDeclarante(const QString &) override { return {}; }
        TArrayOfCodErros consisteGuia(const ChaveDeclaracao &c) override
        {
            return {{404, c.gcgcte}};
        }
    } regras;
    EXPECT_FALSE(LiberadaParaGeracao(dm(), regras, k, &interacao));
    dm().commit();
    const QVector<ErroGravado> gravados = dm().erroJoinNaOrdemGravada(k);
    ASSERT_EQ(gravados.size(), 1);
    EXPECT_EQ(gravados[0].codigo, 404);
    // The finding's complement is stored as msgAdicional.
    EXPECT_EQ(gravados[0].msgAdicional, IeRS);
    EXPECT_EQ(dm().kemstSelect(k)->inconsistente, u"S");
}

TEST_F(Regras, AchadosEmCabecalhoGruposEItens)
{
    const ChaveDeclaracao k{UfSP, IeSP, 5, 2016};
    gravar(declaracaoValida(k));
    dm().errosInsert(k, 101, {});
    dm().errosInsert(k, 310, {});
    dm().errosInsert(k, 404, u"123456"_qs);
    dm().errosInsert(k, 369, {});
    // A code with no catalogue message is stored but absent from the tree.
    dm().errosInsert(k, 999, {});   // not in the catalogue: left out
    dm().commit();
    // Shadows the texto helper: reads a message from the catalogue, giving an empty string when
    // the code has none.
    auto texto = [&](int codigo) { return dm().selectMsg(codigo).value_or(QString()); };

    TCtrlInconsistencias store;
    const QVector<LinhaArvore> arvore = CarregaInconsistencias(dm(), k, store);
    // A group line goes before each finding and is taken from the code's hundreds: 101→1, 310→3,
    // 404→4, 369→3. Group 3 appears twice because 404 comes between its two findings.
    const QVector<LinhaArvore> esperado = {
        {LinhaArvore::Cabecalho, u"KEM-ST  -  UF: SP  -  IE: 110042490114  -  Período: 05/2016"_qs},
        {LinhaArvore::Grupo, texto(1)},
        {LinhaArvore::Item, texto(101)},
        {LinhaArvore::Grupo, texto(3)},
        {LinhaArvore::Item, texto(310)},
        {LinhaArvore::Grupo, texto(4)},
        {LinhaArvore::Item, texto(404) + u" IE no Anexo: 123456"_qs},
        {LinhaArvore::Grupo, texto(3)},
        {LinhaArvore::Item, texto(369)},
    };
    ASSERT_EQ(arvore.size(), esperado.size());
    for (int n = 0; n < arvore.size(); ++n) {
        EXPECT_EQ(arvore[n].tipo, esperado[n].tipo) << n;
        EXPECT_EQ(arvore[n].texto, esperado[n].texto) << n;
    }
    EXPECT_FALSE(texto(1).isEmpty());
    // The store gets one entry per tree line: heading at level 2, groups at 0, findings at 1.
    ASSERT_EQ(store.Quantidade(), 9);
    // the heading names the period: two declarations of one taxpayer are told apart
    EXPECT_EQ(store.Texto(0), u"Inscrição Estadual: 110042490114  -  Período: 05/2016");
    const int niveis[] = {2, 0, 1, 0, 1, 0, 1, 0, 1};
    for (int n = 0; n < 9; ++n)
        EXPECT_EQ(store.Nivel(n), niveis[n]) << n;
    EXPECT_EQ(store.Texto(6), texto(404) + u" IE no Anexo: 123456"_qs);

    // a second declaration is appended to the same store
    const ChaveDeclaracao k2{UfRS, IeRS, 5, 2016};
    gravar(declaracaoValida(k2));
    dm().errosInsert(k2, 206, {});
    CarregaInconsistencias(dm(), k2, store);
    // The second declaration adds a heading, a group and its 206 finding after the first nine
    // entries: 9 + 3 = 12.
    EXPECT_EQ(store.Quantidade(), 12);
    EXPECT_EQ(store.Texto(9), u"Inscrição Estadual: 2243658792  -  Período: 05/2016");

    // the editor's page
    const auto valida = InconsistenciasDoEditor(dm(), {UfSP, IeSP, 6, 2016}, true, store);
    ASSERT_EQ(valida.size(), 2);
    EXPECT_EQ(valida[1].texto, u"KEM-ST válida.");
    EXPECT_EQ(store.Quantidade(), 1);
    const auto nova = InconsistenciasDoEditor(dm(), k, false, store);
    ASSERT_EQ(nova.size(), 2);
    EXPECT_EQ(nova[1].texto, u"KEM-ST não validada. Clique em Salvar para validar.");
    // Limpa empties the store.
    store.Limpa();
    EXPECT_EQ(store.Quantidade(), 0);
}

} // namespace
