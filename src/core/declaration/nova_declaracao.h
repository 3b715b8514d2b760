#pragma once
// Creating a declaration: the choices of the new-declaration dialog, their checks, the
// questions about the home state's registrations, and the complete committed row.
#include "comum/falha.h"
#include "storage/registros.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace kemst {

class DeclaracaoAtual;
class Interacao;
class TDMKEMST;

enum class CampoNovaDeclaracao { Mes, Ano, UF, Inscricao };

// What the user picked; an empty text is "nothing chosen".
struct EscolhaNovaDeclaracao {
    QString sigla;
    QString inscricao;
    QString mes;   // "01".."12"
    QString ano;   // "2015"..
};

// Favoured states (abbreviations) that have at least one taxpayer, by state code.
QStringList ufsComContribuinte(TDMKEMST &dm);
// Registrations of the taxpayers of the state, distinct and ascending.
QStringList inscricoesDaUF(TDMKEMST &dm, const QString &sigla);
// "2015" up to the current year (only the current one when it is not after 2015).
QStringList anosDoPeriodo(int anoAtual = QDate::currentDate().year());

struct NovaDeclaracaoCriada {
    ChaveDeclaracao chave;
    // The previous period's declaration was found: its credit was carried and its
    // declarer is the current one.
    bool periodoAnteriorEncontrado = false;
};

// Checks the choice, asks (through i) about a home-state registration out of pattern,
// writes the new declaration (every amount 0 but the carried credit, INCONSISTENTE "S",
// DATA = hoje) and commits it, then loads it into atual in edit state. Returns the
// first refusal instead (nothing written), or a refusal without message when the user
// answered No. Database errors propagate.
std::optional<Falha<CampoNovaDeclaracao>> CriarDeclaracao(TDMKEMST &dm, Interacao &i, const EscolhaNovaDeclaracao &escolha,
                                                          DeclaracaoAtual &atual, NovaDeclaracaoCriada *criada = nullptr,
                                                          const QDate &hoje = QDate::currentDate());

} // namespace kemst
