/*
 * Converts dates between the typed form (DD/MM/YYYY or DDMMYYYY) and the stored DDMMYYYY form,
 * without checking that they are valid dates.
 */
#include "declaration/datas.h"

#include "storage/auxiliares.h"

#include <QStringList>

namespace kemst {

QString dataDigitadaParaTexto(const QString &digitada)
{
    QString t = digitada;
    if (t.trimmed().isEmpty() || t.trimmed().remove(u'/').trimmed().isEmpty())
        return QString();
    if (!t.contains(u'/'))
        return t.trimmed();
    const QStringList partes = t.split(u'/');
    // With a slash count other than two, all slashes and spaces are removed: "1/2" gives "12".
    if (partes.size() != 3)
        return t.remove(u'/').remove(u' ');
    // The year is padded to four digits too: "1/2/24" gives "01020024".
    auto parte = [](const QString &p, int largura) {
        QString s = p.trimmed();
        while (s.size() < largura)
            s.prepend(u'0');
        return s;
    };
    return parte(partes[0], 2) + parte(partes[1], 2) + parte(partes[2], 4);
}

QString textoParaDataExibida(const QString &armazenada)
{
    if (armazenada.trimmed().isEmpty())
        return QString();
    // Assumes eight characters; shorter text gives shorter pieces, still joined with slashes.
    return armazenada.mid(0, 2) + u'/' + armazenada.mid(2, 2) + u'/' + armazenada.mid(4, 4);
}

} // namespace kemst
