// The "Excel" export: a BIFF8 workbook (the .xls format) inside a compound document,
// one sheet, one cell per printed text; amounts are number cells shown as "#,##0.00".
// A line of the report is a row; the columns are the distinct horizontal anchors of the
// texts, so the values of a table fall in the same column on every page.
#include "reports/exportacao_relatorio.h"

#include "storage/dinheiro.h"

#include <QMap>
#include <QRegularExpression>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <optional>

namespace kemst {

namespace {

// Little-endian byte writer. registro writes a record as its type, its data size in 16 bits, then
// the data.
class Gravador {
public:
    void u8(quint8 v) { d.append(char(v)); }
    void u16(quint16 v) { u8(quint8(v & 0xFF)); u8(quint8(v >> 8)); }
    void u32(quint32 v) { u16(quint16(v & 0xFFFF)); u16(quint16(v >> 16)); }
    void bytes(const QByteArray &b) { d.append(b); }
    void registro(quint16 tipo, const QByteArray &dados)
    {
        u16(tipo);
        u16(quint16(dados.size()));
        bytes(dados);
    }
    QByteArray d;
};

// Runs f on a new writer and returns what it wrote, so that a record's body can be built inline.
QByteArray dados(const std::function<void(Gravador &)> &f)
{
    Gravador g;
    f(g);
    return g.d;
}

// UTF-16 little-endian code units with no terminator. A character outside the basic plane is
// already two QChars here and comes out as its pair.
QByteArray utf16(const QString &t)
{
    QByteArray b;
    for (QChar c : t) {
        b.append(char(c.unicode() & 0xFF));
        b.append(char(c.unicode() >> 8));
    }
    return b;
}

QByteArray fonte(bool negrito)
{
    return dados([&](Gravador &g) {
        g.u16(160);                    // 8 points, in twips
        g.u16(0);
        g.u16(0x7FFF);
        g.u16(negrito ? 700 : 400);
        g.u16(0);
        g.u8(0); g.u8(0); g.u8(0); g.u8(0);
        const QString nome = QStringLiteral("Arial");
        // The name's length is counted in characters. The byte 1 goes with the two-byte characters
        // that follow, the same pattern used for the sheet name and the text cells.
        g.u8(quint8(nome.size()));
        g.u8(1);
        g.bytes(utf16(nome));
    });
}

// One cell format: font index, number format, then fixed settings. estilo picks one of two fixed
// variants: one for the 15 leading entries, the other for the 4 entries the cells use.
QByteArray xf(quint16 fonteIndice, bool estilo, quint16 formato = 0)
{
    return dados([&](Gravador &g) {
        g.u16(fonteIndice);
        g.u16(formato);                 // 0 General, 4 "#,##0.00"
        g.u16(estilo ? 0xFFF5 : 0x0001);
        g.u8(0x20);                     // bottom aligned
        g.u8(0);
        g.u8(0);
        g.u8(estilo ? 0 : 0xF8);
        g.u32(0);
        g.u32(0);
        g.u16(0x20C0);
    });
}

// A compound document holding one stream called "Workbook" (512-byte sectors, no mini
// stream: the workbook is padded to at least 4096 bytes).
QByteArray documentoComposto(QByteArray fluxo)
{
    if (fluxo.size() < 4096)
        fluxo.append(QByteArray(4096 - fluxo.size(), '\0'));
    // The size recorded in the directory includes the padding up to 4096 bytes but not the padding
    // up to a whole sector.
    const quint32 tamanho = quint32(fluxo.size());
    if (fluxo.size() % 512)
        fluxo.append(QByteArray(512 - fluxo.size() % 512, '\0'));
    const quint32 setoresFluxo = quint32(fluxo.size() / 512);
    // Each FAT sector holds 128 entries and must cover itself, the directory sector and the
    // stream. A 4096-byte stream is 8 sectors, and 1 × 128 ≥ 1 + 1 + 8, so one FAT sector is
    // enough.
    quint32 setoresFat = 1;
    while (setoresFat * 128 < setoresFat + 1 + setoresFluxo)
        ++setoresFat;
    // The header has room for only 109 FAT sector numbers, and no further FAT list is written.
    if (setoresFat > 109)
        throw ErroExportacao("relatório grande demais para uma planilha");
    constexpr quint32 Livre = 0xFFFFFFFF, Fim = 0xFFFFFFFE, SetorFat = 0xFFFFFFFD;
    // Sector layout: the FAT sectors first, then one directory sector, then the stream.
    const quint32 dir = setoresFat, inicioFluxo = setoresFat + 1;

    Gravador h;
    h.bytes(QByteArray::fromHex("D0CF11E0A1B11AE1"));
    h.bytes(QByteArray(16, '\0'));
    h.u16(0x003E); h.u16(0x0003); h.u16(0xFFFE); h.u16(9); h.u16(6);
    h.bytes(QByteArray(6, '\0'));
    h.u32(0);            // directory sectors (version 3)
    h.u32(setoresFat);
    h.u32(dir);
    h.u32(0);
    h.u32(4096);
    h.u32(Fim); h.u32(0);   // no mini FAT
    h.u32(Fim); h.u32(0);   // no further FAT list
    // The header's 109-entry FAT list: sectors 0 to setoresFat-1, and free for the rest.
    for (quint32 i = 0; i < 109; ++i)
        h.u32(i < setoresFat ? i : Livre);

    // FAT sectors are marked as such. The directory is a one-sector chain, and the stream sectors
    // chain one to the next. With one FAT sector and 8 stream sectors, entries 2 to 8 point to 3
    // to 9, and entry 9 is Fim.
    Gravador fat;
    for (quint32 i = 0; i < setoresFat; ++i)
        fat.u32(SetorFat);
    fat.u32(Fim);
    for (quint32 i = 0; i < setoresFluxo; ++i)
        fat.u32(i + 1 < setoresFluxo ? inicioFluxo + i + 1 : Fim);
    while (fat.d.size() < int(setoresFat * 512))
        fat.u32(Livre);

    // A 128-byte directory entry: the name in UTF-16 padded to 64 bytes, its length in bytes with
    // the terminator (0 when empty), the type, a fixed byte, no siblings, the child, 36 zero
    // bytes, then the start sector and size.
    const auto entrada = [](Gravador &g, const QString &nome, quint8 tipo, quint32 filho, quint32 inicio, quint32 tam) {
        QByteArray n = utf16(nome);
        const int bytesNome = nome.isEmpty() ? 0 : int(n.size()) + 2;
        n.append(QByteArray(64 - n.size(), '\0'));
        g.bytes(n);
        g.u16(quint16(bytesNome));
        g.u8(tipo);
        g.u8(1);
        g.u32(0xFFFFFFFF); g.u32(0xFFFFFFFF); g.u32(filho);
        g.bytes(QByteArray(16 + 4 + 16, '\0'));
        g.u32(inicio);
        g.u32(tam); g.u32(0);
    };
    Gravador d;
    // The root's only child is entry 1, the Workbook. The two empty entries fill the 512-byte
    // directory sector (4 × 128).
    entrada(d, QStringLiteral("Root Entry"), 5, 1, Fim, 0);
    entrada(d, QStringLiteral("Workbook"), 2, 0xFFFFFFFF, inicioFluxo, tamanho);
    entrada(d, QString(), 0, 0xFFFFFFFF, 0, 0);
    entrada(d, QString(), 0, 0xFFFFFFFF, 0, 0);

    // The header is exactly 512 bytes (24 + 10 + 6 + 36 + 436), so sector 0 starts right after it.
    return h.d + fat.d + d.d + fluxo;
}

// An amount as printed ("1.234,56", "-0,50"): its value. Anything else (registrations,
// CNPJ, invoice numbers, dates, codes with leading zeros) stays text.
std::optional<double> valorDaCelula(const QString &texto)
{
    // Optional minus, 1 to 3 digits, dot-separated groups of three and exactly two decimals after
    // a comma. "1234,56" without the dot and "007" do not match, so they stay text.
    static const QRegularExpression valor(QStringLiteral("^-?\\d{1,3}(\\.\\d{3})*,\\d{2}$"));
    if (!valor.match(texto).hasMatch())
        return std::nullopt;
    const std::optional<Dinheiro> d = Dinheiro::deTexto(texto);
    if (!d)
        return std::nullopt;
    return double(d->bruto()) / double(Dinheiro::Escala);
}

} // namespace

QByteArray planilhaXls(const DocumentoRelatorio &doc)
{
    struct Celula {
        quint16 linha, coluna;
        QString texto;
        bool negrito;
        std::optional<double> valor; // an amount: a number cell
    };
    QVector<Celula> celulas;
    // Anchors are gathered across the whole document before any column is numbered, so a given
    // anchor maps to the same column on every page. QMap's ordering makes the columns run left to
    // right.
    QMap<int, int> colunas; // anchor (whole points) → column
    QVector<QPair<int, QVector<const ItemPagina *>>> linhas;
    int linha = 0;
    for (const Pagina &p : doc.paginas) {
        for (const auto &l : linhasDaPagina(p)) {
            for (const ItemPagina *i : l)
                colunas.insert(int(std::lround(ancoraHorizontal(*i))), 0);
            linhas.push_back({linha++, l});
        }
        // This also leaves a blank row after the last page, and that row is counted in linha.
        ++linha; // an empty row between pages
    }
    // A sheet holds at most 65536 rows.
    if (linha > 65536)
        throw ErroExportacao("relatório com linhas demais para uma planilha");
    int c = 0;
    // Columns are numbered in the order of their anchors and capped at 255, so any anchors past
    // the 256th all share the last column.
    for (auto it = colunas.begin(); it != colunas.end(); ++it)
        it.value() = std::min(c++, 255);
    quint16 ultimaColuna = 0;
    for (const auto &[n, l] : linhas) {
        int anterior = -1;
        for (const ItemPagina *i : l) {
            int col = colunas.value(int(std::lround(ancoraHorizontal(*i))));
            // A column is at least one past the previous text's column, so two texts of one line
            // anchored at the same rounded point (say 40) land in columns 0 and 1 instead of one
            // cell.
            col = std::min(std::max(col, anterior + 1), 255);
            anterior = col;
            const QString texto = i->texto.trimmed();
            // The cell keeps at most 255 characters, but the amount is read from the whole trimmed
            // text.
            celulas.push_back({quint16(n), quint16(col), texto.left(255), i->fonte.negrito, valorDaCelula(texto)});
            ultimaColuna = std::max(ultimaColuna, quint16(col));
        }
    }

    // The opening record of each part; tipo tells the workbook globals apart from the sheet.
    const auto bof = [](quint16 tipo) {
        return dados([&](Gravador &g) {
            g.u16(0x0600); g.u16(tipo); g.u16(0x0DBB); g.u16(0x07CC); g.u32(0); g.u32(0x06);
        });
    };
    Gravador glob;
    glob.registro(0x0809, bof(0x0005));
    glob.registro(0x0042, dados([](Gravador &g) { g.u16(1200); }));
    glob.registro(0x003D, dados([](Gravador &g) {
        g.u16(0); g.u16(0); g.u16(0x3000); g.u16(0x2000); g.u16(0x0038); g.u16(0); g.u16(0); g.u16(1); g.u16(0x0258);
    }));
    for (int i = 0; i < 4; ++i)
        glob.registro(0x0031, fonte(false));
    glob.registro(0x0031, fonte(true)); // index 5 (index 4 does not exist)
    // 15 style entries come first, so the cell formats are 15 to 18, the indexes the cell records
    // use.
    for (int i = 0; i < 15; ++i)
        glob.registro(0x00E0, xf(0, true));
    glob.registro(0x00E0, xf(0, false)); // 15: cells
    glob.registro(0x00E0, xf(5, false)); // 16: bold cells
    glob.registro(0x00E0, xf(0, false, 4)); // 17: amounts, "#,##0.00"
    glob.registro(0x00E0, xf(5, false, 4)); // 18: bold amounts
    glob.registro(0x0293, dados([](Gravador &g) { g.u16(0x8000); g.u8(0); g.u8(0xFF); }));
    const QString nomePlanilha = QStringLiteral("Relatório");
    // Offset of the sheet record's first data field, just past its 4-byte head. It holds the
    // sheet's stream position, known only once the globals are complete, so 0 is written now and
    // patched below.
    const int posBoundsheet = int(glob.d.size()) + 4;
    glob.registro(0x0085, dados([&](Gravador &g) {
        g.u32(0);
        g.u8(0); g.u8(0);
        g.u8(quint8(nomePlanilha.size())); g.u8(1);
        g.bytes(utf16(nomePlanilha));
    }));
    glob.registro(0x000A, {});

    Gravador folha;
    folha.registro(0x0809, bof(0x0010));
    folha.registro(0x0200, dados([&](Gravador &g) {
        // The row range ends one past the last row, counting the trailing blank row and never
        // below 1. The column range ends one past ultimaColuna.
        g.u32(0); g.u32(quint32(std::max(linha, 1))); g.u16(0); g.u16(quint16(ultimaColuna + 1)); g.u16(0);
    }));
    folha.registro(0x023E, dados([](Gravador &g) {
        g.u16(0x06B6); g.u16(0); g.u16(0); g.u32(0x40); g.u16(0); g.u16(0); g.u32(0);
    }));
    for (const Celula &x : celulas)
        if (x.valor)
            folha.registro(0x0203, dados([&](Gravador &g) {
                g.u16(x.linha); g.u16(x.coluna); g.u16(x.negrito ? 18 : 17);
                quint64 bits;
                // memcpy takes the double's bit pattern, which is then written as two 32-bit
                // halves, low half first.
                std::memcpy(&bits, &*x.valor, sizeof bits);
                g.u32(quint32(bits & 0xFFFFFFFF)); g.u32(quint32(bits >> 32));
            }));
        else
            folha.registro(0x0204, dados([&](Gravador &g) {
            g.u16(x.linha); g.u16(x.coluna); g.u16(x.negrito ? 16 : 15);
            // A text cell: its character count, the flag byte, then the UTF-16 characters.
            g.u16(quint16(x.texto.size())); g.u8(1);
            g.bytes(utf16(x.texto));
        }));
    folha.registro(0x000A, {});

    QByteArray livro = glob.d;
    // The sheet starts right after the globals, so its position is the size of the globals.
    qToLittleEndian<quint32>(quint32(glob.d.size()), livro.data() + posBoundsheet);
    livro += folha.d;
    return documentoComposto(livro);
}

} // namespace kemst
