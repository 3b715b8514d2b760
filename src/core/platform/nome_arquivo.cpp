/*
 * Copies the text character by character, keeping ASCII letters, digits, '-', '_' and any dot that
 * is not first, and turning the rest into '_'. For example, "../x" gives "_._x".
 */
#include "platform/nome_arquivo.h"

namespace kemst {

QString parteNomeArquivo(const QString &texto)
{
    QString r;
    r.reserve(texto.size());
    for (QChar c : texto) {
        const char16_t u = c.unicode();
        const bool seguro = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'-'
                            || u == u'_' || (u == u'.' && !r.isEmpty());
        r += seguro ? c : QChar(u'_');
    }
    return r.isEmpty() ? QStringLiteral("_") : r;
}

} // namespace kemst
