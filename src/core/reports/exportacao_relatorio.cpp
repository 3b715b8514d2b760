/*
 * Writes a laid-out report to each file type the preview offers, and groups page texts into visual
 * lines for the exporters that need reading order. Input is either a finished DocumentoRelatorio
 * or report sections; for sections, PDF and WMF pull pages one at a time from a Paginador through
 * a callback so the whole document is never built, while every other type first builds it with
 * montarDocumento. Byte-producing exports go through gravarArquivo, and every failure is thrown as
 * ErroExportacao. The text and web exports rebuild lines from item positions with linhasDaPagina.
 */
#include "reports/exportacao_relatorio.h"

#include "reports/motor_relatorio.h"

#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

namespace kemst {

namespace {

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
// short write leaves an existing file as it was; the error text goes into the exception.
void gravarArquivo(const QString &arquivo, const QByteArray &dados)
{
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size() || !f.commit())
        throw ErroExportacao(f.errorString().toStdString());
}

// The left margin is column zero of the plain-text export.
const double MargemTexto = MargensRelatorio.left();

// Text files of the preview are read by people's programs (LibreOffice, Excel), which
// take UTF-8 without asking when the file starts with the byte-order mark.
QByteArray utf8ComMarca(const QString &t) { return QByteArrayLiteral("\xEF\xBB\xBF") + t.toUtf8(); }

} // namespace

// nomeComExtensao indexes this list by the enum value minus one, so the entries must follow
// TipoExportacao's numbering starting at 1.
const QVector<TipoArquivoRelatorio> &tiposExportacao()
{
    static const QVector<TipoArquivoRelatorio> tipos{
        {TipoExportacao::Pdf, QStringLiteral("Arquivo PDF (*.pdf)"), QStringLiteral(".pdf")},
        {TipoExportacao::Word, QStringLiteral("Arquivo Word (*.doc)"), QStringLiteral(".doc")},
        {TipoExportacao::Excel, QStringLiteral("Arquivo Excel (*.xls)"), QStringLiteral(".xls")},
        {TipoExportacao::Texto, QStringLiteral("Arquivo Texto (*.txt)"), QStringLiteral(".txt")},
        {TipoExportacao::TextoVirgula, QStringLiteral("Arquivo Texto Separado por Vírgula(*.txt)"), QStringLiteral(".txt")},
        {TipoExportacao::Wmf, QStringLiteral("Imagem WMF (*.wmf)"), QStringLiteral(".wmf")},
        {TipoExportacao::Html, QStringLiteral("Página Web (*.htm)"), QStringLiteral(".htm")},
    };
    return tipos;
}

// Case-insensitive; "csv" maps to the comma-separated type even though that type's extension is
// ".txt". Unknown names give nullopt.
std::optional<TipoExportacao> tipoPorNome(const QString &nome)
{
    const QString n = nome.toLower();
    if (n == QStringLiteral("pdf")) return TipoExportacao::Pdf;
    if (n == QStringLiteral("doc")) return TipoExportacao::Word;
    if (n == QStringLiteral("xls")) return TipoExportacao::Excel;
    if (n == QStringLiteral("txt")) return TipoExportacao::Texto;
    if (n == QStringLiteral("csv")) return TipoExportacao::TextoVirgula;
    if (n == QStringLiteral("wmf")) return TipoExportacao::Wmf;
    if (n == QStringLiteral("htm") || n == QStringLiteral("html")) return TipoExportacao::Html;
    return std::nullopt;
}

// Appends the type's extension unless the name already ends with it in any case; web pages also
// accept ".html". E.g. "rel" with Pdf → "rel.pdf", while "REL.PDF" is kept.
QString nomeComExtensao(const QString &nome, TipoExportacao tipo)
{
    const QString ext = tiposExportacao().at(int(tipo) - 1).extensao;
    if (nome.endsWith(ext, Qt::CaseInsensitive))
        return nome;
    if (tipo == TipoExportacao::Html && nome.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive))
        return nome;
    return nome + ext;
}

// The x a text is pinned to by its alignment: right edge, centre or left edge.
double ancoraHorizontal(const ItemPagina &i)
{
    if (i.alinhamento & Qt::AlignRight)
        return i.area.right();
    if (i.alinhamento & Qt::AlignHCenter)
        return i.area.center().x();
    return i.area.left();
}

// Sorted by vertical centre, non-blank texts start a new line when their centre is more than 3
// points below that of the line's first item, so items of slightly different height still join one
// line; each line is then ordered left to right. The result points into p.itens.
QVector<QVector<const ItemPagina *>> linhasDaPagina(const Pagina &p)
{
    QVector<const ItemPagina *> textos;
    for (const ItemPagina &i : p.itens)
        if (i.tipo == ItemPagina::Texto && !i.texto.trimmed().isEmpty())
            textos << &i;
    std::stable_sort(textos.begin(), textos.end(),
                     [](const ItemPagina *a, const ItemPagina *b) { return a->area.center().y() < b->area.center().y(); });
    QVector<QVector<const ItemPagina *>> linhas;
    double centro = -1e9;
    for (const ItemPagina *i : textos) {
        // Measured from the first item of the line, not the last, so a run of items each 2 points
        // lower cannot chain into one endless line.
        if (linhas.isEmpty() || i->area.center().y() - centro > 3) {
            linhas.push_back({});
            centro = i->area.center().y();
        }
        linhas.back() << i;
    }
    for (auto &l : linhas)
        std::stable_sort(l.begin(), l.end(), [](const ItemPagina *a, const ItemPagina *b) {
            return a->area.left() < b->area.left();
        });
    return linhas;
}

namespace {

// Writes the pages that `proxima` hands over, one at a time, until it hands none.
void gravarPaginasPdf(const QString &arquivo, const std::function<const Pagina *()> &proxima)
{
    // Opening the file first turns an unwritable path into an ErroExportacao with the system's
    // message before the PDF writer exists; it also empties any existing file.
    QFile teste(arquivo);
    if (!teste.open(QIODevice::WriteOnly))
        throw ErroExportacao(teste.errorString().toStdString());
    teste.close();
    QPdfWriter pdf(arquivo);
    pdf.setCreator(QStringLiteral("KEM-ST"));
    pdf.setTitle(QFileInfo(arquivo).completeBaseName());
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    // At 720 dpi the painter is scaled by 10, so page items given in points map onto device units.
    pdf.setResolution(720);
    QPainter p;
    if (!p.begin(&pdf))
        throw ErroExportacao("não foi possível iniciar o PDF");
    const double escala = pdf.resolution() / 72.0;
    bool primeira = true;
    while (const Pagina *pagina = proxima()) {
        // A page break only between pages: the writer already starts with one open page.
        if (!primeira)
            pdf.newPage();
        primeira = false;
        // save/restore keeps the scale from accumulating from page to page.
        p.save();
        p.scale(escala, escala);
        desenharPagina(p, *pagina);
        p.restore();
    }
    if (!p.end())
        throw ErroExportacao("não foi possível concluir o PDF");
}

// One file per page: the first keeps the given name, later ones get _2, _3 … before the extension,
// e.g. "rel.wmf", "rel_2.wmf". A name without a suffix is used as it is for the first page, while
// later pages get ".wmf". Each written name is appended to arquivos.
void gravarWmf(const QString &arquivo, QSizeF tamanho, const std::function<const Pagina *()> &proxima,
               QStringList &arquivos)
{
    const QFileInfo fi(arquivo);
    const QString base = fi.path() + u'/' + fi.completeBaseName();
    const QString ext = fi.suffix().isEmpty() ? QStringLiteral(".wmf") : u'.' + fi.suffix();
    int i = 0;
    while (const Pagina *pagina = proxima()) {
        const QString nome = i == 0 ? arquivo : base + u'_' + QString::number(i + 1) + ext;
        gravarArquivo(nome, metarquivoWmf(*pagina, tamanho));
        arquivos << nome;
        ++i;
    }
}

// The pages of a laid-out document, one after the other.
std::function<const Pagina *()> paginasDe(const DocumentoRelatorio &doc)
{
    // Captures doc by reference, so the callback must not outlive the document; it returns each
    // page in turn, then nullptr after the last.
    return [&doc, i = qsizetype(0)]() mutable { return i < doc.paginas.size() ? &doc.paginas[i++] : nullptr; };
}

// The pages of a report laid out as they are asked for; only the last one is kept.
class PaginasSobDemanda {
public:
    // Holds only the latest page in atual_, so the pointer returned by the callback is replaced at
    // the next call and each page must be finished before asking for another. The callback
    // captures this, so this object must outlive it.
    explicit PaginasSobDemanda(QVector<SecaoRelatorio> secoes) : paginador_(std::move(secoes)) {}
    QSizeF tamanho() const { return paginador_.tamanho(); }
    std::function<const Pagina *()> proxima()
    {
        return [this]() -> const Pagina * {
            if (paginador_.concluido())
                return nullptr;
            atual_ = paginador_.proximaPagina();
            return &atual_;
        };
    }

private:
    Paginador paginador_;
    Pagina atual_;
};

} // namespace

void gravarPdf(const DocumentoRelatorio &doc, const QString &arquivo) { gravarPaginasPdf(arquivo, paginasDe(doc)); }

void gravarPdf(QVector<SecaoRelatorio> secoes, const QString &arquivo)
{
    PaginasSobDemanda paginas(std::move(secoes));
    gravarPaginasPdf(arquivo, paginas.proxima());
}

// Places each text at a character column from its anchor, (anchor − margin) / 4.5 rounded, moved
// left by its whole length when right-aligned or by half when centred; e.g. a left-aligned text at
// margin + 45 starts at column 10. Pages are separated by a form feed and lines end in CR LF.
QByteArray textoSimples(const DocumentoRelatorio &doc)
{
    // one character per 4.5 points: 8-point texts keep their columns
    constexpr double Coluna = 4.5;
    QString saida;
    for (int n = 0; n < doc.paginas.size(); ++n) {
        if (n > 0)
            saida += u'\f';
        for (const auto &linha : linhasDaPagina(doc.paginas[n])) {
            QString l;
            for (const ItemPagina *i : linha) {
                const QString t = i->texto;
                int inicio = int(std::lround((ancoraHorizontal(*i) - MargemTexto) / Coluna));
                if (i->alinhamento & Qt::AlignRight)
                    inicio -= int(t.size());
                else if (i->alinhamento & Qt::AlignHCenter)
                    inicio -= int(t.size()) / 2;
                // A text never starts before one space after the previous one, so overlapping
                // texts are pushed right.
                inicio = std::max(inicio, l.isEmpty() ? 0 : int(l.size()) + 1);
                l += QString(inicio - l.size(), u' ') + t;
            }
            saida += l + QStringLiteral("\r\n");
        }
    }
    return utf8ComMarca(saida);
}

// Each visual line becomes one record of its trimmed texts; a field holding a comma, a quote or a
// newline is wrapped in quotes with inner quotes doubled. Pages are not separated.
QByteArray textoVirgulas(const DocumentoRelatorio &doc)
{
    QString saida;
    for (const Pagina &p : doc.paginas)
        for (const auto &linha : linhasDaPagina(p)) {
            QStringList campos;
            for (const ItemPagina *i : linha) {
                QString t = i->texto.trimmed();
                if (t.contains(u',') || t.contains(u'"') || t.contains(u'\n'))
                    t = u'"' + QString(t).replace(u'"', QStringLiteral("\"\"")) + u'"';
                campos << t;
            }
            saida += campos.join(u',') + QStringLiteral("\r\n");
        }
    return utf8ComMarca(saida);
}

// Returns the names of the files written: the one given, except for WMF, which writes one per
// page.
QStringList exportarRelatorio(const DocumentoRelatorio &doc, TipoExportacao tipo, const QString &arquivo)
{
    switch (tipo) {
    case TipoExportacao::Pdf:
        gravarPdf(doc, arquivo);
        return {arquivo};
    case TipoExportacao::Word:
        gravarArquivo(arquivo, documentoRtf(doc));
        return {arquivo};
    case TipoExportacao::Excel:
        gravarArquivo(arquivo, planilhaXls(doc));
        return {arquivo};
    case TipoExportacao::Texto:
        gravarArquivo(arquivo, textoSimples(doc));
        return {arquivo};
    case TipoExportacao::TextoVirgula:
        gravarArquivo(arquivo, textoVirgulas(doc));
        return {arquivo};
    case TipoExportacao::Html:
        gravarArquivo(arquivo, paginaHtml(doc));
        return {arquivo};
    case TipoExportacao::Wmf: {
        QStringList arquivos;
        gravarWmf(arquivo, doc.tamanho, paginasDe(doc), arquivos);
        return arquivos;
    }
    }
    // Reached only for a value outside the enumeration.
    throw ErroExportacao("tipo de arquivo desconhecido");
}

// With sections, PDF and WMF paginate on demand; every other type needs the whole document first.
QStringList exportarRelatorio(QVector<SecaoRelatorio> secoes, TipoExportacao tipo, const QString &arquivo)
{
    switch (tipo) {
    case TipoExportacao::Pdf:
        gravarPdf(std::move(secoes), arquivo);
        return {arquivo};
    case TipoExportacao::Wmf: {
        PaginasSobDemanda paginas(std::move(secoes));
        QStringList arquivos;
        gravarWmf(arquivo, paginas.tamanho(), paginas.proxima(), arquivos);
        return arquivos;
    }
    default:
        return exportarRelatorio(montarDocumento(std::move(secoes)), tipo, arquivo);
    }
}

} // namespace kemst
