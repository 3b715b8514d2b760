/*
 * Builds the single font used for all report text, measures text widths with it and draws one
 * page's items with a QPainter. Width measurement and drawing both take their font from
 * fonteRelatorio, so the widths that layout code measures match what gets printed. Items are drawn
 * in list order, so later items paint over earlier ones.
 */
#include "reports/pagina_relatorio.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

namespace kemst {

QFont fonteRelatorio(const FonteItem &f)
{
    QFont fonte(QStringLiteral("DejaVu Sans"));
    fonte.setPixelSize(f.tamanho);
    fonte.setBold(f.negrito);
    fonte.setStyleStrategy(QFont::StyleStrategy(QFont::PreferNoShaping | QFont::PreferOutline));
    fonte.setHintingPreference(QFont::PreferNoHinting);
    fonte.setKerning(false);
    return fonte;
}

double larguraTexto(const QString &texto, const FonteItem &f)
{
    // One metrics object per font: reports measure many short texts with few fonts.
    static QHash<int, QFontMetricsF> metricas;
    // Size and boldness packed into one distinct key, e.g. 8 plain → 16, 8 bold → 17, 9 plain →
    // 18.
    const int chave = f.tamanho * 2 + (f.negrito ? 1 : 0);
    auto it = metricas.find(chave);
    if (it == metricas.end())
        it = metricas.insert(chave, QFontMetricsF(fonteRelatorio(f)));
    return it->horizontalAdvance(texto);
}

void desenharPagina(QPainter &p, const Pagina &pagina)
{
    // Size -1 matches no real item, so the first text always sets the font; after that the font
    // changes only when an item's font differs.
    FonteItem atual{-1, false};
    for (const ItemPagina &i : pagina.itens) {
        switch (i.tipo) {
        case ItemPagina::Texto:
            if (!(i.fonte == atual)) {
                p.setFont(fonteRelatorio(i.fonte));
                atual = i.fonte;
            }
            // A line or ellipse before this item may have left a wider pen, so text resets to a
            // plain black pen.
            p.setPen(Qt::black);
            p.drawText(i.area, int(i.alinhamento), i.texto);
            break;
        case ItemPagina::Linha:
            p.setPen(QPen(Qt::black, i.espessura));
            // A line is the diagonal of its area, so a horizontal rule has an area of zero height.
            p.drawLine(i.area.topLeft(), i.area.bottomRight());
            break;
        case ItemPagina::Elipse:
            p.setPen(QPen(Qt::black, i.espessura));
            // No fill, so only the outline is drawn and items beneath stay visible.
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(i.area);
            break;
        case ItemPagina::Imagem:
            // The image is scaled to fill the area.
            p.drawImage(i.area, i.imagem);
            break;
        }
    }
}

} // namespace kemst
