/*
 * Checks and writes the lines of Annexes 1, 2 and 3 of the current declaration. SalvarLinhaAnexo12
 * runs its checks in a fixed order: required fields, series characters, state registration through
 * the external checker, date, period window, positive value, then the same-registration question.
 * It then inserts or updates through atual.dm() and sums the annex into the declaration.
 * SalvarLinhaAnexo3 takes the same path without questions or sums. A returned Falha names the
 * field to focus; std::nullopt means the line was written.
 */
#include "declaration/anexos.h"

#include "storage/auxiliares.h"
#include "declaration/calculos.h"
#include "declaration/datas.h"
#include "declaration/declaracao_atual.h"
#include "storage/dmkemst.h"
#include "comum/falha_entrada.h"
#include "comum/identificadores.h"
#include "storage/interacao.h"

namespace kemst {

namespace {

const QString TituloAtencao = QStringLiteral("Atenção");

// Registrations are compared as integers, so "012345" and "12345" match; text that is not a whole
// number never matches, not even itself.
bool mesmaInscricaoNumerica(const QString &a, const QString &b)
{
    bool okA = false, okB = false;
    const qint64 na = a.trimmed().toLongLong(&okA);
    const qint64 nb = b.trimmed().toLongLong(&okB);
    return okA && okB && na == nb;
}

// The registration refused for the favoured state; a checker that cannot be loaded ends
// the save with its own message.
template <typename C>
std::optional<Falha<C>> inscricaoRecusada(const QString &inscricao, int guf, C campo, const QString &mensagem)
{
    try {
        // The registration is judged for the declaration's state (guf), passed to the checker as
        // its abbreviation.
        if (ValidaInscricaoEstadual(inscricao, SiglaDaUF(guf)))
            return std::nullopt;
    } catch (const ErroCargaInscricao &erro) {
        // A checker that cannot be loaded does not give an Attention: its own message is shown
        // with the error icon, focused on the registration box.
        return Falha<C>{erro.mensagem(), QStringLiteral("Erro"), Icone::Erro, campo};
    }
    return falhaAtencao(mensagem, campo);
}

bool confirmarExclusao(Interacao &i)
{
    return i.perguntaNao(QStringLiteral("Confirmação"), QStringLiteral("Confirma a exclusão do registro?     "));
}

} // namespace

QString normalizarNumeroNota(const QString &digitado) { return PreencherZeros(digitado.trimmed(), QStringLiteral("E"), 9); }

std::optional<Falha<CampoAnexo12>> SalvarLinhaAnexo12(DeclaracaoAtual &atual, Interacao &i, int anexo,
                                                      const EntradaAnexo12 &e, const std::optional<ChaveLinhaAnexo12> &antiga)
{
    using C = CampoAnexo12;
    const ChaveDeclaracao &chave = atual.chave();
    // dataTexto is DDMMYYYY or empty; ValidaData below may rewrite it in place, and the rewritten
    // form is what gets stored.
    QString dataTexto = dataDigitadaParaTexto(e.dataEmissao);

    // Every missing field goes into one message, each on its own "\r- " line, and focus goes to
    // the number box whichever field is missing.
    QString faltam;
    if (e.numero.trimmed().isEmpty())
        faltam += QStringLiteral("\r- Nota Fiscal");
    if (e.inscricao.trimmed().isEmpty())
        faltam += QStringLiteral("\r- Inscrição Estadual");
    if (dataTexto.isEmpty())
        faltam += QStringLiteral("\r- Data de Emissão");
    if (!e.valor)
        faltam += QStringLiteral("\r- Valor ICMS-ST de Devolução");
    if (!faltam.isEmpty())
        return falhaAtencao(QStringLiteral("Todos os campos abaixo devem ser preenchidos:") + faltam, C::Numero);
    // the number is made of digits and the registration is checked below; the series is free text
    if (const QString c = caractereNaoGravavel(e.serie); !c.isEmpty())
        return falhaAtencao(mensagemNaoGravavel(QStringLiteral("Série"), c), C::Serie);

    // This check comes before the date checks, so a wrong registration is reported first.
    if (auto f = inscricaoRecusada<C>(e.inscricao, chave.guf, C::Inscricao,
                                      QStringLiteral("A Inscrição Estadual está incorreta. Verifique e tente novamente.     ")))
        return f;

    // ValidaData zero-fills dataTexto, so the fixed positions read below hold the month
    // (characters 3-4) and the year (5-8).
    if (!ValidaData(dataTexto))
        return Falha<C>{QStringLiteral("Data incorreta. Verifique e tente novamente. "), QStringLiteral("KEM-ST"), Icone::Nenhum,
                        C::Data};
    const int mes = dataTexto.mid(2, 2).toInt();
    const int ano = dataTexto.mid(4, 4).toInt();
    // Example: period 03/2016 refuses 15042016 (same year, month 4 after 3) and any date in 2017.
    if (ano > chave.gano || (ano == chave.gano && mes > chave.gmes))
        return falhaAtencao(QStringLiteral("A Data de Emissão da nota fiscal não pode ser posterior ao período de referência "
                                           "da KEM-ST.     "),
                            C::Data);
    // Only the year is compared: period 2016 accepts any month from 2011 on, matching the "01/" +
    // year in the message.
    if (ano < chave.gano - 5)
        return falhaAtencao(QStringLiteral("A Data de Emissão não pode ser inferior a 01/") + QString::number(chave.gano - 5)
                                + QStringLiteral(". Verifique e tente novamente."),
                            C::Data);
    // A zero value is refused as well as a negative one.
    if (*e.valor <= Dinheiro())
        return falhaAtencao(QStringLiteral("O Valor deve ser maior do que zero. Verifique e tente novamente.    "), C::Valor);

    // When the registration is the declaration's own, the user is asked; if they decline, only the
    // cursor moves to the registration box.
    if (mesmaInscricaoNumerica(e.inscricao, chave.gcgcte)
        && !i.pergunta(QStringLiteral("Pergunta"), QStringLiteral("Confirma que esta Inscrição Estadual é a mesma da KEM?    ")))
        return falhaSoCursor(C::Inscricao);

    LinhaAnexo12 l;
    l.chave = chave;
    // The number is stored zero-filled to nine characters, and the duplicate check below compares
    // it in that form.
    l.numero = normalizarNumeroNota(e.numero);
    l.serie = e.serie.trimmed();
    // The registration is stored exactly as typed, without trimming.
    l.cgcte = e.inscricao;
    l.dataEmissao = dataTexto;
    l.valor = *e.valor;

    TDMKEMST &dm = atual.dm();
    if (!antiga) {
        // A new line is refused when its number, registration and date all equal those of a stored
        // line; an edit skips this check.
        for (const LinhaAnexo12 &existente : dm.anxSelect(anexo, chave))
            if (existente.numero == l.numero && existente.cgcte == l.cgcte && existente.dataEmissao == l.dataEmissao)
                return falhaAtencao(QStringLiteral("Já existe um registro neste Anexo com os dados abaixo:    \r\rNota Fiscal: ")
                                        + l.numero + u'\r' + QStringLiteral("Inscrição Estadual: ") + l.cgcte + u'\r'
                                        + QStringLiteral("Data de Emissão: ") + textoParaDataExibida(l.dataEmissao)
                                        + QStringLiteral("\r\r") + QStringLiteral("Verifique e tente novamente."),
                                    C::Numero);
        dm.anxInsert(anexo, l);
    } else {
        // An edit finds its row by the key read before editing, so number, registration or date
        // may change.
        dm.anxUpdate(anexo, l, antiga->numero, antiga->inscricao, antiga->dataEmissao);
    }
    // Any anexo other than 1 is summed as Annex 2.
    if (anexo == 1)
        atual.somarAnexo1();
    else
        atual.somarAnexo2();
    return std::nullopt;
}

bool ExcluirLinhaAnexo12(DeclaracaoAtual &atual, Interacao &i, int anexo, const std::optional<ChaveLinhaAnexo12> &linha)
{
    TDMKEMST &dm = atual.dm();
    if (dm.anxSelect(anexo, atual.chave()).isEmpty())
        return false;
    // Returns false both for an empty annex and for a refusal; true on confirmation, even when no
    // stored line was deleted.
    if (!confirmarExclusao(i))
        return false;
    if (linha)
        dm.anxDeleteLinha(anexo, atual.chave(), linha->numero, linha->inscricao, linha->dataEmissao);
    if (anexo == 1)
        atual.somarAnexo1();
    else
        atual.somarAnexo2();
    return true;
}

std::optional<Falha<CampoAnexo3>> SalvarLinhaAnexo3(DeclaracaoAtual &atual, const EntradaAnexo3 &e,
                                                    const std::optional<QString> &antiga)
{
    using C = CampoAnexo3;
    const ChaveDeclaracao &chave = atual.chave();
    // Registration and both amounts are required; a zero amount counts as filled in.
    if (e.inscricao.trimmed().isEmpty() || !e.base || !e.icms)
        return falhaAtencao(QStringLiteral("Todos os campos devem ser preenchidos. Verifique e tente novamente. "), C::Inscricao);
    if (auto f = inscricaoRecusada<C>(e.inscricao, chave.guf, C::Inscricao,
                                      QStringLiteral("A Inscrição Estadual está incorreta. Verifique e tente novamente.")))
        return f;
    // Exact text is compared here, unlike the numeric comparison of Annexes 1 and 2, so "012" and
    // "12" differ.
    if (e.inscricao == chave.gcgcte)
        return falhaAtencao(QStringLiteral("A Inscrição Estadual não pode ser a mesma da KEM-ST. Verifique e tente novamente."),
                            C::Inscricao);
    TDMKEMST &dm = atual.dm();
    // A repeated registration is refused only for a new line.
    if (!antiga && dm.anx3Exists(chave, e.inscricao))
        return falhaAtencao(QStringLiteral("A Inscrição Estadual ") + e.inscricao + QStringLiteral(" já foi utilizada neste Anexo.")
                                + u'\r' + QStringLiteral("Verifique e tente novamente."),
                            C::Inscricao);
    // The base must exceed the ICMS only when both are positive; a zero in either one skips this
    // rule.
    if (*e.base > Dinheiro() && *e.icms > Dinheiro() && *e.icms >= *e.base)
        return falhaAtencao(QStringLiteral("O Valor da Base de Cálculo deve ser maior do que o Valor do ICMS Destacado. "
                                           "Verifique e tente novamente. "),
                            C::Base);
    // On update antiga is the old registration, so the line's key can change.
    const LinhaAnexo3 l{chave, e.inscricao, *e.base, *e.icms};
    if (antiga)
        dm.anx3Update(l, *antiga);
    else
        dm.anx3Insert(l);
    return std::nullopt;
}

bool ExcluirLinhaAnexo3(DeclaracaoAtual &atual, Interacao &i, const std::optional<QString> &linha)
{
    TDMKEMST &dm = atual.dm();
    if (dm.anx3Select(atual.chave()).isEmpty())
        return false;
    if (!confirmarExclusao(i))
        return false;
    // With no stored key nothing is deleted, yet true is still returned; no totals are
    // recalculated here.
    if (linha)
        dm.anx3DeleteLinha(atual.chave(), *linha);
    return true;
}

} // namespace kemst
