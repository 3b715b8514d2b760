#pragma once
// Deleting a selection of declarations, shared by the declaration list and kemst.
#include "storage/registros.h"

#include <QStringList>
#include <QVector>

namespace kemst {

class Interacao;
class TDMKEMST;

// Deletes every declaration of the selection that still exists, with its annex lines,
// due dates and findings, one transaction each. A refused deletion is rolled back and
// reported through i ("Erro", "Impossível completar a Transação: ") and the others go on.
// Returns how many were deleted.
int excluirDeclaracoes(TDMKEMST &dm, const QVector<ChaveDeclaracao> &chaves, Interacao &i);

} // namespace kemst
