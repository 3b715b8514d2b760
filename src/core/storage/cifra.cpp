#include "storage/cifra.h"

#include "storage/texto1252.h"

#include <QRegularExpression>

namespace kemst {

namespace {

QByteArray deslocar(const QByteArray &chave, const QByteArray &texto, int sinal)
{
    if (chave.isEmpty())
        return texto;
    QByteArray r(texto.size(), Qt::Uninitialized);
    for (qsizetype k = 0; k < texto.size(); ++k) {
        const int b = static_cast<unsigned char>(texto[k]);
        const int c = static_cast<unsigned char>(chave[k % chave.size()]);
        r[k] = char((b + sinal * c + 256) & 0xFF);
    }
    return r;
}

} // namespace

QByteArray EncodeString(const QByteArray &chave, const QByteArray &texto) { return deslocar(chave, texto, +1); }
QByteArray DecodeString(const QByteArray &chave, const QByteArray &texto) { return deslocar(chave, texto, -1); }

QByteArray EncodeString(const QString &chave, const QString &texto)
{
    return EncodeString(paraWin1252(chave), paraWin1252(texto));
}

QString DecodeString(const QString &chave, const QByteArray &cifrado)
{
    return deWin1252(DecodeString(paraWin1252(chave), cifrado));
}

QString EncodeStringConfig(const QString &chave, const QString &texto)
{
    if (texto.isEmpty())
        return QString();
    return QString::fromLatin1(EncodeString(chave, texto).toHex().toUpper());
}

QString DecodeStringConfig(const QString &chave, const QString &guardado)
{
    static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})+$"));
    if (!hex.match(guardado).hasMatch())
        return guardado;
    return DecodeString(chave, QByteArray::fromHex(guardado.toLatin1()));
}

} // namespace kemst
