/*
 * Gathers a declaration with all its related rows and writes them as record lines, in either the
 * transmission or the export form. lerDadosGuia reads everything once, registrosDaGuia turns it
 * into the A0 line followed by the annex lines, and juntarLinhas makes the final text. The form
 * decides between the transmission and the plain annex layouts, whether registration numbers are
 * trimmed, and which due dates and EC 87 lines are left out.
 */
#include "transmission/texto_guia.h"

#include "storage/auxiliares.h"
#include "storage/dmkemst.h"
#include "layouts/layout_kst03.h"

#include <algorithm>

namespace kemst {

using namespace registro;

std::optional<DadosGuia> lerDadosGuia(TDMKEMST &dm, const ChaveDeclaracao &chave)
{
    // Without the declaration row nothing else is read; a missing taxpayer row leaves the CNPJ at
    // 0.
    auto d = dm.kemstSelect(chave);
    if (!d)
        return std::nullopt;
    DadosGuia g;
    g.guia = *d;
    g.cnpjContribuinte = dm.cnpj(chave.guf, chave.gcgcte).value_or(0);
    g.declarante = dm.declSelect(d->cpfDeclarante);
    g.vencimentos = dm.vencSelect(chave);
    g.anexo1 = dm.anxSelect(1, chave);
    g.anexo2 = dm.anxSelect(2, chave);
    g.anexo3 = dm.anx3Select(chave);
    g.anexoEC87 = dm.anxEC87Select(chave);
    return g;
}

namespace {

QString opcional(const std::optional<qint64> &v) { return v ? QString::number(*v) : QString(); }

// The observations typed in the editor may hold line breaks of any kind (CR LF, LF or CR):
// each becomes one blank, so the record stays on one line.
QString observacaoEmUmaLinha(const QString &observacao)
{
    QString t = observacao.trimmed();
    // CR LF is replaced first so the pair becomes one blank: "a\r\nb" gives "a b", not "a  b".
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    t.replace(u'\n', u' ');
    t.replace(u'\r', u' ');
    return t;
}

Valores valoresA0(const DadosGuia &g, FormaTexto forma)
{
    const Declaracao &d = g.guia;
    Valores v;
    auto pos = [&](Alvo a) -> ValorCampo & { return em(v, a); };
    pos(Alvo::Gmes) = qint64(d.chave.gmes);
    pos(Alvo::Gano) = qint64(d.chave.gano);
    pos(Alvo::Gcgcte) = d.chave.gcgcte;
    pos(Alvo::SemMovimento) = d.semMovimento;
    pos(Alvo::Retificacao) = d.retificacao;

    // Due-date slots in the order of the stored DDMMYYYY texts (day first).
    QVector<Vencimento> venc = g.vencimentos;
    // The sort compares the texts, so the day decides first: "05022016" comes before "10012016";
    // stable_sort keeps rows of the same date in their read order.
    std::stable_sort(venc.begin(), venc.end(),
                     [](const Vencimento &a, const Vencimento &b) { return a.dataVencimento < b.dataVencimento; });
    // Six slots are always written; due dates past the sixth are left out and unused slots stay
    // empty.
    for (int k = 0; k < 6; ++k) {
        QString data;
        Dinheiro valor, ampara;
        if (k < venc.size()) {
            const Vencimento &x = venc[k];
            // A due date whose amount and Ampara amount are both zero or less keeps its slot empty
            // in the transmission text but is still written in the export.
            const bool vazio = x.valor <= Dinheiro() && x.valorAmpara <= Dinheiro();
            if (forma == FormaTexto::Exportacao || !vazio) {
                data = x.dataVencimento;
                valor = x.valor;
                ampara = x.valorAmpara;
            }
        }
        pos(mais(Alvo::VencData1, k)) = data;
        pos(mais(Alvo::VencValor1, k)) = valor;
        pos(mais(Alvo::VencAmpara1, k)) = ampara;
    }

    pos(Alvo::SiglaUF) = SiglaDaUF(d.chave.guf);
    pos(Alvo::Produtos) = d.produtos;
    pos(Alvo::Ipi) = d.ipi;
    pos(Alvo::Despesas) = d.despesas;
    pos(Alvo::BaseProp) = d.baseProp;
    pos(Alvo::IcmsProp) = d.icmsProp;
    pos(Alvo::BaseSubst) = d.baseSubst;
    pos(Alvo::Retido) = d.retido;
    pos(Alvo::Devolucao) = d.devolucao;
    pos(Alvo::Ressarcim) = d.ressarcim;
    pos(Alvo::CrAnterior) = d.crAnterior;
    pos(Alvo::Autuacoes) = d.autuacoes;
    pos(Alvo::Devido) = d.devido;
    pos(Alvo::Repasse) = d.repasse;
    pos(Alvo::CrSeguinte) = d.crSeguinte;
    pos(Alvo::Recolher) = d.recolher;
    pos(Alvo::Cnpj) = g.cnpjContribuinte;
    pos(Alvo::Cpf) = d.cpfDeclarante;
    // The phone area code is empty only when there is no declarant row, while the other phone and
    // fax fields are empty whenever their own value is missing.
    const Declarante p = g.declarante.value_or(Declarante{});
    pos(Alvo::NomeDeclarante) = p.nome;
    pos(Alvo::CargoDeclarante) = p.cargo;
    pos(Alvo::DddFone) = g.declarante ? QString::number(p.dddFone) : QString();
    pos(Alvo::NroFone) = opcional(p.nroFone);
    pos(Alvo::DddFax) = opcional(p.dddFax);
    pos(Alvo::NroFax) = opcional(p.nroFax);
    pos(Alvo::Email) = p.email;
    pos(Alvo::Local) = d.local;
    pos(Alvo::Data) = d.data;
    pos(Alvo::Observacao) = observacaoEmUmaLinha(d.observacao);
    pos(Alvo::Distribuidor) = d.distribuidor;
    pos(Alvo::Transferencia) = d.transferencia;
    pos(Alvo::QtdAnexo1) = qint64(g.anexo1.size());
    pos(Alvo::QtdAnexo2) = qint64(g.anexo2.size());
    pos(Alvo::QtdAnexo3) = qint64(g.anexo3.size());
    pos(Alvo::RepasseOut) = d.repasseOut;
    pos(Alvo::Ec87) = d.ec87;
    pos(Alvo::IcmsDevidoEc) = d.icmsDevidoEc;
    pos(Alvo::DevolucoesEc) = d.devolucoesEc;
    pos(Alvo::PgtoAntEc) = d.pgtoAntEc;
    pos(Alvo::TotIcmsDevEc) = d.totIcmsDevEc;
    pos(Alvo::TotIcmsAmpara) = d.totIcmsAmpara;
    return v;
}

ModoTexto modo(FormaTexto f) { return f == FormaTexto::Transmissao ? ModoTexto::Transmissao : ModoTexto::Exportacao; }

QString registroAnexo12(const Layout &l, const LinhaAnexo12 &a, FormaTexto forma)
{
    Valores v;
    em(v, Alvo::Numero) = a.numero;
    em(v, Alvo::Serie) = a.serie;
    // The transmission text gets the registration without surrounding blanks; the export keeps it
    // as stored.
    em(v, Alvo::CgcteLinha) = forma == FormaTexto::Transmissao ? a.cgcte.trimmed() : a.cgcte;
    em(v, Alvo::DataEmissao) = a.dataEmissao;
    em(v, Alvo::ValorLinha) = a.valor;
    return escreverRegistro(l, v, modo(forma));
}

} // namespace

QStringList registrosDaGuia(const DadosGuia &g, FormaTexto forma)
{
    // envio selects the transmission layouts for A1 to A4; the A0 layout is the same in both forms
    // and only the writing mode differs.
    const bool envio = forma == FormaTexto::Transmissao;
    QStringList r;
    r << escreverRegistro(layoutA0(), valoresA0(g, forma), modo(forma));
    for (const LinhaAnexo12 &a : g.anexo1)
        r << registroAnexo12(envio ? layoutEnvioA1() : layoutA1(), a, forma);
    for (const LinhaAnexo12 &a : g.anexo2)
        r << registroAnexo12(envio ? layoutEnvioA2() : layoutA2(), a, forma);
    for (const LinhaAnexo3 &a : g.anexo3) {
        Valores v;
        em(v, Alvo::DestCgcte) = envio ? a.destCgcte.trimmed() : a.destCgcte;
        em(v, Alvo::ValBaseCalculo) = a.valBaseCalculo;
        em(v, Alvo::ValorIcms) = a.valorIcms;
        r << escreverRegistro(envio ? layoutEnvioA3() : layoutA3(), v, modo(forma));
    }
    // The EC 87/15 annex goes into the transmission text from 2016 on, and only its lines
    // with an amount; the export writes every line.
    if (envio && g.guia.chave.periodo() <= 201600)
        return r;
    for (const LinhaAnexoEC87 &a : g.anexoEC87) {
        // In the transmission text a line with neither amount above zero is skipped.
        if (envio && !(a.valIcmsPartilha > Dinheiro() || a.valIcmsAmpara > Dinheiro()))
            continue;
        Valores v;
        em(v, Alvo::DtVencIcms) = a.dtVencIcms;
        em(v, Alvo::ValIcmsPartilha) = a.valIcmsPartilha;
        em(v, Alvo::DtVencAmpara) = a.dtVencAmpara;
        em(v, Alvo::ValIcmsAmpara) = a.valIcmsAmpara;
        r << escreverRegistro(envio ? layoutEnvioA4() : layoutA4(), v, modo(forma));
    }
    return r;
}

QString juntarLinhas(const QStringList &linhas, bool linhaVaziaNoFim)
{
    QString t;
    for (const QString &l : linhas)
        t += l + QStringLiteral("\r\n");
    if (linhaVaziaNoFim)
        t += QStringLiteral("\r\n");
    return t;
}

} // namespace kemst
