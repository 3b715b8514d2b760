#pragma once
// Files made from a laid-out report: PDF, rich text ("Word"), spreadsheet ("Excel"),
// plain text, comma-separated text, one Windows metafile per page and an HTML page.
#include "reports/motor_relatorio.h"
#include "reports/pagina_relatorio.h"

#include <QStringList>
#include <optional>
#include <stdexcept>

namespace kemst {

enum class TipoExportacao { Pdf = 1, Word, Excel, Texto, TextoVirgula, Wmf, Html };

struct TipoArquivoRelatorio {
    TipoExportacao tipo;
    QString filtro;     // the entry of the save dialog's type list
    QString extensao;   // with the dot
};
// In the order of the save dialog.
const QVector<TipoArquivoRelatorio> &tiposExportacao();
// The type of a command-line name: pdf, doc, xls, txt, csv, wmf, htm.
std::optional<TipoExportacao> tipoPorNome(const QString &nome);

// The name with the type's extension appended unless it already ends with it (any case;
// an HTML page also takes ".html").
QString nomeComExtensao(const QString &nome, TipoExportacao tipo);

class ErroExportacao : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the whole report; returns the files written (several for the metafiles, one
// per page: the name given for page 1, then name_2.wmf, name_3.wmf, ...). Throws
// ErroExportacao when a file cannot be written.
QStringList exportarRelatorio(const DocumentoRelatorio &doc, TipoExportacao tipo, const QString &arquivo);
// The same from the report's sections: the PDF and the metafiles are laid out and
// written one page at a time, so their memory does not grow with the number of pages;
// the other types are laid out whole first.
QStringList exportarRelatorio(QVector<SecaoRelatorio> secoes, TipoExportacao tipo, const QString &arquivo);

// ---- the writers (one per type)
void gravarPdf(const DocumentoRelatorio &doc, const QString &arquivo);
// Lays out and writes one page at a time.
void gravarPdf(QVector<SecaoRelatorio> secoes, const QString &arquivo);
// The plain and comma-separated texts: UTF-8 with a byte-order mark, lines ended by CR LF.
QByteArray textoSimples(const DocumentoRelatorio &doc);
QByteArray textoVirgulas(const DocumentoRelatorio &doc);
QByteArray paginaHtml(const DocumentoRelatorio &doc);
QByteArray documentoRtf(const DocumentoRelatorio &doc);
QByteArray planilhaXls(const DocumentoRelatorio &doc);
QByteArray metarquivoWmf(const Pagina &pagina, QSizeF tamanho);

// The texts of a page grouped in lines (items whose vertical centres are within 3
// points), each line ordered from left to right; what the row-based files are built on.
QVector<QVector<const ItemPagina *>> linhasDaPagina(const Pagina &p);
// Where a text is anchored horizontally: its left edge, centre or right edge.
double ancoraHorizontal(const ItemPagina &i);

} // namespace kemst
