#pragma once
// The keyed byte-shift cipher of stored values (proxy password, backup marker).
// It hides a value from a casual look; it is not encryption.
#include <QByteArray>
#include <QString>

namespace kemst {

// Byte strings in Windows-1252; output length = input length.
QByteArray EncodeString(const QByteArray &chave, const QByteArray &texto);
QByteArray DecodeString(const QByteArray &chave, const QByteArray &texto);

// Text forms: the key and the plain text converted to Windows-1252.
QByteArray EncodeString(const QString &chave, const QString &texto);
QString DecodeString(const QString &chave, const QByteArray &cifrado);

// For text-valued settings: the enciphered bytes written as upper-case hex, so a zero
// byte or any other byte survives. Reading a value that is not hex gives it back as is.
QString EncodeStringConfig(const QString &chave, const QString &texto);
QString DecodeStringConfig(const QString &chave, const QString &guardado);

} // namespace kemst
