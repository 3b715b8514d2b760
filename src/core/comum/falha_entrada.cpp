/*
 * Checks entry texts before they are written: a digit filter for digit boxes, and the first
 * character that the Windows-1252 database cannot hold, together with a warning that names it.
 * caractereNaoGravavel finds that character, mensagemNaoGravavel words it, and the header's
 * recusarNaoGravavel joins the two into a Falha.
 */
#include "comum/falha_entrada.h"

#include "storage/texto1252.h"

namespace kemst {

// Only ASCII 0–9 are kept; digits from other scripts are dropped.
QString somenteDigitos(const QString &texto)
{
    QString r;
    r.reserve(texto.size());
    for (QChar c : texto)
        if (c >= u'0' && c <= u'9')
            r += c;
    return r;
}

namespace {
bool controle(char16_t u) { return u < 0x20 || u == 0x7F; }
} // namespace

QString caractereNaoGravavel(const QString &texto, bool quebrasDeLinha)
{
    for (qsizetype k = 0; k < texto.size(); ++k) {
        const QChar c = texto[k];
        // control characters (NUL included) would travel into reports and files
        if (controle(c.unicode()) && !(quebrasDeLinha && (c == u'\r' || c == u'\n')))
            return QString(c);
        // Any surrogate is refused: a valid pair is returned as both units, so the message names
        // the whole character, and a lone surrogate is returned as one unit.
        if (c.isHighSurrogate() || c.isLowSurrogate()) {
            const bool par = c.isHighSurrogate() && k + 1 < texto.size() && texto[k + 1].isLowSurrogate();
            return texto.mid(k, par ? 2 : 1);
        }
        // the five positions Windows-1252 leaves undefined cannot be stored either
        const char16_t u = c.unicode();
        // cabeEmWin1252 decides for the remaining characters.
        if (u == 0x81 || u == 0x8D || u == 0x8F || u == 0x90 || u == 0x9D || !cabeEmWin1252(QString(c)))
            return QString(c);
    }
    return QString();
}

QString mensagemNaoGravavel(const QString &nomeCampo, const QString &caractere)
{
    QString codigo;
    // The text holds a single character, so the loop yields its one code point; width 4 pads é to
    // "U+00E9", while U+1F600 keeps all five digits.
    for (char32_t u : caractere.toUcs4())
        codigo = QStringLiteral("U+%1").arg(uint(u), 4, 16, QChar(u'0')).toUpper();
    // Control characters get a separate wording without the character itself, which cannot be
    // shown.
    if (caractere.size() == 1 && controle(caractere[0].unicode()))
        return QStringLiteral("O campo ") + nomeCampo + QStringLiteral(" contém um caractere de controle (") + codigo
               + QStringLiteral("), que não pode ser gravado.\rRetire-o e tente novamente.");
    return QStringLiteral("O campo ") + nomeCampo + QStringLiteral(" contém o caractere \"") + caractere + QStringLiteral("\" (")
           + codigo + QStringLiteral("), que não pode ser gravado.\rRetire-o ou troque-o e tente novamente.");
}

} // namespace kemst
