#pragma once
// Pieces shared by the reports: the authority's header (emblem, name lines, printing
// date and time, page number and a title), the footer picture and the value formats.
#include "storage/dinheiro.h"
#include "reports/motor_relatorio.h"

#include <QDateTime>

namespace kemst {

inline const QString TituloDeclaracao =
    QStringLiteral("KEM-ST - Declaração do ICMS Retido por Substituição Tributária");
inline const QStringList LinhasAutoridade{QStringLiteral("ADMINISTRAÇÃO TRIBUTÁRIA ESTADUAL"),
                                          QStringLiteral("Secretaria de Estado da Fazenda"),
                                          QStringLiteral("Receita Estadual - Substituição Tributária")};

// Emblem, the three name lines, "Data:", "Hora:", "Página:" at the right and the title in
// large bold letters. Its height is the band's height.
Banda bandaAutoridade(const QString &titulo, const QDateTime &impressao);
// The picture at the right of the declaration's page footer.
QImage imagemRodape();

// Amount "1.234,56"; date DDMMYYYY → DD/MM/YYYY (empty stays empty); "S" → "Sim", else "Não".
QString valorRelatorio(const Dinheiro &v);
QString dataRelatorio(const QString &ddmmaaaa);
QString simNao(const QString &flag);
// Width in points of the widest amount a declaration field holds (13 integer digits, two
// decimals, a sign) in the reports' regular 8-point type, with a little room.
double larguraValorRelatorio();

} // namespace kemst
