#pragma once
// The register lists (taxpayers, declarers) and the error report of the inconsistency
// store.
#include "reports/motor_relatorio.h"
#include "storage/registros.h"

#include <QDateTime>

namespace kemst {

class TDMKEMST;
class TCtrlInconsistencias;

inline const QString SemRegistrosDeclarantes = QStringLiteral("Não existem registros no relatório para esta seleção.");
inline const QString SemRegistrosContribuintes = QStringLiteral("Não existem registros no relatório para essa seleção.");

// Rows ordered by name.
QVector<Contribuinte> lerContribuintesRelatorio(TDMKEMST &dm);
QVector<Declarante> lerDeclarantesRelatorio(TDMKEMST &dm);

QVector<SecaoRelatorio> secoesContribuintes(const QVector<Contribuinte> &linhas, const QDateTime &impressao);
QVector<SecaoRelatorio> secoesDeclarantes(const QVector<Declarante> &linhas, const QDateTime &impressao);

// One printed line of the error report.
struct LinhaErro {
    QString texto;      // with its prefix
    bool negrito;
    bool duasLinhas;    // longer than 130 characters
};
QVector<LinhaErro> linhasRelatorioErros(const TCtrlInconsistencias &store);
QVector<SecaoRelatorio> secoesErros(const QVector<LinhaErro> &linhas, const QDateTime &impressao);

} // namespace kemst
