#pragma once
// Preview and printing of declarations (each with its annexes and due dates): the
// printing question, then the report hook (with no printer installed the reports go to a
// PDF file).
#include "storage/registros.h"

#include <QVector>

namespace kemst {

class Interacao;
class TDMKEMST;

// quantidadeSelecionada is the number named in the printing question. Returns whether
// anything was sent to the reports.
bool ImprimirDeclaracoes(TDMKEMST &dm, const QVector<ChaveDeclaracao> &chaves, bool previa, Interacao &i,
                         int quantidadeSelecionada = 1);

} // namespace kemst
