#pragma once
// Dates as the windows type them (DD/MM/YYYY, blanks of an empty mask allowed) and as
// the tables store them (DDMMYYYY).
#include <QString>

namespace kemst {

// The typed date as stored text: each part between "/" trimmed and filled with zeros on
// the left to 2, 2 and 4 digits; a text without "/" is taken as DDMMYYYY. A date box
// left blank ("", "  /  /    ") gives "".
QString dataDigitadaParaTexto(const QString &digitada);
// Stored DDMMYYYY shown as DD/MM/YYYY.
QString textoParaDataExibida(const QString &armazenada);
// The stored date's month (characters 3-4) is before the period's: its year is before
// ano, or equal with the month before mes. Parts that are not numbers never compare
// as before.

} // namespace kemst
