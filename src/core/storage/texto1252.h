#pragma once
// Windows-1252 text, the code page of every file the system reads or writes.
#include <QByteArray>
#include <QString>

namespace kemst {

// Every character of the text exists in Windows-1252.
bool cabeEmWin1252(const QString &texto);
// The first character that does not; QChar() when all do.
QChar primeiroForaDeWin1252(const QString &texto);
// Windows-1252 bytes of the text; characters outside it become '?' and *ok is false.
QByteArray paraWin1252(const QString &texto, bool *ok = nullptr);
// Text of Windows-1252 bytes (the undefined bytes 0x81, 0x8D, 0x8F, 0x90, 0x9D map to
// the C1 control of the same value, so no byte is ever lost).
QString deWin1252(const QByteArray &bytes);

} // namespace kemst
