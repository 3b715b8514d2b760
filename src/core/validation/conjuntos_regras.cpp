/*
 * Checks a declaration (guia) and its registrations against numbered rules and returns the codes
 * found, each with an optional complement such as the offending inscription. Each public function
 * fills an Achados collector in a fixed order and hands back its list. regrasGuia joins the
 * header, with-movement, without-movement, credit-only and EC 87/15 results, in that order. The
 * key is turned once into a Referencia, so dates, years and the state acronym are compared in the
 * same forms. The due-date sum flows on to the balance and annex-total rules.
 */
#include "validation/conjuntos_regras.h"

#include "storage/auxiliares.h"
#include "declaration/calculos.h"
#include "comum/identificadores.h"

#include <QRegularExpression>

namespace kemst {

namespace {

const QString SiglaQX = QStringLiteral("QX");
const QString S = QStringLiteral("S");
const QString N = QStringLiteral("N");

bool branco(const QString &t) { return t.trimmed().isEmpty(); }

// Numeric identifiers (CPF, CNPJ, DDD) are held as 0 when the column has no value.
QString numeroOuBranco(qint64 n) { return n == 0 ? QString() : QString::number(n); }

QString zeros(qint64 n, int largura) { return PreencherZeros(QString::number(n), QStringLiteral("E"), largura); }

class Achados {
public:
    // Complements are cut to 100 characters, and a code repeats when a rule fires on several rows.
    void operator()(int codigo, const QString &complemento = QString()) { m_lista.push_back({codigo, complemento.left(100)}); }
    TArrayOfCodErros lista() && { return std::move(m_lista); }

private:
    TArrayOfCodErros m_lista;
};

// Dates as stored: year characters 5-8 compared as text (an empty or short year part
// counts as less), month characters 3-4 as a number (not a number: never before).
bool antesDoMes(const QString &data, const QString &gano, int gmes)
{
    const QString ano = data.mid(4, 4);
    // Example with reference April 2016 (gano "2016", gmes 4): "15032016" gives true, while
    // "15042016" and "01012017" give false.
    if (ano < gano)
        return true;
    if (ano != gano)
        return false;
    bool ok = false;
    const int mes = data.mid(2, 2).toInt(&ok);
    return ok && mes < gmes;
}

// Invoice numbers: digits with optional sign, decimal point and exponent.
bool lerNumero(const QString &texto, double &valor)
{
    // Accepts "12", "-3.5", ".5" and "1e3". A comma or a letter fails and leaves valor untouched.
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString t = texto.trimmed();
    if (!re.match(t).hasMatch())
        return false;
    valor = t.toDouble();
    return true;
}

// The reference period of a declaration key, in the forms the rules compare with.
struct Referencia {
    explicit Referencia(const ChaveDeclaracao &c)
        : guf(QString::number(c.guf)), gano(zeros(c.gano, 4)), mes(c.gmes), ano(c.gano), periodo(c.gano * 100 + c.gmes),
          sigla(SiglaDaUF(guf))
    {
    }
    QString guf;
    QString gano;
    int mes;
    int ano;
    int periodo;
    QString sigla;   // of the favoured state
};

// Only an exact "S" or "N" after trimming passes; lowercase or longer answers fail.
bool simOuNao(const QString &f) { return f.trimmed() == S || f.trimmed() == N; }

// The thirteen amounts of a declaration that moves something are all zero.
bool nadaMovido(const Declaracao &d)
{
    // crAnterior, crSeguinte and recolher are left out, so a declaration that only carries credit
    // still counts as moving nothing.
    const Dinheiro treze[] = {d.produtos, d.ipi,      d.despesas,  d.baseProp, d.icmsProp, d.baseSubst, d.retido,
                              d.devolucao, d.ressarcim, d.autuacoes, d.devido, d.repasse,  d.repasseOut};
    for (const Dinheiro &v : treze)
        if (!v.zero())
            return false;
    return true;
}

Dinheiro soma(const QVector<LinhaAnexo12> &linhas)
{
    Dinheiro s;
    for (const auto &l : linhas)
        s += l.valor;
    return s;
}

// Due dates; returns the sum of the amounts of the rows with a date.
Dinheiro regrasVencimentos(Achados &achar, const QVector<Vencimento> &vencimentos, const Referencia &r)
{
    Dinheiro somaVencimentos;
    QString anterior;
    for (const Vencimento &v : vencimentos) {
        // A row without a date is skipped entirely: it gets no checks, and its amount stays out of
        // the sum.
        if (branco(v.dataVencimento))
            continue;
        QString data = v.dataVencimento;
        // ValidaData receives this copy, and the row's later checks use the copy.
        if (!ValidaData(data))
            achar(321);
        if (antesDoMes(data, r.gano, r.mes))
            achar(322);
        // Only consecutive rows are compared, so a date repeated after a different one is not
        // reported.
        if (data == anterior)
            achar(323);
        anterior = data;
        if (!(v.valor > Dinheiro()) && !(v.valorAmpara > Dinheiro()))
            achar(324);
        somaVencimentos += v.valor;
    }
    return somaVencimentos;
}

// Totals and signs, credits, balance by period, and the amount to pay.
void regrasSaldos(Achados &achar, const Declaracao &d, const Dinheiro &somaVencimentos, int periodo)
{
    if (d.recolher != somaVencimentos)
        achar(325);
    const std::pair<Dinheiro, int> sinais[] = {{d.produtos, 326},  {d.ipi, 327},       {d.despesas, 328},
                                               {d.baseProp, 329},  {d.icmsProp, 330},  {d.baseSubst, 331},
                                               {d.retido, 332},    {d.devolucao, 333}, {d.ressarcim, 334},
                                               {d.crAnterior, 335}, {d.autuacoes, 337}, {d.devido, 338}};
    for (const auto &[valor, codigo] : sinais)
        if (valor.negativo())
            achar(codigo);
    // credits
    const Dinheiro creditos = d.devolucao + d.ressarcim + d.crAnterior + d.autuacoes;
    // Example: retido 100 and credits 30 require devido 70 (339) and, before 201609, crSeguinte
    // zero (340). Retido 30 and credits 100 require devido zero (341) and crSeguinte 70 (342).
    if (d.retido <= creditos) {
        if (!d.devido.zero())
            achar(341);
        if (periodo < 201609 && d.crSeguinte != creditos - d.retido)
            achar(342);
    } else {
        if (d.devido != d.retido - creditos)
            achar(339);
        if (periodo < 201609 && !d.crSeguinte.zero())
            achar(340);
    }
    if (d.repasse.negativo())
        achar(341);
    if (d.crSeguinte.negativo())
        achar(342);
    // balance by period
    if (periodo >= 201609) {
        // From 201609 the balance includes the transfers. Example: retido 100, repasse 20,
        // repasseOut 0 and credits 150 give r 120, so crSeguinte must be 30 (365) and recolher
        // zero (366).
        const Dinheiro r = d.retido + d.repasse + d.repasseOut;
        if (r >= creditos) {
            if (!d.crSeguinte.zero())
                achar(367);
            if (d.recolher != r - creditos)
                achar(368);
        } else {
            if (d.crSeguinte != creditos - r)
                achar(365);
            if (!d.recolher.zero())
                achar(366);
        }
    } else if (d.retido < creditos) {
        if (d.crSeguinte != creditos - d.retido)
            achar(345);
        if (!d.devido.zero())
            achar(346);
    } else {
        // This branch is also reached when retido equals the credits, which then requires both
        // crSeguinte and devido to be zero.
        if (!d.crSeguinte.zero())
            achar(347);
        if (d.devido != d.retido - creditos)
            achar(348);
    }
    // amount to pay
    if (d.recolher.negativo())
        achar(349);
    // Before 201609, recolher must equal devido plus both transfers.
    if (periodo < 201609 && d.recolher != d.devido + d.repasse + d.repasseOut)
        achar(350);
    if (d.repasseOut.negativo())
        achar(351);
}

// Annex and EC 87/15 totals.
void regrasTotaisAnexos(Achados &achar, const GuiaAValidar &g, const Dinheiro &somaVencimentos)
{
    const Declaracao &d = g.declaracao;
    if (d.devolucao != soma(g.anexo1))
        achar(358);
    if (d.ressarcim != soma(g.anexo2))
        achar(359);
    // The total is never negative: below zero the editor stores 0.
    Dinheiro totalEc = d.icmsDevidoEc - d.pgtoAntEc - d.devolucoesEc;
    if (totalEc.negativo())
        totalEc = Dinheiro();
    // Example: 100 due, 80 paid before and 50 returned give -30, held as 0, so totIcmsDevEc must
    // be 0.
    if (d.totIcmsDevEc != totalEc)
        achar(360);
    // This is the same comparison as code 325 in regrasSaldos, reported again under 361.
    if (d.recolher != somaVencimentos)
        achar(361);
    // All five amounts zero with "S" gives 362, and any non-zero amount with "N" gives 363; other
    // answers give neither code.
    const bool ecZero = d.pgtoAntEc.zero() && d.icmsDevidoEc.zero() && d.devolucoesEc.zero() && d.totIcmsDevEc.zero()
                        && d.totIcmsAmpara.zero();
    const QString ec87 = d.ec87.trimmed();
    if (ecZero && ec87 == S)
        achar(362);
    if (!ecZero && ec87 == N)
        achar(363);
}

struct Codigos12 {
    // The codes are given in field order, so each annex passes its own set: annex 1 uses the 400s
    // and annex 2 the 500s.
    int numero, naoNumero, inscricaoBranca, inscricao, dataBranca, data, posterior, anterior, valor;
};

void regrasAnexo12(Achados &achar, const QVector<LinhaAnexo12> &linhas, const Codigos12 &c, const Referencia &r)
{
    for (const LinhaAnexo12 &l : linhas) {
        double numero = 0;
        const bool ehNumero = lerNumero(l.numero, numero);
        // Blank and non-positive numbers share one code, and text that is not a number has its
        // own: "abc" gives only naoNumero, "-1" only numero.
        if (branco(l.numero) || (ehNumero && numero <= 0))
            achar(c.numero);
        if (!branco(l.numero) && !ehNumero)
            achar(c.naoNumero);
        if (branco(l.cgcte))
            achar(c.inscricaoBranca);
        // An inscription that is invalid for the state is reported with its text; for QX, a valid
        // one still needs 10 characters.
        if (!ValidaInscricaoEstadual(l.cgcte, r.sigla))
            achar(c.inscricao, l.cgcte);
        else if (r.sigla == SiglaQX && l.cgcte.trimmed().size() < 10)
            achar(c.inscricao, l.cgcte);
        if (branco(l.dataEmissao))
            achar(c.dataBranca);
        QString data = l.dataEmissao;
        if (!ValidaData(data))
            achar(c.data);
        const QString anoData = data.mid(4, 4);
        // A month that is not a number reads as 0, so only the year decides the comparison then.
        const int mesData = data.mid(2, 2).toInt();
        if (anoData > r.gano || (anoData == r.gano && mesData > r.mes))
            achar(c.posterior);
        // Example with reference year 2020: a 2014 issue date fails and a 2015 one passes.
        if (anoData.toInt() < r.ano - 5)
            achar(c.anterior);
        if (l.valor <= Dinheiro())
            achar(c.valor);
    }
}

void regrasAnexo3(Achados &achar, const QVector<LinhaAnexo3> &linhas, const QString &sigla)
{
    for (const LinhaAnexo3 &l : linhas) {
        if (branco(l.destCgcte))
            achar(600);
        if (!ValidaInscricaoEstadual(l.destCgcte, sigla) || (sigla == SiglaQX && l.destCgcte.trimmed().size() < 10))
            achar(601, l.destCgcte);
        if (l.valBaseCalculo.negativo())
            achar(602);
        if (l.valorIcms.negativo())
            achar(603);
    }
}

} // namespace

TArrayOfCodErros regrasContribuinte(const std::optional<Contribuinte> &c)
{
    Achados achar;
    // Without a registration, every rule runs on empty values.
    const QString cgcte = c ? c->cgcte : QString();
    const QString uffav = c ? QString::number(c->uffav) : QString();
    const QString cnpj = c ? numeroOuBranco(c->cnpj) : QString();

    if (branco(cgcte))
        achar(100);
    const QString sigla = SiglaDaUF(uffav);
    // For QX, an inscription of at least 10 characters that starts with "900" passes without the
    // state check; shorter ones always fail.
    if (sigla != SiglaQX) {
        if (!ValidaInscricaoEstadual(cgcte, sigla))
            achar(101);
    } else {
        const QString t = cgcte.trimmed();
        if (t.size() < 10)
            achar(101);
        else if (!t.startsWith(QStringLiteral("900")) && !ValidaInscricaoEstadual(cgcte, SiglaQX))
            achar(101);
    }
    if (!UFValida(uffav))
        achar(104);
    if (branco(cnpj))
        achar(105);
    else if (!ValidaCNPJ(PreencherZeros(cnpj, QStringLiteral("E"), 14)))
        achar(106);
    return std::move(achar).lista();
}

TArrayOfCodErros regrasDeclarante(const std::optional<Declarante> &d)
{
    Achados achar;
    const Declarante vazio;
    // A missing declarant is checked as a default Declarante.
    const Declarante &r = d ? *d : vazio;
    const QString cpfLido = numeroOuBranco(r.cpf);

    if (branco(r.nome))
        achar(200);
    if (branco(cpfLido))
        achar(201);
    // The CPF is padded to 11 digits before it is validated.
    if (!ValidaCPF(PreencherZeros(cpfLido, QStringLiteral("E"), 11)))
        achar(202);
    if (branco(r.cargo))
        achar(203);
    if (branco(numeroOuBranco(r.dddFone)))
        achar(204);
    if (!r.nroFone)
        achar(205);
    if (branco(r.email))
        achar(206);
    return std::move(achar).lista();
}

TArrayOfCodErros regrasCabecalho(const GuiaAValidar &g)
{
    Achados achar;
    const ChaveDeclaracao &chave = g.chave;
    const Declaracao &d = g.declaracao;
    const Referencia r(chave);
    if (r.mes < 1 || r.mes > 12)
        achar(301);
    if (r.ano > 2050)
        achar(302);
    if (r.ano < 2014)
        achar(303);
    if (!UFValida(r.guf))
        achar(305);
    // For QX the rule depends on the year. Every year needs 10 characters; from 2016 a "900"
    // prefix is also needed, and 2015 uses the state check. Before 2015, only the length counts.
    if (r.sigla != SiglaQX) {
        if (!ValidaInscricaoEstadual(chave.gcgcte, r.sigla))
            achar(307);
    } else {
        if (chave.gcgcte.trimmed().size() < 10)
            achar(307);
        if (r.ano > 2015 && !chave.gcgcte.trimmed().startsWith(QStringLiteral("900")))
            achar(307);
        if (r.ano == 2015 && !ValidaInscricaoEstadual(chave.gcgcte, SiglaQX))
            achar(307);
    }
    if (branco(numeroOuBranco(d.cpfDeclarante)))
        achar(309);
    if (!ValidaCPF(zeros(d.cpfDeclarante, 11)))
        achar(310);
    if (!g.declaranteCadastrado)
        achar(311);
    if (branco(d.local))
        achar(312);
    if (branco(d.data))
        achar(313);
    // The date checks run only on a filled date, the blank case being 313.
    if (!branco(d.data)) {
        QString data = d.data;
        if (!ValidaData(data))
            achar(314);
        if (antesDoMes(data, r.gano, r.mes))
            achar(315);
    }
    if (!simOuNao(d.retificacao))
        achar(316);
    if (!simOuNao(d.semMovimento))
        achar(317);
    if (!simOuNao(d.distribuidor))
        achar(318);
    if (!simOuNao(d.transferencia))
        achar(319);
    if (d.observacao.size() > 190)
        achar(320);
    return std::move(achar).lista();
}

TArrayOfCodErros regrasComMovimento(const GuiaAValidar &g)
{
    const Declaracao &d = g.declaracao;
    // This set runs only for "N", and regrasSemMovimento only for "S"; any other value gets
    // neither set, only the header's 317.
    if (d.semMovimento.trimmed() != N)
        return {};
    Achados achar;
    const Referencia r(g.chave);
    // The due-date sum is computed first because the balance and annex-total rules compare
    // recolher with it.
    const Dinheiro somaVencimentos = regrasVencimentos(achar, g.vencimentos, r);
    regrasSaldos(achar, d, somaVencimentos, r.periodo);
    if (nadaMovido(d))
        achar(356);
    if (d.transferencia.trimmed() == S && g.anexo3.isEmpty())
        achar(357);
    regrasTotaisAnexos(achar, g, somaVencimentos);
    regrasAnexo12(achar, g.anexo1, {400, 401, 403, 404, 405, 406, 407, 408, 409}, r);
    regrasAnexo12(achar, g.anexo2, {500, 501, 503, 504, 505, 506, 507, 508, 509}, r);
    regrasAnexo3(achar, g.anexo3, r.sigla);
    return std::move(achar).lista();
}

TArrayOfCodErros regrasSemMovimento(const GuiaAValidar &g)
{
    const Declaracao &d = g.declaracao;
    if (d.semMovimento.trimmed() != S)
        return {};
    Achados achar;
    if (!g.vencimentos.isEmpty() || !nadaMovido(d))
        achar(352);
    if (!g.anexo1.isEmpty())
        achar(353);
    if (!g.anexo2.isEmpty())
        achar(354);
    return std::move(achar).lista();
}

TArrayOfCodErros regrasSoCredito(const GuiaAValidar &g)
{
    const Declaracao &d = g.declaracao;
    Achados achar;
    // Applies whatever the movement flag says. When nothing moved and nothing is to be paid, the
    // credit carried must equal the credit brought; carrying credit from none also gives 364.
    if (nadaMovido(d) && d.recolher.zero()) {
        if (d.crAnterior.zero() && !d.crSeguinte.zero())
            achar(364);
        if (d.crSeguinte != d.crAnterior)
            achar(369);
    }
    return std::move(achar).lista();
}

TArrayOfCodErros regrasAnexoEC87(const GuiaAValidar &g)
{
    const ChaveDeclaracao &chave = g.chave;
    const Referencia r(chave);
    // EC 87/15 lines are checked only from period 201601 on.
    if (r.periodo < 201601)
        return {};
    Achados achar;
    Dinheiro somaIcms;
    for (const auto &l : g.anexoEC87)
        somaIcms += l.valIcmsPartilha;
    if (g.declaracao.totIcmsDevEc != somaIcms)
        achar(710);
    // For state code 20, each filled due date in the annex must equal this date.
    const QString nono = NonoDiaMesSeguinte(chave);
    const QString inicioEc = QStringLiteral("2016");
    for (const LinhaAnexoEC87 &l : g.anexoEC87) {
        QString dataIcms = l.dtVencIcms;
        if (!ValidaData(dataIcms))
            achar(700, l.dtVencIcms);
        if (antesDoMes(l.dtVencIcms, r.gano, r.mes))
            achar(701, l.dtVencIcms);
        // Years are compared as text, so "2015" comes before "2016", and so does a short or empty
        // year part.
        if (l.dtVencIcms.mid(4, 4) < inicioEc)
            achar(702, l.dtVencIcms);
        if (l.valIcmsPartilha.negativo())
            achar(703);
        const bool fcpBranco = branco(l.dtVencAmpara);
        QString dataFcp = l.dtVencAmpara;
        if (!fcpBranco && !ValidaData(dataFcp))
            achar(705, l.dtVencAmpara);
        // An FCP amount with a blank date reuses code 705, with the empty date as the complement.
        if (fcpBranco && l.valIcmsAmpara > Dinheiro())
            achar(705, l.dtVencAmpara);
        if (!fcpBranco && antesDoMes(l.dtVencAmpara, r.gano, r.mes))
            achar(706, l.dtVencAmpara);
        if (!fcpBranco && l.dtVencAmpara.mid(4, 4) < inicioEc)
            achar(707, l.dtVencAmpara);
        if (!fcpBranco && l.valIcmsAmpara.negativo())
            achar(708);
        if (chave.guf == 20 && !branco(l.dtVencIcms) && l.dtVencIcms != nono)
            achar(704);
        if (chave.guf == 20 && !fcpBranco && l.dtVencAmpara != nono)
            achar(709);
    }
    return std::move(achar).lista();
}

TArrayOfCodErros regrasGuia(const GuiaAValidar &g)
{
    // Header codes come first, then the other sets in this order; codes are neither merged nor
    // deduplicated.
    TArrayOfCodErros achados = regrasCabecalho(g);
    achados += regrasComMovimento(g);
    achados += regrasSemMovimento(g);
    achados += regrasSoCredito(g);
    achados += regrasAnexoEC87(g);
    return achados;
}

} // namespace kemst
