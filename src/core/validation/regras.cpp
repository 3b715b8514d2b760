#include "regras.h"

#include "auxiliares.h"
#include "calculos.h"
#include "dmkemst.h"
#include "identificadores.h"
#include "interacao.h"

#include <QRegularExpression>

namespace kemst {

namespace {

const QString SiglaQX = QStringLiteral("QX");
const QString S = QStringLiteral("S");
const QString N = QStringLiteral("N");

bool branco(const QString &t) { return t.trimmed().isEmpty(); }

// Numeric identifiers (CPF, CNPJ, DDD) are held as 0 when the column has no value.
QString numeroOuBranco(qint64 n) { return n == 0 ? QString() : QString::number(n); }

class Achados {
public:
    void operator()(int codigo, const QString &complemento = QString()) { m_lista.push_back({codigo, complemento.left(100)}); }
    TArrayOfCodErros lista() && { return std::move(m_lista); }

private:
    TArrayOfCodErros m_lista;
};

QString zeros(qint64 n, int largura) { return PreencherZeros(QString::number(n), QStringLiteral("E"), largura); }

// Dates as stored: year characters 5-8 compared as text (an empty or short year part
// counts as less), month characters 3-4 as a number (not a number: never before).
bool antesDoMes(const QString &data, const QString &gano, int gmes)
{
    const QString ano = data.mid(4, 4);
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
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString t = texto.trimmed();
    if (!re.match(t).hasMatch())
        return false;
    valor = t.toDouble();
    return true;
}

struct Codigos12 {
    int numero, naoNumero, inscricaoBranca, inscricao, dataBranca, data, posterior, anterior, valor;
};

void regrasAnexo12(Achados &achar, const QVector<LinhaAnexo12> &linhas, const Codigos12 &c, const QString &sigla,
                   const QString &gano, int ano, int mes)
{
    for (const LinhaAnexo12 &l : linhas) {
        double numero = 0;
        const bool ehNumero = lerNumero(l.numero, numero);
        if (branco(l.numero) || (ehNumero && numero <= 0))
            achar(c.numero);
        if (!branco(l.numero) && !ehNumero)
            achar(c.naoNumero);
        if (branco(l.cgcte))
            achar(c.inscricaoBranca);
        if (!ValidaInscricaoEstadual(l.cgcte, sigla))
            achar(c.inscricao, l.cgcte);
        else if (sigla == SiglaQX && l.cgcte.trimmed().size() < 10)
            achar(c.inscricao, l.cgcte);
        if (branco(l.dataEmissao))
            achar(c.dataBranca);
        QString data = l.dataEmissao;
        if (!ValidaData(data))
            achar(c.data);
        const QString anoData = data.mid(4, 4);
        const int mesData = data.mid(2, 2).toInt();
        if (anoData > gano || (anoData == gano && mesData > mes))
            achar(c.posterior);
        if (anoData.toInt() < ano - 5)
            achar(c.anterior);
        if (l.valor <= Dinheiro())
            achar(c.valor);
    }
}

} // namespace

TArrayOfCodErros ConsisteContribuinte(TDMKEMST &dm, const QString &guf, const QString &gcgcte)
{
    Achados achar;
    bool okUf = false;
    const int uf = guf.trimmed().toInt(&okUf);
    const auto c = okUf ? dm.contSelect(uf, gcgcte) : std::nullopt;
    const QString cgcte = c ? c->cgcte : QString();
    const QString uffav = c ? QString::number(c->uffav) : QString();
    const QString cnpj = c ? numeroOuBranco(c->cnpj) : QString();

    if (branco(cgcte))
        achar(100);
    const QString sigla = SiglaDaUF(uffav);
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

TArrayOfCodErros ConsisteDeclarante(TDMKEMST &dm, const QString &cpf)
{
    Achados achar;
    bool ok = false;
    const qint64 numero = cpf.trimmed().toLongLong(&ok);
    const auto d = ok ? dm.declSelect(numero) : std::nullopt;
    const Declarante vazio;
    const Declarante &r = d ? *d : vazio;
    const QString cpfLido = numeroOuBranco(r.cpf);

    if (branco(r.nome))
        achar(200);
    if (branco(cpfLido))
        achar(201);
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

TArrayOfCodErros ConsisteGuia(TDMKEMST &dm, const ChaveDeclaracao &chave, Progresso *progresso)
{
    Achados achar;
    const auto lida = dm.kemstSelect(chave);
    if (!lida) {
        if (progresso)
            progresso->eventos();
        return {};
    }
    const Declaracao &d = *lida;
    const QString guf = QString::number(chave.guf);
    const QString gano = zeros(chave.gano, 4);
    const int mes = chave.gmes;
    const int ano = chave.gano;
    const int periodo = ano * 100 + mes;
    const QString sigla = SiglaDaUF(guf);

    // 1. header
    if (mes < 1 || mes > 12)
        achar(301);
    if (ano > 2050)
        achar(302);
    if (ano < 2014)
        achar(303);
    if (!UFValida(guf))
        achar(305);
    if (sigla != SiglaQX) {
        if (!ValidaInscricaoEstadual(chave.gcgcte, sigla))
            achar(307);
    } else {
        if (chave.gcgcte.trimmed().size() < 10)
            achar(307);
        if (ano > 2015 && !chave.gcgcte.trimmed().startsWith(QStringLiteral("900")))
            achar(307);
        if (ano == 2015 && !ValidaInscricaoEstadual(chave.gcgcte, SiglaQX))
            achar(307);
    }
    const QString cpf = numeroOuBranco(d.cpfDeclarante);
    if (branco(cpf))
        achar(309);
    if (!ValidaCPF(zeros(d.cpfDeclarante, 11)))
        achar(310);
    if (!dm.declExists(d.cpfDeclarante))
        achar(311);
    if (branco(d.local))
        achar(312);
    if (branco(d.data))
        achar(313);
    if (!branco(d.data)) {
        QString data = d.data;
        if (!ValidaData(data))
            achar(314);
        if (antesDoMes(data, gano, mes))
            achar(315);
    }
    const auto flag = [](const QString &f) { return f.trimmed() == u"S" || f.trimmed() == u"N"; };
    if (!flag(d.retificacao))
        achar(316);
    if (!flag(d.semMovimento))
        achar(317);
    if (!flag(d.distribuidor))
        achar(318);
    if (!flag(d.transferencia))
        achar(319);
    if (d.observacao.size() > 190)
        achar(320);

    const Dinheiro treze[] = {d.produtos, d.ipi,      d.despesas,  d.baseProp, d.icmsProp, d.baseSubst, d.retido,
                              d.devolucao, d.ressarcim, d.autuacoes, d.devido, d.repasse,  d.repasseOut};
    bool todosZero = true;
    for (const Dinheiro &v : treze)
        todosZero = todosZero && v.zero();

    const QString semMovimento = d.semMovimento.trimmed();
    if (semMovimento == N) {
        // 2a. due dates
        Dinheiro somaVencimentos;
        QString anterior;
        for (const Vencimento &v : dm.vencSelect(chave)) {
            if (branco(v.dataVencimento))
                continue;
            QString data = v.dataVencimento;
            if (!ValidaData(data))
                achar(321);
            if (antesDoMes(data, gano, mes))
                achar(322);
            if (data == anterior)
                achar(323);
            anterior = data;
            if (!(v.valor > Dinheiro()) && !(v.valorAmpara > Dinheiro()))
                achar(324);
            somaVencimentos += v.valor;
        }
        // 2b. totals and signs
        if (d.recolher != somaVencimentos)
            achar(325);
        const std::pair<Dinheiro, int> sinais[] = {{d.produtos, 326},  {d.ipi, 327},       {d.despesas, 328},
                                                   {d.baseProp, 329},  {d.icmsProp, 330},  {d.baseSubst, 331},
                                                   {d.retido, 332},    {d.devolucao, 333}, {d.ressarcim, 334},
                                                   {d.crAnterior, 335}, {d.autuacoes, 337}, {d.devido, 338}};
        for (const auto &[valor, codigo] : sinais)
            if (valor.negativo())
                achar(codigo);
        // 2c. credits
        const Dinheiro creditos = d.devolucao + d.ressarcim + d.crAnterior + d.autuacoes;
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
        // 2d. balance by period
        if (periodo >= 201609) {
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
            if (!d.crSeguinte.zero())
                achar(347);
            if (d.devido != d.retido - creditos)
                achar(348);
        }
        // 2e.
        if (d.recolher.negativo())
            achar(349);
        if (periodo < 201609 && d.recolher != d.devido + d.repasse + d.repasseOut)
            achar(350);
        if (d.repasseOut.negativo())
            achar(351);
        // 2f.
        if (todosZero)
            achar(356);
        // 2g.
        const QVector<LinhaAnexo3> anexo3 = dm.anx3Select(chave);
        if (d.transferencia.trimmed() == S && anexo3.isEmpty())
            achar(357);
        // 2h. annex and EC totals
        const QVector<LinhaAnexo12> anexo1 = dm.anxSelect(1, chave);
        const QVector<LinhaAnexo12> anexo2 = dm.anxSelect(2, chave);
        Dinheiro soma1, soma2;
        for (const auto &l : anexo1)
            soma1 += l.valor;
        for (const auto &l : anexo2)
            soma2 += l.valor;
        if (d.devolucao != soma1)
            achar(358);
        if (d.ressarcim != soma2)
            achar(359);
        // The total is never negative: below zero the editor stores 0.
        Dinheiro totalEc = d.icmsDevidoEc - d.pgtoAntEc - d.devolucoesEc;
        if (totalEc.negativo())
            totalEc = Dinheiro();
        if (d.totIcmsDevEc != totalEc)
            achar(360);
        if (d.recolher != somaVencimentos)
            achar(361);
        const bool ecZero = d.pgtoAntEc.zero() && d.icmsDevidoEc.zero() && d.devolucoesEc.zero() && d.totIcmsDevEc.zero()
                            && d.totIcmsAmpara.zero();
        const QString ec87 = d.ec87.trimmed();
        if (ecZero && ec87 == S)
            achar(362);
        if (!ecZero && ec87 == N)
            achar(363);
        // 2i, 2j. Annexes 1 and 2
        regrasAnexo12(achar, anexo1, {400, 401, 403, 404, 405, 406, 407, 408, 409}, sigla, gano, ano, mes);
        regrasAnexo12(achar, anexo2, {500, 501, 503, 504, 505, 506, 507, 508, 509}, sigla, gano, ano, mes);
        // 2k. Annex 3
        for (const LinhaAnexo3 &l : anexo3) {
            if (branco(l.destCgcte))
                achar(600);
            if (!ValidaInscricaoEstadual(l.destCgcte, sigla)
                || (sigla == SiglaQX && l.destCgcte.trimmed().size() < 10))
                achar(601, l.destCgcte);
            if (l.valBaseCalculo.negativo())
                achar(602);
            if (l.valorIcms.negativo())
                achar(603);
        }
    } else if (semMovimento == S) {
        // 3. without movement
        if (!dm.vencSelect(chave).isEmpty() || !todosZero)
            achar(352);
        if (TemAnexo1(dm, chave.guf, ano, chave.gcgcte, mes))
            achar(353);
        if (TemAnexo2(dm, chave.guf, ano, chave.gcgcte, mes))
            achar(354);
    }

    // 4. credit alone
    if (todosZero && d.recolher.zero()) {
        if (d.crAnterior.zero() && !d.crSeguinte.zero())
            achar(364);
        if (d.crSeguinte != d.crAnterior)
            achar(369);
    }

    // 5. EC 87/15 annex
    if (periodo >= 201601) {
        const QVector<LinhaAnexoEC87> linhas = dm.anxEC87Select(chave);
        Dinheiro somaIcms;
        for (const auto &l : linhas)
            somaIcms += l.valIcmsPartilha;
        if (d.totIcmsDevEc != somaIcms)
            achar(710);
        const QString nono = NonoDiaMesSeguinte(chave);
        const QString inicioEc = QStringLiteral("2016");
        for (const LinhaAnexoEC87 &l : linhas) {
            QString dataIcms = l.dtVencIcms;
            if (!ValidaData(dataIcms))
                achar(700, l.dtVencIcms);
            if (antesDoMes(l.dtVencIcms, gano, mes))
                achar(701, l.dtVencIcms);
            if (l.dtVencIcms.mid(4, 4) < inicioEc)
                achar(702, l.dtVencIcms);
            if (l.valIcmsPartilha.negativo())
                achar(703);
            const bool fcpBranco = branco(l.dtVencAmpara);
            QString dataFcp = l.dtVencAmpara;
            if (!fcpBranco && !ValidaData(dataFcp))
                achar(705, l.dtVencAmpara);
            if (fcpBranco && l.valIcmsAmpara > Dinheiro())
                achar(705, l.dtVencAmpara);
            if (!fcpBranco && antesDoMes(l.dtVencAmpara, gano, mes))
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
    }
    if (progresso)
        progresso->eventos();
    return std::move(achar).lista();
}

TArrayOfCodErros ConsisteGuia(TDMKEMST &dm, const QString &guf, const QString &gcgcte, const QString &gmes,
                              const QString &gano, Progresso *progresso)
{
    return ConsisteGuia(dm, ChaveDeclaracao{guf.trimmed().toInt(), gcgcte, gmes.trimmed().toInt(), gano.trimmed().toInt()},
                        progresso);
}

bool ValidaGuia(TDMKEMST &dm, const ChaveDeclaracao &chave, qint64 cpfDeclarante, Interacao *i, Progresso *progresso)
{
    const int uf = chave.guf, ano = chave.gano, mes = chave.gmes;
    ApagarErros(dm, uf, chave.gcgcte, ano, mes);
    GravarErros(dm, uf, chave.gcgcte, ano, mes, ConsisteContribuinte(dm, QString::number(uf), chave.gcgcte), i);
    GravarErros(dm, uf, chave.gcgcte, ano, mes, ConsisteDeclarante(dm, QString::number(cpfDeclarante)), i);
    GravarErros(dm, uf, chave.gcgcte, ano, mes, ConsisteGuia(dm, chave, progresso), i);
    const bool inconsistente = dm.errosConta(chave) > 0;
    dm.inconsistenteUpdate(chave, inconsistente ? S : N);
    return inconsistente;
}

bool LiberadaParaGeracao(TDMKEMST &dm, const ChaveDeclaracao &chave, Interacao *i)
{
    const TArrayOfCodErros achados = ConsisteGuia(dm, chave);
    if (achados.isEmpty())
        return true;
    GravarErros(dm, chave.guf, chave.gcgcte, chave.gano, chave.gmes, achados, i);
    dm.inconsistenteUpdate(chave, S);
    return false;
}

} // namespace kemst
