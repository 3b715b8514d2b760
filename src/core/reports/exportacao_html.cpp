// The "Página Web" export: every page a block of its own in the normal flow of the
// document, and inside it one small table per printed line (or rule, or picture), one
// after the other from the top. Browsers and word processors (which do not place
// absolutely positioned boxes inside a page block) both show the pages one after another
// and their lines in reading order; from the second page on, each page starts on a new
// printed page.
#include "reports/exportacao_relatorio.h"
#include "reports/motor_relatorio.h"

#include <QBuffer>
#include <QPainter>
#include <algorithm>

namespace kemst {

namespace {

// CSS length in points with one decimal, e.g. 12.34 → "12.3pt".
QString pt(double v) { return QString::number(v, 'f', 1) + QStringLiteral("pt"); }

// Encodes the picture as PNG in memory and returns it as a data URL, so the page needs no separate
// image files.
QString png(const QImage &img)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// What one table of a page shows: a line of texts, a rule or a picture.
struct Bloco {
    enum Tipo { Textos, Regua, Figura };
    Tipo tipo = Textos;
    // Vertical extent in page points; blocks are emitted in order of topo, and each table's top
    // margin is its topo minus the lowest base used so far.
    double topo = 0, base = 0;
    // Pointers into the page's items; they are valid only while that Pagina lives.
    QVector<const ItemPagina *> textos;
    QRectF area; // rule and picture
    double espessura = 0.5;
    QImage imagem;
};

// The ellipses of a page (the emblem) drawn together as one picture.
Bloco figuraDasElipses(const Pagina &p)
{
    // Union of all the ellipses, each enlarged by its line width so that the stroke is not clipped
    // at the picture's edge.
    QRectF r;
    for (const ItemPagina &i : p.itens)
        if (i.tipo == ItemPagina::Elipse)
            r = r.united(i.area.adjusted(-i.espessura, -i.espessura, i.espessura, i.espessura));
    Bloco b;
    b.tipo = Bloco::Figura;
    b.area = r;
    b.topo = r.top();
    b.base = r.bottom();
    // At 4 pixels per point the circles stay smooth when the picture is scaled down; the +1 covers
    // truncation of fractional sizes.
    constexpr double Escala = 4; // pixels per point
    QImage img(QSize(int(r.width() * Escala) + 1, int(r.height() * Escala) + 1), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter pintor(&img);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.scale(Escala, Escala);
    // Translating by the union's top-left corner maps page coordinates into the picture.
    pintor.translate(-r.topLeft());
    for (const ItemPagina &i : p.itens)
        if (i.tipo == ItemPagina::Elipse) {
            pintor.setPen(QPen(Qt::black, i.espessura));
            pintor.setBrush(Qt::NoBrush);
            pintor.drawEllipse(i.area);
        }
    pintor.end();
    b.imagem = img;
    return b;
}

QVector<Bloco> blocosDaPagina(const Pagina &p)
{
    QVector<Bloco> blocos;
    // Text items come already grouped into visual lines; each block spans from the highest top to
    // the lowest bottom of its items.
    for (const auto &linha : linhasDaPagina(p)) {
        Bloco b;
        b.textos = linha;
        b.topo = linha.first()->area.top();
        b.base = linha.first()->area.bottom();
        for (const ItemPagina *i : linha) {
            b.topo = std::min(b.topo, i->area.top());
            b.base = std::max(b.base, i->area.bottom());
        }
        blocos << b;
    }
    bool elipses = false;
    for (const ItemPagina &i : p.itens) {
        if (i.tipo == ItemPagina::Linha) {
            Bloco b;
            b.tipo = Bloco::Regua;
            b.area = i.area.normalized();
            b.espessura = i.espessura;
            b.topo = b.area.top();
            // The base includes the line's thickness so the next block starts below the drawn
            // rule.
            b.base = b.area.bottom() + i.espessura;
            blocos << b;
        } else if (i.tipo == ItemPagina::Imagem) {
            Bloco b;
            b.tipo = Bloco::Figura;
            b.area = i.area;
            b.imagem = i.imagem;
            b.topo = i.area.top();
            b.base = i.area.bottom();
            blocos << b;
        } else if (i.tipo == ItemPagina::Elipse) {
            elipses = true;
        }
    }
    // However many ellipses the page holds, they become a single picture block.
    if (elipses)
        blocos << figuraDasElipses(p);
    // Stable, so blocks with the same top keep their build order: text lines, then rules and
    // pictures in item order, then the ellipse picture.
    std::stable_sort(blocos.begin(), blocos.end(), [](const Bloco &a, const Bloco &b) { return a.topo < b.topo; });
    return blocos;
}

// Pixels of 1/96 inch: word processors lay table columns out by the width attribute.
QString px(double pontos) { return QString::number(qRound(pontos * 96 / 72)); }

// A cell of the given width; an empty one keeps the room before the next.
QString celula(double largura, const QString &estilo = QString(), const QString &conteudo = QString())
{
    return QStringLiteral("<td width=\"%1\" style=\"width:%2%3\">%4</td>").arg(px(largura), pt(largura), estilo, conteudo);
}

// Lays out a line's texts left to right as adjacent cells starting at the left margin. An empty
// cell fills the gap before each text, and a text that begins left of the cursor (overlapping the
// previous one) is pushed right to the cursor.
QString linhaDeTextos(const Bloco &b, double esquerda)
{
    QString tr;
    double cursor = esquerda;
    for (const ItemPagina *i : b.textos) {
        const double inicio = std::max(i->area.left(), cursor);
        // Gaps under 0.05 point are dropped instead of becoming hairline cells.
        if (inicio > cursor + 0.05)
            tr += celula(inicio - cursor);
        // At least 1 point wide, even when the push to the right leaves nothing of the item's
        // area.
        const double largura = std::max(i->area.right() - inicio, 1.0);
        const QString alinhamento = (i->alinhamento & Qt::AlignRight)     ? QStringLiteral("right")
                                    : (i->alinhamento & Qt::AlignHCenter) ? QStringLiteral("center")
                                                                          : QStringLiteral("left");
        tr += celula(
            largura,
            QStringLiteral(";font-size:%1;font-weight:%2;text-align:%3")
                .arg(pt(i->fonte.tamanho), i->fonte.negrito ? QStringLiteral("bold") : QStringLiteral("normal"), alinhamento),
            i->texto.toHtmlEscaped());
        cursor = inicio + largura;
    }
    return tr;
}

} // namespace

QByteArray paginaHtml(const DocumentoRelatorio &doc)
{
    const double esquerda = MargensRelatorio.left();
    const double larguraUtil = doc.tamanho.width() - MargensRelatorio.left() - MargensRelatorio.right();
    // white-space:pre keeps the spaces inside texts, and the fixed table layout makes cells keep
    // the widths given.
    QString h = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n<title>KEM-ST</title>\n<style>\n"
        "body{background:#888;margin:0;padding:8pt}\n"
        ".pagina{background:#fff;margin:0 auto 12pt auto;box-sizing:border-box;"
        "font-family:'DejaVu Sans',Arial,sans-serif}\n"
        "table{border-collapse:collapse;table-layout:fixed}\n"
        "td{padding:0;white-space:pre;vertical-align:middle;font-family:'DejaVu Sans',Arial,sans-serif}\n"
        "</style>\n</head>\n<body>\n");
    for (int n = 0; n < doc.paginas.size(); ++n) {
        // Each page is a block of paper width with the top, right and left margins as padding;
        // min-height lets it grow when its content is taller.
        h += QStringLiteral("<div class=\"pagina\" style=\"width:%1;min-height:%2;padding:%3 %4 0 %5\">\n")
                 .arg(pt(doc.tamanho.width()), pt(doc.tamanho.height()), pt(MargensRelatorio.top()), pt(MargensRelatorio.right()),
                      pt(esquerda));
        // Lowest point already used on the page, starting at the top margin; e.g. a block at 100
        // after one ending at 88 gets a 12pt top margin, and an overlapping block gets 0.
        double ocupado = MargensRelatorio.top();
        bool primeiro = true;
        for (const Bloco &b : blocosDaPagina(doc.paginas[n])) {
            QString estilo = QStringLiteral("width:%1;margin-top:%2").arg(pt(larguraUtil), pt(std::max(0.0, b.topo - ocupado)));
            // Only the first table of each page after the first carries the break, so page one
            // does not start with a blank printed page.
            if (primeiro && n > 0)
                estilo += QStringLiteral(";page-break-before:always");
            primeiro = false;
            QString tr;
            switch (b.tipo) {
            case Bloco::Textos:
                tr = QStringLiteral("<tr style=\"height:%1\">").arg(pt(b.base - b.topo)) + linhaDeTextos(b, esquerda);
                break;
            case Bloco::Regua:
                tr = QStringLiteral("<tr>");
                // Rules and pictures get a leading empty cell to reach their left position.
                if (b.area.left() > esquerda + 0.05)
                    tr += celula(b.area.left() - esquerda);
                // A zero-height cell whose top border draws the rule, at least 0.5 point wide.
                tr += celula(std::max(b.area.width(), 0.5),
                             QStringLiteral(";height:0;border-top:%1 solid #000").arg(pt(b.espessura)));
                break;
            case Bloco::Figura:
                tr = QStringLiteral("<tr>");
                if (b.area.left() > esquerda + 0.05)
                    tr += celula(b.area.left() - esquerda);
                // Picture sizes go both as pixel attributes and as CSS points, like the cell
                // widths.
                tr += celula(b.area.width(), QString(),
                             QStringLiteral("<img alt=\"\" width=\"%1\" height=\"%2\" style=\"width:%3;height:%4;"
                                            "display:block\" src=\"%5\">")
                                 .arg(qRound(b.area.width() * 96 / 72))
                                 .arg(qRound(b.area.height() * 96 / 72))
                                 .arg(pt(b.area.width()), pt(b.area.height()), png(b.imagem)));
                break;
            }
            h += QStringLiteral("<table width=\"%1\" style=\"%2\">").arg(px(larguraUtil), estilo) + tr
                 + QStringLiteral("</tr></table>\n");
            // max, so a shorter block after a taller overlapping one does not pull the cursor back
            // up.
            ocupado = std::max(ocupado, b.base);
        }
        h += QStringLiteral("</div>\n");
    }
    h += QStringLiteral("</body>\n</html>\n");
    return h.toUtf8();
}

} // namespace kemst
