#pragma once
// The regional formats the program needs: short date dd/MM/yyyy or dd/MM/yy, currency
// "R$", decimal comma. Corrected formats are kept per user and applied at every start.
#include <QLocale>
#include <QString>

namespace kemst {

// The question listing what differs, or an empty text when everything matches.
QString mensagemRegional(const QLocale &local);
// Applies the corrected formats when the user accepted them before.
void aplicarRegionalGravado();
// Accepts the correction: pt_BR formats from now on, for this run and the next ones.
void corrigirRegional();

} // namespace kemst
