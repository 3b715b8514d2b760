// The picture export: one Windows metafile per page (placeable header, coordinates in
// twips), texts in Windows-1252 with their font, lines and ellipses as drawn.
#include "reports/exportacao_relatorio.h"

#include "storage/texto1252.h"

#include <cmath>

namespace kemst {

namespace {

// Collects little-endian words and whole records. maior keeps the size, in words, of the largest
// record written, which the metafile header needs.
class Registros {
public:
    void u16(quint16 v) { d.append(char(v & 0xFF)); d.append(char(v >> 8)); }
    void s16(qint16 v) { u16(quint16(v)); }
    void u32(quint32 v) { u16(quint16(v & 0xFFFF)); u16(quint16(v >> 16)); }
    // One record: size in 16-bit words (with the 6-byte head), function, parameters.
    void registro(quint16 funcao, const QByteArray &params)
    {
        QByteArray p = params;
        // Sizes are counted in 16-bit words, so an odd parameter block gets one zero byte.
        if (p.size() % 2)
            p.append('\0');
        // The 3 words are the 4-byte size and the 2-byte function. SETMAPMODE with one parameter
        // word is 4 words.
        const quint32 palavras = quint32(3 + p.size() / 2);
        maior = std::max(maior, palavras);
        u32(palavras);
        u16(funcao);
        d.append(p);
    }
    QByteArray d;
    quint32 maior = 0;
};

// Each value becomes one little-endian 16-bit word; negatives wrap to two's complement, so -160 is
// written as 0xFF60.
QByteArray p16(std::initializer_list<int> valores)
{
    QByteArray b;
    for (int v : valores) {
        b.append(char(quint16(v) & 0xFF));
        b.append(char(quint16(v) >> 8));
    }
    return b;
}

// Points to twips, kept in 16 bits, the unit of every coordinate in these records.
qint16 tw(double pontos) { return qint16(std::lround(pontos * 20)); }

} // namespace

QByteArray metarquivoWmf(const Pagina &pagina, QSizeF tamanho)
{
    Registros r;
    r.registro(0x0103, p16({8}));                                        // SETMAPMODE anisotropic
    r.registro(0x020B, p16({0, 0}));                                     // SETWINDOWORG
    // The window extent is the page size in twips, the same box as the placeable header. As in
    // every record here, y comes before x.
    r.registro(0x020C, p16({tw(tamanho.height()), tw(tamanho.width())})); // SETWINDOWEXT
    r.registro(0x0102, p16({1}));                                        // SETBKMODE transparent
    r.registro(0x012E, p16({0}));                                        // SETTEXTALIGN top-left
    // Pen and brush are created once and stay selected for the whole page as objects 0 and 1.
    r.registro(0x02FA, p16({0, 10, 0}) + p16({0, 0}));                   // CREATEPENINDIRECT → object 0
    r.registro(0x012D, p16({0}));                                        // SELECTOBJECT pen
    r.registro(0x02FC, p16({1}) + p16({0, 0}) + p16({0}));               // CREATEBRUSHINDIRECT null → 1
    r.registro(0x012D, p16({1}));
    // object 2 is the font of the moment: created, selected, deleted when it changes
    FonteItem atual{-1, false};
    for (const ItemPagina &i : pagina.itens) {
        switch (i.tipo) {
        case ItemPagina::Texto: {
            if (i.texto.isEmpty())
                break;
            // Texts that follow with the same font reuse object 2. A change deletes it first so
            // that the next font is created in the same slot.
            if (!(i.fonte == atual)) {
                if (atual.tamanho > 0)
                    r.registro(0x01F0, p16({2}));                          // DELETEOBJECT
                // The height is negative, which in Windows font mapping asks for the character
                // height rather than the cell height. The weight is 700 for bold and 400
                // otherwise.
                QByteArray lf = p16({-tw(i.fonte.tamanho), 0, 0, 0, i.fonte.negrito ? 700 : 400});
                lf.append(QByteArray::fromHex("0000000000000022"));       // italic…pitch, family swiss
                QByteArray nome("DejaVu Sans");
                // The face name takes a fixed 32-byte field, padded with zeros.
                nome.append(QByteArray(32 - nome.size(), '\0'));
                r.registro(0x02FB, lf + nome);                              // CREATEFONTINDIRECT → 2
                r.registro(0x012D, p16({2}));
                atual = i.fonte;
            }
            // SETTEXTALIGN anchors each text at its top-left, so alignment is worked out here from
            // the measured width: a right-aligned text 50 points wide in a box whose right edge is
            // at 300 starts at x = 250.
            const double largura = larguraTexto(i.texto, i.fonte);
            double x = i.area.left();
            if (i.alinhamento & Qt::AlignRight)
                x = i.area.right() - largura;
            else if (i.alinhamento & Qt::AlignHCenter)
                x = i.area.center().x() - largura / 2;
            // Starts the text 0.6 of its size above the box's centre: a 10-point text in a box
            // centred at 100 starts at y = 94.
            const double y = i.area.center().y() - i.fonte.tamanho * 0.6;
            QByteArray texto = paraWin1252(i.texto);
            // TEXTOUT takes the byte count, then the string padded to an even length, then y and
            // x.
            QByteArray params = p16({int(texto.size())}) + texto;
            if (params.size() % 2)
                params.append('\0');
            params += p16({tw(y), tw(x)});
            r.registro(0x0521, params);                                    // TEXTOUT
            break;
        }
        case ItemPagina::Linha:
            // Banda::linha builds the area from its two points without reordering them, so
            // top/left are the start and bottom/right the end, even for a line that runs up or to
            // the left.
            r.registro(0x0214, p16({tw(i.area.top()), tw(i.area.left())}));     // MOVETO
            r.registro(0x0213, p16({tw(i.area.bottom()), tw(i.area.right())})); // LINETO
            break;
        case ItemPagina::Elipse:
            r.registro(0x0418, p16({tw(i.area.bottom()), tw(i.area.right()), tw(i.area.top()), tw(i.area.left())}));
            break;
        case ItemPagina::Imagem: {
            // STRETCHDIB with a 24-bit bottom-up device-independent bitmap
            const QImage img = i.imagem.convertToFormat(QImage::Format_RGB888);
            // Each bitmap row is padded to a multiple of 4 bytes: 5 pixels give 15 bytes, padded
            // to 16.
            const int w = img.width(), h = img.height(), linha = (w * 3 + 3) / 4 * 4;
            QByteArray dib = p16({40, 0}) + p16({w, 0}) + p16({h, 0}) + p16({1, 24}) + p16({0, 0}) +
                             p16({linha * h & 0xFFFF, (linha * h) >> 16}) + p16({2835, 0, 2835, 0}) + p16({0, 0, 0, 0});
            // The rows go bottom-up, and each pixel is turned from Qt's R,G,B order into B,G,R.
            for (int y = h - 1; y >= 0; --y) {
                const uchar *o = img.constScanLine(y);
                QByteArray l(linha, '\0');
                for (int x = 0; x < w; ++x) {
                    l[3 * x] = char(o[3 * x + 2]);
                    l[3 * x + 1] = char(o[3 * x + 1]);
                    l[3 * x + 2] = char(o[3 * x]);
                }
                dib += l;
            }
            // The destination size and top-left come from the item's area, so the bitmap is
            // stretched to fill it whatever its pixel size.
            r.registro(0x0F43, p16({0x0020, 0x00CC, 0, h, w, 0, 0, tw(i.area.height()), tw(i.area.width()),
                                    tw(i.area.top()), tw(i.area.left())}) + dib);
            break;
        }
        }
    }
    // The closing record of 3 words also counts toward maior.
    r.registro(0x0000, {});                                                 // EOF

    // header of the metafile proper (9 words)
    Registros h;
    h.u16(1);
    h.u16(9);
    h.u16(0x0300);
    // This total covers the 9-word header and the records but not the placeable header. Every
    // record has an even size, so dividing by 2 is exact.
    h.u32(quint32(9 + r.d.size() / 2));
    h.u16(3);
    h.u32(r.maior);
    h.u16(0);

    // placeable header: bounding box in twips, 1440 per inch, and its checksum
    Registros a;
    a.u32(0x9AC6CDD7);
    a.u16(0);
    a.s16(0);
    a.s16(0);
    a.s16(tw(tamanho.width()));
    a.s16(tw(tamanho.height()));
    a.u16(1440);
    a.u32(0);
    quint16 soma = 0;
    // The checksum is the XOR of the 10 words written just above: the key (2 words), handle, the 4
    // box words, units per inch and the 2 reserved words.
    for (int k = 0; k < 10; ++k)
        soma ^= quint16(quint8(a.d[2 * k]) | (quint8(a.d[2 * k + 1]) << 8));
    a.u16(soma);
    // The order is placeable header, then the metafile header, then the records.
    return a.d + h.d + r.d;
}

} // namespace kemst
