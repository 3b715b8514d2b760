/*
 * Builds, checks and writes the lines of the EC 87/15 annex of the current declaration.
 * NovaLinhaAnexoEC87 presets a new line. SalvarLinhaAnexoEC87 turns the typed dates into DDMMYYYY
 * with dataEC87 and checks them with dataValida. It then applies the home state's
 * ninth-of-next-month question and single-line rule, inserts or updates through atual.dm(), and
 * re-sums the annex with somarAnexoEC87. ExcluirLinhaAnexoEC87 asks before deleting and re-sums
 * whatever the answer. Questions go through Interacao, so the caller supplies the dialogs.
 */
#include "declaration/anexo_ec87.h"

#include "declaration/calculos.h"
#include "declaration/datas.h"
#include "declaration/declaracao_atual.h"
#include "storage/dmkemst.h"
#include "comum/identificadores.h"
#include "storage/interacao.h"

#include <QStringList>

namespace kemst {

namespace {

// Day and month filled to two digits, the year as typed; "" for a blank box.
QString dataEC87(const QString &digitada)
{
    // A box holding only slashes and blanks counts as blank and gives "", which the save reports
    // as a missing ICMS date or takes as no FCP date.
    if (digitada.trimmed().remove(u'/').trimmed().isEmpty())
        return QString();
    // Without a slash the text is taken as already DDMMYYYY; only the blanks around it are
    // dropped.
    if (!digitada.contains(u'/'))
        return digitada.trimmed();
    const QStringList p = digitada.split(u'/');
    // Any split other than three parts is returned as typed, for dataValida to judge.
    if (p.size() != 3)
        return digitada.trimmed();
    // Day and month are padded but the year is not: "1/2/2016" gives "01022016", while "1/2/16"
    // gives "010216", which dataValida refuses for its length.
    return p[0].trimmed().rightJustified(2, u'0') + p[1].trimmed().rightJustified(2, u'0') + p[2].trimmed();
}

bool dataValida(const QString &texto)
{
    // ValidaData cuts by position and pads short parts, so only text of exactly eight characters
    // is passed on.
    if (texto.size() != 8)
        return false;
    QString t = texto;
    // ValidaData rewrites its argument, so comparing the result with the original also refuses
    // text that it accepted only after rewriting it.
    return ValidaData(t) && t == texto;
}

} // namespace

NovaLinhaEC87 NovaLinhaAnexoEC87(const DeclaracaoAtual &atual)
{
    NovaLinhaEC87 n;
    // Both amounts are present as Dinheiro(), the same value the save uses for an amount left
    // absent.
    n.linha.valorIcms = Dinheiro();
    n.linha.valorFcp = Dinheiro();
    // For the home state both dates are preset in the shown DD/MM/YYYY form, e.g. period 12/2015
    // gives "09/01/2016", and the cursor skips past them.
    if (atual.chave().guf == CodigoUFQX) {
        const QString nono = textoParaDataExibida(NonoDiaMesSeguinte(atual.chave()));
        n.linha.dataIcms = nono;
        n.linha.dataFcp = nono;
        n.cursor = CampoEC87::ValorIcms;
    } else {
        n.cursor = CampoEC87::DataIcms;
    }
    return n;
}

std::optional<Falha<CampoEC87>> SalvarLinhaAnexoEC87(DeclaracaoAtual &atual, Interacao &i, const EntradaEC87 &e,
                                                     DatasEditorEC87 *datasEditor)
{
    using C = CampoEC87;
    const ChaveDeclaracao &chave = atual.chave();
    const bool qx = chave.guf == CodigoUFQX;
    const QString dataIcms = dataEC87(e.dataIcms);
    const QString dataFcp = dataEC87(e.dataFcp);
    // An absent amount becomes Dinheiro(), so an empty FCP box does not force an FCP date in the
    // check below.
    const Dinheiro valorIcms = e.valorIcms.value_or(Dinheiro());
    const Dinheiro valorFcp = e.valorFcp.value_or(Dinheiro());

    if (dataIcms.isEmpty())
        return falhaAtencao(QStringLiteral("O campo Data Venc. ICMS Devido deve ser preenchidos. Verifique e tente novamente. "),
                            C::DataIcms);
    if (!dataValida(dataIcms))
        return falhaAtencao(QStringLiteral("A Data Venc. ICMS Devido não é uma data válida, verifique e tente novamente."),
                            C::DataIcms);
    // The FCP date is optional only while there is no positive FCP amount; a typed FCP date or a
    // positive FCP value must form a valid date.
    if ((!dataFcp.isEmpty() || valorFcp > Dinheiro()) && !dataValida(dataFcp))
        return falhaAtencao(QStringLiteral("A Data Vencimento FCP não é uma data válida, verifique e tente novamente."), C::DataFcp);

    TDMKEMST &dm = atual.dm();
    if (qx) {
        const QString nono = NonoDiaMesSeguinte(chave);
        const bool icmsDifere = dataIcms != nono;
        // A blank FCP date is not a difference, because for this state it is filled with the ninth
        // further down.
        const bool fcpDifere = !dataFcp.isEmpty() && dataFcp != nono;
        // If the user does not confirm, the save ends with only the cursor moved: to the ICMS date
        // when that one differs, otherwise to the FCP date.
        if ((icmsDifere || fcpDifere)
            && !i.perguntaNao(QStringLiteral("Confirmação"),
                           QStringLiteral("Para o estado do QX as datas de Vencimento devem ser no dia ") + QStringLiteral("09")
                               + QStringLiteral(" do mês subsequente ao Período de Referência da KEM-ST.") + QStringLiteral("\r\r")
                               + QStringLiteral("Deseja continuar mesmo assim?")))
            return falhaSoCursor(icmsDifere ? C::DataIcms : C::DataFcp);
        // Only a new line (no id) is refused when the annex already has a line; editing the
        // existing line passes.
        if (!e.id && !dm.anxEC87Select(chave).isEmpty())
            return falhaAtencao(
                QStringLiteral("Para o estado do QX deve existir apenas um registro no Anexo EC 87/15.\rVerifique e tente novamente."),
                C::DataIcms);
    }

    LinhaAnexoEC87 l;
    l.id = e.id;
    l.chave = chave;
    l.dtVencIcms = dataIcms;
    l.valIcmsPartilha = valorIcms;
    l.dtVencAmpara = dataFcp;
    l.valIcmsAmpara = valorFcp;
    // For the home state a blank FCP date is stored as the ninth, so its stored line always
    // carries both dates.
    if (qx && l.dtVencAmpara.isEmpty())
        l.dtVencAmpara = NonoDiaMesSeguinte(chave);
    if (l.id)
        dm.anxEC87Update(l);
    else
        dm.anxEC87Insert(l);

    // The re-sum runs after the write, so the declaration's totals include this line.
    atual.somarAnexoEC87();
    if (datasEditor) {
        // The boxes are filled from the annex's first stored line, not from the typed one; if the
        // annex has no line, both stay empty after the reset.
        const auto linhas = dm.anxEC87Select(chave);
        *datasEditor = {};
        if (!linhas.isEmpty()) {
            datasEditor->icms = textoParaDataExibida(linhas.first().dtVencIcms);
            datasEditor->fcp = textoParaDataExibida(linhas.first().dtVencAmpara);
        }
    }
    return std::nullopt;
}

bool ExcluirLinhaAnexoEC87(DeclaracaoAtual &atual, Interacao &i, const std::optional<qint64> &id)
{
    TDMKEMST &dm = atual.dm();
    // With an empty annex, false is returned without asking and without re-summing.
    if (dm.anxEC87Select(atual.chave()).isEmpty())
        return false;
    bool excluiu = false;
    // Deletes only on confirmation and with an id; a confirmed line still being typed deletes
    // nothing and returns false.
    if (i.perguntaNao(QStringLiteral("Confirmação"), QStringLiteral("Confirma a exclusão do registro?     ")) && id) {
        dm.anxEC87DeleteLinha(*id);
        excluiu = true;
    }
    atual.somarAnexoEC87();
    return excluiu;
}

} // namespace kemst
