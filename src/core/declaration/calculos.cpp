/*
 * Derives a declaration's payable and carried-forward amounts, its EC 87/15 total and flag, and
 * the period helpers and annex sums that feed them. CalcularTotais and RegraTotalEC87 change only
 * the Declaracao passed in. The Somar functions read sums through TDMKEMST, and SomarAnexo1 and
 * SomarAnexo2 store theirs in the declaration.
 */
#include "declaration/calculos.h"

#include "storage/auxiliares.h"
#include "storage/dmkemst.h"

namespace kemst {

namespace {

Dinheiro naoNegativo(Dinheiro v) { return v.negativo() ? Dinheiro() : v; }

QString doisDigitos(int v) { return PreencherZeros(QString::number(v), QStringLiteral("E"), 2); }

} // namespace

void CalcularTotais(Declaracao &d, bool emEdicao)
{
    const Dinheiro deducoes = d.devolucao + d.ressarcim + d.crAnterior + d.autuacoes;
    if (d.chave.periodo() >= PeriodoCompensacao) {
        // Example: retido 100, deductions 30, repasse 20, repasseOut 0 give devido 70, r 120,
        // recolher 90 and crSeguinte 0; with deductions 150 they give devido 0, crSeguinte 30 and
        // recolher 0.
        d.devido = d.retido > deducoes ? d.retido - deducoes : Dinheiro();
        const Dinheiro r = d.retido + d.repasse + d.repasseOut;
        if (r >= deducoes) {
            d.crSeguinte = Dinheiro();
            d.recolher = r - deducoes;
        } else {
            d.crSeguinte = deducoes - r;
            d.recolher = Dinheiro();
        }
    } else {
        // Outside editing, the stored amounts of earlier periods stay untouched, and the clamps
        // below are skipped too.
        if (!emEdicao)
            return;
        if (d.retido <= deducoes) {
            d.devido = Dinheiro();
            d.crSeguinte = deducoes - d.retido;
        } else {
            d.devido = d.retido - deducoes;
            d.crSeguinte = Dinheiro();
        }
        // Before 09/2016 the passed-on amounts are added to devido in full rather than offset
        // against the deductions.
        d.recolher = d.devido + d.repasse + d.repasseOut;
    }
    // The clamps keep negative inputs, such as a negative repasse, from giving negative results.
    d.devido = naoNegativo(d.devido);
    d.crSeguinte = naoNegativo(d.crSeguinte);
    d.recolher = naoNegativo(d.recolher);
}

void RegraTotalEC87(Declaracao &d, bool emEdicao, bool aoSairDoCampo)
{
    if (!emEdicao)
        return;
    d.totIcmsDevEc = naoNegativo(d.icmsDevidoEc - d.devolucoesEc - d.pgtoAntEc);
    // Any non-zero EC amount sets "S"; with all of them zero the flag keeps its stored value.
    bool algum = !d.totIcmsDevEc.zero() || !d.icmsDevidoEc.zero() || !d.devolucoesEc.zero() || !d.pgtoAntEc.zero();
    if (aoSairDoCampo && !d.totIcmsAmpara.zero())
        algum = true;
    if (algum)
        d.ec87 = QStringLiteral("S");
}

QString PERIODOCALC(const ChaveDeclaracao &c) { return doisDigitos(c.gmes) + u'/' + QString::number(c.gano); }

QString UFCALC(const ChaveDeclaracao &c) { return SiglaDaUF(c.guf); }

ChaveDeclaracao PeriodoAnterior(const ChaveDeclaracao &c)
{
    ChaveDeclaracao a = c;
    if (c.gmes == 1) {
        a.gmes = 12;
        a.gano = c.gano - 1;
    } else {
        a.gmes = c.gmes - 1;
    }
    return a;
}

QString NonoDiaMesSeguinte(const ChaveDeclaracao &c)
{
    // December wraps to January of the next year: gmes 12, gano 2015 give "09012016".
    const int mes = c.gmes >= 12 ? 1 : c.gmes + 1;
    const int ano = c.gmes >= 12 ? c.gano + 1 : c.gano;
    return QStringLiteral("09") + doisDigitos(mes) + QString::number(ano);
}

std::optional<Dinheiro> CreditoDoPeriodoAnterior(TDMKEMST &dm, const ChaveDeclaracao &c)
{
    const auto anterior = dm.kemstSelect(PeriodoAnterior(c));
    // There is no credit when the previous period has no stored declaration.
    if (!anterior)
        return std::nullopt;
    return anterior->crSeguinte;
}

void SomarAnexo1(TDMKEMST &dm, Declaracao &d) { d.devolucao = dm.anxSoma(1, d.chave); }

void SomarAnexo2(TDMKEMST &dm, Declaracao &d) { d.ressarcim = dm.anxSoma(2, d.chave); }

QPair<QString, QString> SomarAnexo3(TDMKEMST &dm, const ChaveDeclaracao &c)
{
    const auto s = dm.anx3Soma(c);
    return {s.first.formatado(), s.second.formatado()};
}

TotaisEC87 SomarAnexoEC87(TDMKEMST &dm, const ChaveDeclaracao &c)
{
    const auto s = dm.anxEC87Soma(c);
    return {s.first, s.second};
}

Dinheiro SomarVencimentosFCP(TDMKEMST &dm, const ChaveDeclaracao &c)
{
    return SomarVencimentosFCP(dm, c.guf, c.gano, c.gcgcte, c.gmes);
}

} // namespace kemst
