/*
 * Turns fixed-width own-system records into database rows. A Leitor binds one line to one layout
 * and reads each named field as raw text, integer, amount in cents, text, date or flag. lerA0
 * builds the declaration with its declarer, and the key it produces is passed to the other
 * readers, so that due dates and annex lines land under that declaration. A number field that does
 * not parse throws ErroCampo, which names the field's positions and the record type.
 */
#include "import/conversao_registros.h"

#include "storage/auxiliares.h"
#include "layouts/layout_kst03.h"
#include "import/verificacao_arquivo.h"

namespace kemst::importacao {

using namespace registro;

namespace {

// Keeps references to the line and the layout, so a Leitor must not outlive them; each reader
// below makes one on its own stack for a single line.
class Leitor {
public:
    Leitor(const QString &linha, const Layout &l) : linha_(linha), layout_(l) {}

    QStringView bruto(Alvo a) const { return lerCampo(linha_, *campoDe(layout_, a)); }
    qint64 inteiro(Alvo a) const
    {
        const QStringView t = bruto(a);
        if (auto v = lerInteiro(t))
            return *v;
        const Campo &c = *campoDe(layout_, a);
        // The last position is posicao + largura - 1, so a field at 10 with width 5 is reported as
        // "das posições 10 a 14".
        throw ErroCampo(QStringLiteral("O texto ") + entreAspas(t) + QStringLiteral(" das posições ") + QString::number(c.posicao)
                        + QStringLiteral(" a ") + QString::number(c.posicao + c.largura - 1) + QStringLiteral(" do registro ")
                        + QString::fromUtf16(layout_.tipo) + QStringLiteral(" não é um número."));
    }
    // Amounts are read as whole cents: a field that reads 1234 becomes 12.34.
    Dinheiro valor(Alvo a) const { return Dinheiro::deCentavos(inteiro(a)); }
    QString texto(Alvo a) const
    {
        const Campo &c = *campoDe(layout_, a);
        const QStringView t = lerCampo(linha_, c);
        // Fields marked ComoLido keep their surrounding spaces; every other text field is trimmed.
        return (c.opcoes & ComoLido) ? t.toString() : t.trimmed().toString();
    }
    QString data(Alvo a) const { return dataDoArquivo(bruto(a)); }
    QString flag(Alvo a) const { return flagDoArquivo(bruto(a)); }
    // A zero is read as absent, so an optional phone or fax number stored as 0 becomes an empty
    // value rather than 0.
    std::optional<qint64> naoZero(Alvo a) const
    {
        const qint64 v = inteiro(a);
        return v == 0 ? std::nullopt : std::optional<qint64>(v);
    }

private:
    const QString &linha_;
    const Layout &layout_;
};

} // namespace

GuiaImportada lerA0(const QString &linha)
{
    const Leitor r(linha, layoutA0());
    GuiaImportada g;
    g.sigla = r.bruto(Alvo::SiglaUF).toString();
    Declaracao &d = g.guia;
    d.chave = {CodigoDaUF(g.sigla), r.texto(Alvo::Gcgcte), int(r.inteiro(Alvo::Gmes)), int(r.inteiro(Alvo::Gano))};
    // Each imported declaration starts out marked inconsistent and as coming from an own system.
    d.inconsistente = QStringLiteral("S");
    d.sistemaProprio = QStringLiteral("S");
    d.semMovimento = r.flag(Alvo::SemMovimento);
    d.retificacao = r.flag(Alvo::Retificacao);
    d.produtos = r.valor(Alvo::Produtos);
    d.ipi = r.valor(Alvo::Ipi);
    d.despesas = r.valor(Alvo::Despesas);
    d.baseProp = r.valor(Alvo::BaseProp);
    d.icmsProp = r.valor(Alvo::IcmsProp);
    d.baseSubst = r.valor(Alvo::BaseSubst);
    d.retido = r.valor(Alvo::Retido);
    d.devolucao = r.valor(Alvo::Devolucao);
    d.ressarcim = r.valor(Alvo::Ressarcim);
    d.crAnterior = r.valor(Alvo::CrAnterior);
    d.autuacoes = r.valor(Alvo::Autuacoes);
    d.devido = r.valor(Alvo::Devido);
    d.repasse = r.valor(Alvo::Repasse);
    d.crSeguinte = r.valor(Alvo::CrSeguinte);
    d.recolher = r.valor(Alvo::Recolher);
    d.cnpjContribuinte = r.inteiro(Alvo::Cnpj);
    d.cpfDeclarante = r.inteiro(Alvo::Cpf);
    d.local = r.texto(Alvo::Local);
    d.data = r.data(Alvo::Data);
    d.observacao = r.texto(Alvo::Observacao);
    d.distribuidor = r.flag(Alvo::Distribuidor);
    d.transferencia = r.flag(Alvo::Transferencia);
    d.repasseOut = r.valor(Alvo::RepasseOut);

    // The EC 87/15 block is read only from a line of the full A0 length whose flag position
    // (1-based, hence the - 1) is not blank. Any other line gets ec87 "N", and its EC amounts stay
    // at their defaults.
    const bool longo = linha.size() == TamanhoA0;
    if (longo && linha[PosicaoFlagEc87 - 1] != u' ') {
        d.ec87 = r.flag(Alvo::Ec87);
        d.icmsDevidoEc = r.valor(Alvo::IcmsDevidoEc);
        d.devolucoesEc = r.valor(Alvo::DevolucoesEc);
        d.pgtoAntEc = r.valor(Alvo::PgtoAntEc);
        d.totIcmsDevEc = r.valor(Alvo::TotIcmsDevEc);
        d.totIcmsAmpara = r.valor(Alvo::TotIcmsAmpara);
    } else {
        d.ec87 = QStringLiteral("N");
    }

    Declarante &p = g.declarante;
    // The declarer's CPF is the same value that was read into the declaration's cpfDeclarante.
    p.cpf = d.cpfDeclarante;
    p.nome = r.texto(Alvo::NomeDeclarante);
    p.cargo = r.texto(Alvo::CargoDeclarante);
    // The area code column admits no empty value: a zero area code is kept as 0, which
    // the declarer register and the file both show as "no area code".
    p.dddFone = r.inteiro(Alvo::DddFone);
    p.nroFone = r.naoZero(Alvo::NroFone);
    p.dddFax = r.naoZero(Alvo::DddFax);
    p.nroFax = r.naoZero(Alvo::NroFax);
    p.email = r.texto(Alvo::Email);

    return g;
}

QVector<Vencimento> lerVencimentos(const QString &linha, const ChaveDeclaracao &chave)
{
    const Leitor r(linha, layoutA0());
    const bool longo = linha.size() == TamanhoA0;
    QVector<Vencimento> lidos;
    // There are six due-date slots, and mais(..., k) steps to slot k's field. A slot whose date
    // reads empty is skipped, so a line with only slots 1 and 3 dated yields two entries in slot
    // order.
    for (int k = 0; k < 6; ++k) {
        const QString dataVenc = r.data(mais(Alvo::VencData1, k));
        if (dataVenc.isEmpty())
            continue;
        Vencimento v;
        v.chave = chave;
        v.dataVencimento = dataVenc;
        v.valor = r.valor(mais(Alvo::VencValor1, k));
        // Only the long record carries Ampara amounts; a shorter line leaves them at zero.
        v.valorAmpara = longo ? r.valor(mais(Alvo::VencAmpara1, k)) : Dinheiro();
        lidos.push_back(v);
    }
    return lidos;
}

LinhaAnexo12 lerAnexo12(const QString &linha, const ChaveDeclaracao &chave)
{
    const Leitor r(linha, layoutA1());
    LinhaAnexo12 a;
    a.chave = chave;
    // The number goes through an integer and back to text, so leading zeros are dropped: "000123"
    // is stored as "123".
    a.numero = QString::number(r.inteiro(Alvo::Numero));
    a.serie = r.texto(Alvo::Serie);
    a.cgcte = r.texto(Alvo::CgcteLinha);
    a.dataEmissao = r.data(Alvo::DataEmissao);
    a.valor = r.valor(Alvo::ValorLinha);
    return a;
}

LinhaAnexo3 lerAnexo3(const QString &linha, const ChaveDeclaracao &chave)
{
    const Leitor r(linha, layoutA3());
    return {chave, r.texto(Alvo::DestCgcte), r.valor(Alvo::ValBaseCalculo), r.valor(Alvo::ValorIcms)};
}

LinhaAnexoEC87 lerAnexoEC87(const QString &linha, const ChaveDeclaracao &chave)
{
    const Leitor r(linha, layoutA4());
    LinhaAnexoEC87 a;
    a.chave = chave;
    a.dtVencIcms = r.data(Alvo::DtVencIcms);
    a.valIcmsPartilha = r.valor(Alvo::ValIcmsPartilha);
    a.dtVencAmpara = r.data(Alvo::DtVencAmpara);
    a.valIcmsAmpara = r.valor(Alvo::ValIcmsAmpara);
    return a;
}

} // namespace kemst::importacao
