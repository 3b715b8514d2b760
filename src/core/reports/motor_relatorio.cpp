/*
 * Lays out report sections into pages. Banda's helpers build items in band coordinates, shrinking
 * texts with fonteQueCabe and wrapping them with quebrarLinhas. Paginador keeps a cursor made of
 * the section, the detail index, whether the section's first page is still to come, and the page
 * count. Each proximaPagina call stacks the first-page header, the page header and as many detail
 * bands as fit, then the footer, moving each band's items to its place and filling page numbers
 * in. montarDocumento calls proximaPagina until concluido is true.
 */
#include "reports/motor_relatorio.h"

namespace kemst {

ItemPagina &Banda::texto(double x, double y, double largura, double alturaItem, const QString &t, FonteItem f,
                         Qt::Alignment a)
{
    ItemPagina i;
    i.tipo = ItemPagina::Texto;
    i.area = QRectF(x, y, largura, alturaItem);
    i.texto = t;
    // Only the font is shrunk; the box keeps the width it was given.
    i.fonte = fonteQueCabe(t, largura, f);
    i.alinhamento = a;
    itens.push_back(std::move(i));
    // The reference points into itens, so adding another item to the band can move it.
    return itens.back();
}

int Banda::textoQuebrado(double x, double y, double largura, double alturaLinha, const QString &t, FonteItem f,
                         Qt::Alignment a)
{
    QStringList linhas = quebrarLinhas(t, largura, f);
    if (linhas.isEmpty())
        linhas << QString();
    for (int n = 0; n < linhas.size(); ++n)
        texto(x, y + n * alturaLinha, largura, alturaLinha, linhas[n], f, a);
    return int(linhas.size());
}

FonteItem fonteQueCabe(const QString &texto, double largura, FonteItem f)
{
    // Goes down one point at a time and stops at TamanhoMinimo even if the text is still too wide.
    while (f.tamanho > TamanhoMinimo && larguraTexto(texto, f) > largura)
        --f.tamanho;
    return f;
}

ItemPagina &Banda::linha(double x1, double y1, double x2, double y2, double espessura)
{
    ItemPagina i;
    i.tipo = ItemPagina::Linha;
    i.area = QRectF(QPointF(x1, y1), QPointF(x2, y2));
    i.espessura = espessura;
    itens.push_back(std::move(i));
    return itens.back();
}

Paginador::Paginador(QVector<SecaoRelatorio> secoes, QSizeF tamanho, QMarginsF margens)
    : secoes_(std::move(secoes)), tamanho_(tamanho), margens_(margens)
{
}

void Paginador::colocar(Pagina &p, const Banda &b, double y)
{
    // Each item is copied, so the band stays unchanged, and the page number is set in the copy
    // only.
    for (ItemPagina i : b.itens) {
        i.area.translate(0, y);
        if (i.numeroPagina) {
            // The page number is added after the item's text, so a text "Página " on page 3
            // becomes "Página 3".
            i.texto += QString::number(pagina_);
            i.numeroPagina = false;
        }
        p.itens.push_back(std::move(i));
    }
}

Pagina Paginador::proximaPagina()
{
    Pagina p;
    // Once finished, it returns an empty page and does not count it.
    if (concluido())
        return p;
    ++pagina_;
    const SecaoRelatorio &s = secoes_[secao_];
    double y = margens_.top();
    if (inicioSecao_) {
        colocar(p, s.cabecalhoPrimeiraPagina, y);
        y += s.cabecalhoPrimeiraPagina.altura;
        inicioSecao_ = false;
    }
    colocar(p, s.cabecalhoPagina, y);
    y += s.cabecalhoPagina.altura;
    // The footer's top is fixed from the page bottom: on a page 842 points high, with a bottom
    // margin of 28.35 and a footer 30 high, it is 783.65.
    const double baseRodape = tamanho_.height() - margens_.bottom() - s.rodapePagina.altura;

    bool algumNestaPagina = false;
    while (detalhe_ < s.quantidadeDetalhes) {
        // A band is built only when it is tried. A band that does not fit is built again on the
        // next page.
        const Banda b = s.detalhe(detalhe_);
        // a band taller than an empty page is placed anyway (cut at the footer) so the
        // report always ends
        if (y + b.altura > baseRodape + 0.01 && algumNestaPagina)
            break;
        colocar(p, b, y);
        y += b.altura;
        ++detalhe_;
        algumNestaPagina = true;
    }
    // the footer last, so that the page reads top to bottom
    colocar(p, s.rodapePagina, baseRodape);
    // The section is done, so the next call starts the next section on a new page with its
    // first-page header. pagina_ is never reset, so the numbers run on.
    if (detalhe_ >= s.quantidadeDetalhes) {
        ++secao_;
        detalhe_ = 0;
        inicioSecao_ = true;
    }
    return p;
}

DocumentoRelatorio montarDocumento(QVector<SecaoRelatorio> secoes)
{
    Paginador p(std::move(secoes));
    DocumentoRelatorio d;
    d.tamanho = p.tamanho();
    // Every page is kept in memory at once.
    while (!p.concluido())
        d.paginas.push_back(p.proximaPagina());
    return d;
}

QStringList quebrarLinhas(const QString &texto, double largura, FonteItem f)
{
    QStringList linhas;
    // CR LF and a lone CR both become LF, and each paragraph is wrapped on its own. An empty
    // paragraph gives one empty line.
    const QStringList paragrafos = QString(texto).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                       .replace(u'\r', u'\n')
                                       .split(u'\n');
    for (const QString &par : paragrafos) {
        QString atual;
        int i = 0;
        const int n = int(par.size());
        if (n == 0) {
            linhas << QString();
            continue;
        }
        while (i < n) {
            // next word with the blanks that precede it
            int j = i;
            while (j < n && par[j] == u' ')
                ++j;
            while (j < n && par[j] != u' ')
                ++j;
            const QString pedaco = par.mid(i, j - i);
            if (larguraTexto(atual + pedaco, f) <= largura) {
                atual += pedaco;
                i = j;
                continue;
            }
            // The line already has text, so it is emitted, and the same word is tried again on a
            // new line with its leading blanks skipped.
            if (!atual.trimmed().isEmpty()) {
                linhas << atual;
                atual.clear();
                // blanks at the start of a continued line are dropped
                while (i < n && par[i] == u' ')
                    ++i;
                continue;
            }
            // a single word wider than the line: cut it where it stops fitting
            QString palavra = pedaco.trimmed();
            // k starts at 1, so at least one character is taken even when it alone is too wide,
            // and the loop always moves forward.
            int k = 1;
            while (k < palavra.size() && larguraTexto(palavra.left(k + 1), f) <= largura)
                ++k;
            linhas << palavra.left(k);
            // Skips the blanks before the word and the k characters taken; the rest of the word is
            // handled in the next round.
            i += int(pedaco.size() - palavra.size()) + k;
        }
        if (!atual.isEmpty())
            linhas << atual;
    }
    return linhas;
}

QVector<Banda> linhasParagrafo(const QString &texto, double x, double largura, FonteItem f, double alturaLinha)
{
    QVector<Banda> bandas;
    // One band per line, with its text at y = 0 and the band alturaLinha high, so the paginator
    // can break between any two lines.
    for (const QString &l : quebrarLinhas(texto, largura, f)) {
        Banda b;
        b.altura = alturaLinha;
        b.texto(x, 0, largura, alturaLinha, l, f);
        bandas.push_back(std::move(b));
    }
    return bandas;
}

} // namespace kemst
