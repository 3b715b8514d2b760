// The "Word" export: a rich-text document, one paragraph per printed line with a tab
// stop where each text of the line is anchored, and a page break between pages.
#include "reports/exportacao_relatorio.h"
#include "reports/motor_relatorio.h"
#include "storage/texto1252.h"

#include <cmath>

namespace kemst {

namespace {

// Points to twips, 20 per point and rounded, so a margin of 28.35 points becomes 567.
int twips(double pontos) { return int(std::lround(pontos * 20)); }

QByteArray textoRtf(const QString &t)
{
    QByteArray r;
    for (QChar c : t) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            r += '\\';
            r += char(u);
        } else if (u >= 0x20 && u < 0x80) {
            r += char(u);
        } else if (const QByteArray b = paraWin1252(QString(c)); b != "?") {
            r += "\\'" + b.toHex();
        } else {
            // outside the code page: Unicode, with a "?" for readers that do not know \u
            r += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return r;
}

} // namespace

QByteArray documentoRtf(const DocumentoRelatorio &doc)
{
    const double margem = MargensRelatorio.left();
    QByteArray r = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss\\fcharset0 DejaVu Sans;}}\r\n";
    r += "\\paperw" + QByteArray::number(twips(doc.tamanho.width())) + "\\paperh" +
         QByteArray::number(twips(doc.tamanho.height())) + "\\margl" + QByteArray::number(twips(margem)) + "\\margr" +
         QByteArray::number(twips(margem)) + "\\margt" + QByteArray::number(twips(MargensRelatorio.top())) + "\\margb" +
         QByteArray::number(twips(MargensRelatorio.bottom())) + "\r\n";
    for (int n = 0; n < doc.paginas.size(); ++n) {
        for (const auto &linha : linhasDaPagina(doc.paginas[n])) {
            QByteArray tabs, texto;
            int ultimo = -1;
            for (const ItemPagina *i : linha) {
                // Stops are measured from the left margin. Each stop stays at least 20 twips past
                // the one before, so a line's stops always rise: anchors at 100 and 100.4 points
                // give 1433, then max(1441, 1453) = 1453.
                int pos = twips(ancoraHorizontal(*i) - margem);
                pos = std::max(pos, ultimo + 20);
                ultimo = pos;
                // A right-aligned text gets a right tab and a centred one a centre tab; any other
                // text takes the default left tab.
                if (i->alinhamento & Qt::AlignRight)
                    tabs += "\\tqr";
                else if (i->alinhamento & Qt::AlignHCenter)
                    tabs += "\\tqc";
                tabs += "\\tx" + QByteArray::number(pos);
                texto += "\\tab";
                texto += i->fonte.negrito ? "\\b " : "\\b0 ";
                // \fs counts half-points, so a 9-point font is written as \fs18.
                texto += "\\fs" + QByteArray::number(i->fonte.tamanho * 2) + ' ';
                texto += textoRtf(i->texto);
            }
            // \pard\plain resets the paragraph and the character settings, so the tab stops and
            // bold of the line before do not carry over.
            r += "\\pard\\plain\\f0" + tabs + ' ' + texto + "\\par\r\n";
        }
        // The break goes only between pages; there is none after the last page.
        if (n + 1 < doc.paginas.size())
            r += "\\page\r\n";
    }
    r += "}\r\n";
    return r;
}

} // namespace kemst
