#include "declaration/nova_declaracao.h"

#include "storage/auxiliares.h"
#include "declaration/calculos.h"
#include "declaration/declaracao_atual.h"
#include "storage/dmkemst.h"
#include "storage/interacao.h"

#include <algorithm>

namespace kemst {

QStringList ufsComContribuinte(TDMKEMST &dm)
{
    QStringList r;
    for (int codigo : dm.contUFFAV())
        r << SiglaDaUF(codigo);
    return r;
}

QStringList inscricoesDaUF(TDMKEMST &dm, const QString &sigla)
{
    const int codigo = CodigoDaUF(sigla);
    QStringList r;
    for (const Contribuinte &c : dm.contGrid())
        if (c.uffav == codigo && !r.contains(c.cgcte))
            r << c.cgcte;
    std::sort(r.begin(), r.end());
    return r;
}

QStringList anosDoPeriodo(int anoAtual)
{
    QStringList r;
    if (anoAtual <= 2015)
        return {QString::number(anoAtual)};
    for (int a = 2015; a <= anoAtual; ++a)
        r << QString::number(a);
    return r;
}

std::optional<Falha<CampoNovaDeclaracao>> CriarDeclaracao(TDMKEMST &dm, Interacao &i, const EscolhaNovaDeclaracao &e,
                                                          DeclaracaoAtual &atual, NovaDeclaracaoCriada *criada,
                                                          const QDate &hoje)
{
    using C = CampoNovaDeclaracao;
    if (e.mes.trimmed().isEmpty())
        return falhaAtencao(QStringLiteral("O mês do Período de Referência deve ser válido."), C::Mes);
    if (e.ano.trimmed().isEmpty())
        return falhaAtencao(QStringLiteral("O ano do Período de Referência deve ser válido."), C::Ano);
    if (e.sigla.trimmed().isEmpty())
        return falhaAtencao(QStringLiteral("A Sigla da UF Favorecida deve ser preenchida."), C::UF);
    if (e.inscricao.trimmed().isEmpty())
        return falhaAtencao(QStringLiteral("A Inscrição Estadual na UF Favorecida deve ser preenchida."), C::Inscricao);
    bool okMes = false, okAno = false;
    const int mes = e.mes.trimmed().toInt(&okMes);
    const int ano = e.ano.trimmed().toInt(&okAno);
    if (!okMes || mes < 1 || mes > 12)
        return falhaAtencao(
            QStringLiteral("O mês do período de referência deve ficar entre 01 e 12. Verifique e tente novamente."), C::Mes);
    if (!okAno || ano * 100 + mes < PrimeiroPeriodo)
        return falhaAtencao(QStringLiteral("O período de referência deve ser a partir de ") + QStringLiteral("05") + u'/'
                                + QStringLiteral("2015") + u'.' + u'\r' + QStringLiteral("Verifique e tente novamente. "),
                            C::Mes);

    const ChaveDeclaracao chave{CodigoDaUF(e.sigla), e.inscricao, mes, ano};
    if (dm.kemstExists(chave))
        return falhaAtencao(QStringLiteral("KEM-ST já cadastrada no sistema. Verifique e tente novamente.     "), C::UF);

    const auto anterior = dm.kemstSelect(PeriodoAnterior(chave));

    if (chave.guf == CodigoUFQX) {
        QString pergunta;
        if (ano < 2016 && !e.inscricao.startsWith(QStringLiteral("096")))
            pergunta = QStringLiteral(
                "Todas as Inscrições Estaduais para o estado do QX para períodos anteriores a 01/2016 devem iniciar com 096. "
                "A utilização de uma Inscrição Estadual fora do padrão resultará na rejeição do arquivo transmitido. "
                "\r\rDeseja continuar mesmo assim?");
        else if (ano >= 2016 && !e.inscricao.startsWith(QStringLiteral("900")))
            pergunta = QStringLiteral(
                "Todas as Inscrições Estaduais para o estado do QX foram alteradas a partir do período de referência "
                "01/2016. A utilização da Inscrição Estadual antiga resultará na rejeição do arquivo transmitido.\r\r"
                "Deseja continuar mesmo assim?");
        if (!pergunta.isEmpty() && !i.perguntaNao(QStringLiteral("Confirmação"), pergunta))
            return falhaSoCursor(C::UF);
    }

    // The taxpayer becomes the current one; the declaration takes the first declarer.
    const auto contribuinte = dm.contSelect(chave.guf, chave.gcgcte);
    QVector<Declarante> declarantes = dm.declGrid();
    std::sort(declarantes.begin(), declarantes.end(),
              [](const Declarante &a, const Declarante &b) { return a.cpf < b.cpf; });

    Declaracao d;
    d.chave = chave;
    d.data = DataParaTexto(hoje);
    d.inconsistente = QStringLiteral("S");
    if (anterior)
        d.crAnterior = anterior->crSeguinte;
    d.cnpjContribuinte = contribuinte ? contribuinte->cnpj : 0;
    d.cpfDeclarante = declarantes.isEmpty() ? 0 : declarantes.first().cpf;
    dm.kemstInsert(d);
    dm.commit();

    atual.carregar(chave);
    if (anterior) {
        atual.dados.crAnterior = anterior->crSeguinte;
        atual.escolherDeclarante(anterior->cpfDeclarante);
        // the carried credit changes the totals of the row just written
        CalcularTotais(atual.dados, true);
    }
    atual.abrirParaEdicao();
    if (criada)
        *criada = {chave, anterior.has_value()};
    return std::nullopt;
}

} // namespace kemst
