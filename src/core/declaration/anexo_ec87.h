#pragma once
// Lines of the EC 87/15 annex of the current declaration: the preset of a new line, the
// checks of "&Salvar" (with the home state's ninth-of-next-month rule and its single line)
// and the deletion. Written in the editor's transaction; nothing here commits.
#include "comum/falha.h"
#include "storage/registros.h"

#include <QString>
#include <optional>

namespace kemst {

class DeclaracaoAtual;
class Interacao;

enum class CampoEC87 { DataIcms, ValorIcms, DataFcp, ValorFcp };

// A line as typed: dates DD/MM/YYYY (or DDMMYYYY, or blank), absent amounts nullopt.
struct EntradaEC87 {
    std::optional<qint64> id;   // empty for a new line
    QString dataIcms;
    std::optional<Dinheiro> valorIcms;
    QString dataFcp;
    std::optional<Dinheiro> valorFcp;
};

// "&Novo": amounts 0; for the home state both dates are the ninth of the following month
// and the cursor starts on the ICMS amount, elsewhere dates are empty and it starts on
// the ICMS due date.
struct NovaLinhaEC87 {
    EntradaEC87 linha;
    CampoEC87 cursor;
};
NovaLinhaEC87 NovaLinhaAnexoEC87(const DeclaracaoAtual &atual);

// The dates that the editor's two read-only boxes show for a line (DD/MM/YYYY; the FCP
// one empty when the line has none).
struct DatasEditorEC87 {
    QString icms;
    QString fcp;
};

// Checks and writes the line. On success the declaration's TOTICMSAMPARA takes the annex's
// FCP total and datasEditor (when given) the dates of the annex's first line.
std::optional<Falha<CampoEC87>> SalvarLinhaAnexoEC87(DeclaracaoAtual &atual, Interacao &i, const EntradaEC87 &linha,
                                                     DatasEditorEC87 *datasEditor = nullptr);
// "&Excluir": nothing when the annex has no line; otherwise asks and on Yes deletes the
// stored line (id empty for a line still being typed). Whatever the answer TOTICMSAMPARA
// takes the FCP total again. Returns whether a line was deleted.
bool ExcluirLinhaAnexoEC87(DeclaracaoAtual &atual, Interacao &i, const std::optional<qint64> &id);

} // namespace kemst
