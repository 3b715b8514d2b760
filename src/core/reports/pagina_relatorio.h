#pragma once
// The laid-out report, independent of the device that shows it: pages of positioned
// items (texts with their font and alignment, lines, ellipses, pictures) in points
// (1/72 inch) from the page's top-left corner. Every output (preview, printer, PDF and
// the other file types) draws or converts this one model.
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>

class QPainter;

namespace kemst {

struct FonteItem {
    int tamanho = 8;          // points
    bool negrito = false;
    bool operator==(const FonteItem &) const = default;
};

struct ItemPagina {
    enum Tipo { Texto, Linha, Elipse, Imagem };
    Tipo tipo = Texto;
    QRectF area;              // a line goes from the top-left to the bottom-right corner
    QString texto;
    FonteItem fonte;
    Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter;
    double espessura = 0.5;   // lines and ellipses
    QImage imagem;
    // Set in bands: the layout appends the page number to the text.
    bool numeroPagina = false;
};

struct Pagina {
    QVector<ItemPagina> itens;
};

// A4, portrait.
inline constexpr double LarguraA4 = 595.28;
inline constexpr double AlturaA4 = 841.89;

struct DocumentoRelatorio {
    QSizeF tamanho{LarguraA4, AlturaA4};
    QVector<Pagina> paginas;
};

// The font every report text is drawn and measured with: pixel size in points (the
// painter is always scaled so that one unit is one point), no ligatures, no hinting, so
// that measurements do not depend on the device and extracted text equals printed text.
QFont fonteRelatorio(const FonteItem &f);
// Width of a text in points.
double larguraTexto(const QString &texto, const FonteItem &f);

// Draws one page with the painter already scaled to points.
void desenharPagina(QPainter &p, const Pagina &pagina);

} // namespace kemst
