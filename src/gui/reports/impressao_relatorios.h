#pragma once
// The reports the windows start: the printed declarations, the register lists and the
// error report.
#include "reports/motor_relatorio.h"
#include "storage/registros.h"

class QWidget;

namespace kemst {

class Interacao;
class TDMKEMST;

// The report in the preview (modal, until the user closes it) or straight on the
// default printer; with no printer installed, into a PDF file the user names. Errors
// reach the caller as exceptions.
void mostrarOuImprimir(QVector<SecaoRelatorio> secoes, bool previa, QWidget *pai = nullptr);

// One composite report per declaration, one after the other.
void relatorioDeclaracoes(TDMKEMST &dm, const QVector<ChaveDeclaracao> &chaves, bool previa, Interacao &i);
// The taxpayer list (contribuintes true) or the declarer list.
void relatorioListaCadastro(TDMKEMST &dm, bool contribuintes, bool previa, Interacao &i);
// The error report of the inconsistency store.
void relatorioInconsistencias(bool previa, Interacao &i);

} // namespace kemst
