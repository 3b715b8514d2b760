#pragma once
#include <QString>
#include <QStringList>

namespace kemst {

// The updater's arguments: the application identifier "KEMST3", the four-part version
// and the program's title (one argument, its blanks kept).
QStringList argumentosAtualizador(const QString &titulo);

// Starts "pRenovo" from the folder of the executables and returns at once; a missing
// updater or a failed start is not reported.
void IniciarAtualizador();

} // namespace kemst
