#pragma once
// File names made from data (a state registration, a state's abbreviation): only letters
// and digits of ASCII, '-', '_' and '.' go into them, so a value such as "a/b" or "../x"
// can never name another folder or a hidden file.
#include <QString>

namespace kemst {

// The text as one safe part of a file name: every other character becomes '_', a leading
// '.' too; an empty text gives "_".
QString parteNomeArquivo(const QString &texto);

} // namespace kemst
