#pragma once
// The derived amounts of a declaration and the totals that its annexes and due dates
// carry into it. Every amount is exact money (four decimals); nothing here rounds.
#include "storage/registros.h"

#include <QPair>
#include <QString>
#include <optional>

namespace kemst {

class TDMKEMST;

// The home state, whose registrations and EC 87/15 due dates follow rules of their own.
inline constexpr int CodigoUFQX = 20;
// First period accepted for a declaration, and the periods that change the rules.
inline constexpr int PrimeiroPeriodo = 201505;
inline constexpr int PeriodoEC87 = 201601;
inline constexpr int PeriodoCompensacao = 201609;

// DEVIDO, CRSEGUINTE and RECOLHER from the other amounts. From 09/2016 the amounts passed
// on (fields 19 and 39) are offset against the deductions; before that they are paid in
// full, and the calculation only runs while the declaration is being edited (emEdicao).
void CalcularTotais(Declaracao &d, bool emEdicao);

// The EC 87/15 total: TOTICMSDEVEC := ICMSDEVIDOEC − DEVOLUCOESEC − PGTOANTEC (0 when
// negative), and EC87 := "S" when any EC amount is non-zero (on leaving a field
// TOTICMSAMPARA counts too). Never clears EC87. Runs only while editing.
void RegraTotalEC87(Declaracao &d, bool emEdicao, bool aoSairDoCampo);

// "MM/YYYY" of the declaration's period (May 2015 gives 05/2015).
QString PERIODOCALC(const ChaveDeclaracao &c);
// Abbreviation of the favoured state, from the table of states.
QString UFCALC(const ChaveDeclaracao &c);

// The same state and registration one month earlier (January goes to December before).
ChaveDeclaracao PeriodoAnterior(const ChaveDeclaracao &c);
// The ninth of the month after the period, as stored (DDMMYYYY): the due date the home
// state expects for EC 87/15 amounts.
QString NonoDiaMesSeguinte(const ChaveDeclaracao &c);

// CRSEGUINTE of the previous period's declaration, when there is one.
std::optional<Dinheiro> CreditoDoPeriodoAnterior(TDMKEMST &dm, const ChaveDeclaracao &c);

// DEVOLUCAO := sum of the declaration's Annex 1 values; RESSARCIM := the same of Annex 2.
void SomarAnexo1(TDMKEMST &dm, Declaracao &d);
void SomarAnexo2(TDMKEMST &dm, Declaracao &d);
// Totals of Annex 3 (base, ICMS) as shown: "1.234,56". Nothing reaches the declaration.
QPair<QString, QString> SomarAnexo3(TDMKEMST &dm, const ChaveDeclaracao &c);
// Totals of the EC 87/15 annex: ICMS (VALICMSPARTILHA) and FCP (VALICMSAMPARA).
struct TotaisEC87 {
    Dinheiro icms;
    Dinheiro fcp;
};
TotaisEC87 SomarAnexoEC87(TDMKEMST &dm, const ChaveDeclaracao &c);
// Total FCP of the due dates (RECOLHERFCP).
Dinheiro SomarVencimentosFCP(TDMKEMST &dm, const ChaveDeclaracao &c);

} // namespace kemst
