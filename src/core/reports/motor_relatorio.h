#pragma once
// The layout engine: a report is a list of sections (the main report, then each annex),
// each with its page header and footer bands and its detail bands. Every section starts
// on a new page; headers and footers repeat on each of its pages; detail bands go one
// under the other and move to the next page when they do not fit; page numbers run on
// across the sections of one document. Pages are produced one at a time, so that a
// window can show the first while the rest is still being laid out.
#include "reports/pagina_relatorio.h"

#include <QMarginsF>
#include <functional>

namespace kemst {

// A horizontal strip: items positioned from the strip's top (y = 0) and the left edge of
// the page.
struct Banda {
    double altura = 0;
    QVector<ItemPagina> itens;

    // Helpers that add an item and return it for further settings. A text wider than its
    // box is set in a smaller size (down to TamanhoMinimo) so that every character shows.
    ItemPagina &texto(double x, double y, double largura, double alturaItem, const QString &t, FonteItem f = {},
                      Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter);
    // A text broken into lines no wider than largura, one item per line from y down;
    // returns the number of lines (at least one).
    int textoQuebrado(double x, double y, double largura, double alturaLinha, const QString &t, FonteItem f = {},
                      Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter);
    ItemPagina &linha(double x1, double y1, double x2, double y2, double espessura = 0.5);
};

struct SecaoRelatorio {
    Banda cabecalhoPrimeiraPagina;    // above the page header, on the section's first page only
    Banda cabecalhoPagina;            // every page of the section
    Banda rodapePagina;               // bottom of every page of the section
    int quantidadeDetalhes = 0;
    std::function<Banda(int)> detalhe; // detail band i (0-based), made when it is placed
};

// The smallest size a text is shrunk to so that it fits its box.
inline constexpr int TamanhoMinimo = 5;
// The size, from f down to TamanhoMinimo, at which the text fits the width.
FonteItem fonteQueCabe(const QString &texto, double largura, FonteItem f);

// The printable area of every page.
inline const QMarginsF MargensRelatorio{28.35, 28.35, 28.35, 28.35};
inline constexpr double LarguraUtil = LarguraA4 - 2 * 28.35;

class Paginador {
public:
    explicit Paginador(QVector<SecaoRelatorio> secoes, QSizeF tamanho = {LarguraA4, AlturaA4},
                       QMarginsF margens = MargensRelatorio);

    bool concluido() const { return secao_ >= secoes_.size(); }
    // Lays out the next page (an empty page when already finished).
    Pagina proximaPagina();
    int paginasFeitas() const { return pagina_; }
    QSizeF tamanho() const { return tamanho_; }

private:
    void colocar(Pagina &p, const Banda &b, double y);

    QVector<SecaoRelatorio> secoes_;
    QSizeF tamanho_;
    QMarginsF margens_;
    int secao_ = 0;
    int detalhe_ = 0;
    bool inicioSecao_ = true;
    int pagina_ = 0;
};

// Lays out every page at once.
DocumentoRelatorio montarDocumento(QVector<SecaoRelatorio> secoes);

// A text broken into lines no wider than largura (at blanks; a word longer than the line
// is cut), one band per line so that a long text continues on the next page.
QVector<Banda> linhasParagrafo(const QString &texto, double x, double largura, FonteItem f, double alturaLinha);
QStringList quebrarLinhas(const QString &texto, double largura, FonteItem f);

} // namespace kemst
