#pragma once
// Validating a selection of declarations, shared by the declaration list and kemst:
// each one's findings stored and its flag set.
#include "storage/registros.h"

#include <QVector>

namespace kemst {

class Interacao;
class Progresso;
class TDMKEMST;

struct ResultadoValidacaoSelecao {
    int validadas = 0;                        // declarations found, validated and committed
    QVector<ChaveDeclaracao> inconsistentes;  // in the order given
    int falhas = 0;                           // validations that failed (rolled back)
    int naoIniciadas = 0;                     // left unvalidated once the connection was lost
    bool conexaoPerdida = false;              // the run ended on a lost connection
    // Declarations of the selection that were not validated, whatever the reason.
    int naoValidadas() const { return falhas + naoIniciadas; }
};

// Validates every declaration of the selection that still exists, committing after each
// one; the bar advances per declaration. A declaration whose validation fails is rolled
// back, counted and reported through i ("Erro") and the others go on, except on a lost
// connection: that one is reported and the run ends there, since every later one would
// fail the same way.
ResultadoValidacaoSelecao validarDeclaracoes(TDMKEMST &dm, const QVector<ChaveDeclaracao> &chaves, Interacao &i,
                                             Progresso &p);

} // namespace kemst
