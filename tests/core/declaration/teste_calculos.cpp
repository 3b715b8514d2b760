// Derived amounts of a declaration: both regimes of the totals, the edit-state condition,
// the EC 87/15 total rule and the period texts.
#include "declaration/calculos.h"

#include <gtest/gtest.h>

namespace {

using namespace kemst;

// Builds an amount in ten-thousandths of a real, rounding half away from zero so that the binary
// error of a double cannot drop the fourth decimal: 99.9999 * 10000 lands just below 999999, and
// adding 0.5 before the cast gives exactly 999999.
Dinheiro r(double v) { return Dinheiro::deBruto(qint64(v * 10000 + (v < 0 ? -0.5 : 0.5))); }

// Both regimes meet on the same inputs. With 100 withheld, 50 passed on and 120 returned, 08/2016
// keeps 20 as next credit and still pays the 50 passed on. In 09/2016 that 50 is set against the
// 20 excess, so 30 is paid and no credit is left.
TEST(CalcularTotais, AmbosOsRegimesECasosDeBorda)
{
    // Inputs in reais first, then the three amounts CalcularTotais is expected to write.
    struct Caso {
        const char *nome;
        int mes, ano;
        double retido, repasse, repasseOut, devolucao, ressarcim, crAnterior, autuacoes;
        double devido, crSeguinte, recolher;
    };
    const Caso casos[] = {
        // before 09/2016 the amounts passed on are paid whatever the credit
        {"08/2016 credit exceeds withheld", 8, 2016, 100, 50, 0, 120, 0, 0, 0, 0, 20, 50},
        {"08/2016 withheld exceeds deductions", 8, 2016, 300, 10, 5, 50, 20, 30, 0, 200, 0, 215},
        {"08/2016 withheld equals deductions", 8, 2016, 100, 0, 0, 40, 30, 20, 10, 0, 0, 0},
        // from 09/2016 they are offset against the deductions
        {"09/2016 same values as above", 9, 2016, 100, 50, 0, 120, 0, 0, 0, 0, 0, 30},
        {"09/2016 only a carried credit", 9, 2016, 0, 0, 0, 0, 0, 10, 0, 0, 10, 0},
        {"09/2016 passed on below deductions", 9, 2016, 100, 10, 5, 200, 0, 0, 0, 0, 85, 0},
        {"01/2017 withheld exceeds deductions", 1, 2017, 1000, 0, 0, 100, 0, 0, 0, 900, 0, 900},
        {"four decimals kept exactly", 10, 2016, 100.0001, 0, 0, 0.0002, 0, 0, 0, 99.9999, 0, 99.9999},
        // a negative passed-on amount never gives a negative total
        {"08/2016 negative passed on", 8, 2016, 10, -50, 0, 0, 0, 0, 0, 10, 0, 0},
    };
    for (const Caso &c : casos) {
        Declaracao d;
        // Only month and year change from case to case; UF and registration are fixed.
        d.chave = {35, QStringLiteral("110042490114"), c.mes, c.ano};
        d.retido = r(c.retido);
        d.repasse = r(c.repasse);
        d.repasseOut = r(c.repasseOut);
        d.devolucao = r(c.devolucao);
        d.ressarcim = r(c.ressarcim);
        d.crAnterior = r(c.crAnterior);
        d.autuacoes = r(c.autuacoes);
        // Preset to 999 so that each expectation proves the call wrote the field, including the
        // zeros.
        d.devido = d.crSeguinte = d.recolher = r(999);
        // True is the edit state; with false, a period before 09/2016 is left untouched, as the
        // next test shows.
        CalcularTotais(d, true);
        EXPECT_EQ(d.devido, r(c.devido)) << c.nome << " devido " << d.devido.paraDecimal().toStdString();
        EXPECT_EQ(d.crSeguinte, r(c.crSeguinte)) << c.nome << " crSeguinte " << d.crSeguinte.paraDecimal().toStdString();
        EXPECT_EQ(d.recolher, r(c.recolher)) << c.nome << " recolher " << d.recolher.paraDecimal().toStdString();
    }
}

TEST(CalcularTotais, AntesDeSetembro2016SoCalculaEmEdicao)
{
    Declaracao d;
    d.chave = {35, QStringLiteral("110042490114"), 5, 2016};
    d.retido = r(100);
    d.devido = r(1);
    d.crSeguinte = r(2);
    d.recolher = r(3);
    // Period 05/2016 outside editing: the three outputs keep 1, 2 and 3 although 100 is withheld.
    CalcularTotais(d, false);
    EXPECT_EQ(d.devido, r(1));
    EXPECT_EQ(d.crSeguinte, r(2));
    EXPECT_EQ(d.recolher, r(3));

    d.chave.gmes = 9;   // from 09/2016 the calculation always runs
    // Same call after moving to 09/2016: 100 withheld with no deductions gives 100 due and 100 to
    // pay.
    CalcularTotais(d, false);
    EXPECT_EQ(d.devido, r(100));
    EXPECT_EQ(d.recolher, r(100));
}

// Each case expects the total to be due less returns less advance payment, floored at zero: 100 -
// 15 - 5 = 80, and 10 - 15 gives 0. The flag turns to S when any of these is not zero, or for the
// FCP total alone only when leaving the field. An S is never turned back to N.
TEST(RegraTotalEC87, TotalNuncaNegativoEMarcaSemDesmarcar)
{
    struct Caso {
        const char *nome;
        double devidoEc, devolucoesEc, pgtoAntec, totAmpara;
        bool aoSair;
        const char16_t *ec87Antes;
        double total;
        const char16_t *ec87Depois;
    };
    const Caso casos[] = {
        {"returns above due", 10, 15, 0, 0, false, u"N", 0, u"S"},
        {"plain difference", 100, 15, 5, 0, false, u"N", 80, u"S"},
        {"all zero keeps S", 0, 0, 0, 0, false, u"S", 0, u"S"},
        {"all zero stays N", 0, 0, 0, 0, false, u"N", 0, u"N"},
        {"FCP total alone on change", 0, 0, 0, 7, false, u"N", 0, u"N"},
        {"FCP total alone on leaving", 0, 0, 0, 7, true, u"N", 0, u"S"},
    };
    for (const Caso &c : casos) {
        Declaracao d;
        d.chave = {35, QStringLiteral("110042490114"), 3, 2016};
        d.icmsDevidoEc = r(c.devidoEc);
        d.devolucoesEc = r(c.devolucoesEc);
        d.pgtoAntEc = r(c.pgtoAntec);
        d.totIcmsAmpara = r(c.totAmpara);
        d.ec87 = QString::fromUtf16(c.ec87Antes);
        // The second argument is true in every case; the block below shows false giving a zero
        // total.
        RegraTotalEC87(d, true, c.aoSair);
        EXPECT_EQ(d.totIcmsDevEc, r(c.total)) << c.nome;
        EXPECT_EQ(d.ec87, QString::fromUtf16(c.ec87Depois)) << c.nome;
    }
    // Default declaration with 10 due and false as second argument: the expected total stays zero
    // and the flag N.
    Declaracao fora;
    fora.icmsDevidoEc = r(10);
    RegraTotalEC87(fora, false, false);
    EXPECT_TRUE(fora.totIcmsDevEc.zero());
    EXPECT_EQ(fora.ec87, u"N");
}

// Periods are MM/AAAA. The previous period keeps UF and registration and wraps January back to
// December of the year before. The ninth of the next month is DDMMAAAA and wraps 12/2016 to
// 09012017.
TEST(Periodo, TextosEPeriodosVizinhos)
{
    EXPECT_EQ(PERIODOCALC({35, {}, 3, 2017}), u"03/2017");
    EXPECT_EQ(PERIODOCALC({35, {}, 12, 2016}), u"12/2016");
    const ChaveDeclaracao jan{35, QStringLiteral("X"), 1, 2017};
    EXPECT_EQ(PeriodoAnterior(jan), (ChaveDeclaracao{35, QStringLiteral("X"), 12, 2016}));
    EXPECT_EQ(PeriodoAnterior({35, QStringLiteral("X"), 6, 2017}), (ChaveDeclaracao{35, QStringLiteral("X"), 5, 2017}));
    EXPECT_EQ(NonoDiaMesSeguinte({20, {}, 12, 2016}), u"09012017");
    EXPECT_EQ(NonoDiaMesSeguinte({20, {}, 3, 2017}), u"09042017");
}

} // namespace
