#include "storage/texto1252.h"

#include <array>

namespace kemst {

namespace {

// 0x80..0x9F; the five undefined positions keep their C1 value.
constexpr std::array<char16_t, 32> Faixa80 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

int byteDe(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int k = 0; k < 32; ++k)
        if (Faixa80[k] == c)
            return 0x80 + k;
    return -1;
}

} // namespace

QChar primeiroForaDeWin1252(const QString &texto)
{
    for (QChar c : texto)
        if (byteDe(c.unicode()) < 0)
            return c;
    return QChar();
}

bool cabeEmWin1252(const QString &texto) { return primeiroForaDeWin1252(texto).isNull(); }

QByteArray paraWin1252(const QString &texto, bool *ok)
{
    QByteArray r;
    r.reserve(texto.size());
    bool tudo = true;
    for (QChar c : texto) {
        const int b = byteDe(c.unicode());
        if (b < 0) {
            tudo = false;
            r.append('?');
        } else {
            r.append(char(b));
        }
    }
    if (ok)
        *ok = tudo;
    return r;
}

QString deWin1252(const QByteArray &bytes)
{
    QString r;
    r.resize(bytes.size());
    QChar *d = r.data();
    for (qsizetype k = 0; k < bytes.size(); ++k) {
        const auto b = static_cast<unsigned char>(bytes[k]);
        d[k] = QChar(b >= 0x80 && b < 0xA0 ? Faixa80[b - 0x80] : char16_t(b));
    }
    return r;
}

} // namespace kemst
