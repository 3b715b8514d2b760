#include "declaration/vencimentos.h"

#include "storage/auxiliares.h"
#include "declaration/datas.h"
#include "declaration/declaracao_atual.h"
#include "storage/dmkemst.h"
#include "storage/interacao.h"

#include <QDate>

namespace kemst {

namespace {

QDate lerData(const QString &digitada)
{
    const QString t = dataDigitadaParaTexto(digitada);
    if (t.size() != 8)
        return QDate();
    return QDate(t.mid(4, 4).toInt(), t.mid(2, 2).toInt(), t.mid(0, 2).toInt());
}

QString dataExibida(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

Falha<CampoVencimento> anteriorAoPeriodo(const DeclaracaoAtual &atual, const QDate &d, int k)
{
    const ChaveDeclaracao &c = atual.chave();
    return falhaAtencao(QStringLiteral("A data informada é anterior ao período da Guia.\rVerifique e tente novamente.\r\r"
                                       "Data informada: ")
                            + dataExibida(d) + u'\r' + QStringLiteral("Período da Guia: ")
                            + QString::number(c.gmes).rightJustified(2, u'0') + u'/' + QString::number(c.gano),
                        CampoVencimento{k, true});
}

bool antesDoPeriodo(const DeclaracaoAtual &atual, const QDate &d)
{
    const ChaveDeclaracao &c = atual.chave();
    return d.year() < c.gano || (d.year() == c.gano && d.month() < c.gmes);
}

} // namespace

CaixasVencimento CarregarVencimentos(TDMKEMST &dm, const ChaveDeclaracao &chave)
{
    CaixasVencimento caixas;
    int k = 0;
    for (const Vencimento &v : dm.vencSelectNaOrdemGravada(chave)) {
        if (k == MaximoVencimentos)
            break;
        caixas[k++] = {textoParaDataExibida(v.dataVencimento), v.valor, v.valorAmpara};
    }
    return caixas;
}

Dinheiro TotalIcmsVencimentos(const CaixasVencimento &caixas)
{
    Dinheiro t;
    for (const auto &c : caixas)
        t += c.icms;
    return t;
}

Dinheiro TotalFcpVencimentos(const CaixasVencimento &caixas)
{
    Dinheiro t;
    for (const auto &c : caixas)
        t += c.fcp;
    return t;
}

std::optional<Falha<CampoVencimento>> SairDaDataVencimento(const DeclaracaoAtual &atual, const CaixasVencimento &caixas, int k)
{
    const QDate d = lerData(caixas[k].data);
    if (!d.isValid())
        return std::nullopt;
    for (int j = 0; j < MaximoVencimentos; ++j)
        if (j != k && lerData(caixas[j].data) == d)
            return falhaAtencao(QStringLiteral("Já existe um vencimento com a data ") + caixas[k].data.trimmed() + u'\r'
                                    + QStringLiteral("Verifique e tente novamente."),
                                CampoVencimento{k, true});
    if (antesDoPeriodo(atual, d))
        return anteriorAoPeriodo(atual, d, k);
    return std::nullopt;
}

QVector<Falha<CampoVencimento>> SalvarVencimentos(DeclaracaoAtual &atual, Interacao &i, const CaixasVencimento &caixas)
{
    std::array<QDate, MaximoVencimentos> datas;
    for (int k = 0; k < MaximoVencimentos; ++k)
        datas[k] = lerData(caixas[k].data);

    for (int k = 0; k < MaximoVencimentos; ++k) {
        if (!datas[k].isValid())
            continue;
        for (int j = 0; j < MaximoVencimentos; ++j)
            if (j != k && datas[j] == datas[k])
                return {falhaAtencao(QStringLiteral("Já existe um vencimento com a data ") + dataExibida(datas[k]) + u'.' + u'\r'
                                         + QStringLiteral("Verifique e tente novamente. "),
                                     CampoVencimento{j, true})};
    }

    QVector<Falha<CampoVencimento>> anteriores;
    for (int k = 0; k < MaximoVencimentos; ++k)
        if (datas[k].isValid() && antesDoPeriodo(atual, datas[k]))
            anteriores << anteriorAoPeriodo(atual, datas[k], k);
    if (!anteriores.isEmpty())
        return anteriores;

    if (TotalIcmsVencimentos(caixas) != atual.dados.recolher
        && i.pergunta(QStringLiteral("Pergunta"),
                      QStringLiteral("A soma dos valores a pagar em cada parcela difere do total do ICMS-ST a recolher.\r"
                                     "Deseja corrigir as parcelas?")))
        return {falhaSoCursor(CampoVencimento{0, false})};

    TDMKEMST &dm = atual.dm();
    dm.vencDelete(atual.chave());
    bool algumaData = false;
    Dinheiro fcp;
    for (int k = 0; k < MaximoVencimentos; ++k) {
        if (!datas[k].isValid())
            continue;
        algumaData = true;
        fcp += caixas[k].fcp;
        dm.vencInsert({atual.chave(), DataParaTexto(datas[k]), caixas[k].icms, caixas[k].fcp});
    }
    if (algumaData)
        atual.recolherFcp = fcp;
    return {};
}

} // namespace kemst
