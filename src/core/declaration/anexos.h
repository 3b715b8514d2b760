#pragma once
// Saving and deleting the lines of Annexes 1, 2 (returned goods, reimbursements) and 3
// (transfers) of the current declaration, with the checks their windows make. Lines are
// written in the editor's transaction; nothing here commits.
#include "comum/falha.h"
#include "storage/registros.h"

#include <QString>
#include <optional>

namespace kemst {

class DeclaracaoAtual;
class Interacao;

enum class CampoAnexo12 { Numero, Inscricao, Data, Valor, Serie };
enum class CampoAnexo3 { Inscricao, Base, Icms };

// The invoice number as stored: trimmed, read as a number and filled with zeros on the
// left to 9 characters; text that is not a number gives "000000000".
QString normalizarNumeroNota(const QString &digitado);

// An Annex 1 or 2 line as typed. The date may be DD/MM/YYYY or DDMMYYYY; an absent value
// (box left empty) is nullopt.
struct EntradaAnexo12 {
    QString numero;
    QString serie;
    QString inscricao;
    QString dataEmissao;
    std::optional<Dinheiro> valor;
};

// The identity of a stored line as read before editing began.
struct ChaveLinhaAnexo12 {
    QString numero;
    QString inscricao;
    QString dataEmissao;   // DDMMYYYY
};

// Checks and writes the line (anexo 1 or 2); antiga is empty for a new line. Asks (through
// i) when the line's registration is the declaration's own. On success the annex total
// is carried into the declaration (DEVOLUCAO or RESSARCIM) and the totals recalculated.
std::optional<Falha<CampoAnexo12>> SalvarLinhaAnexo12(DeclaracaoAtual &atual, Interacao &i, int anexo,
                                                      const EntradaAnexo12 &linha,
                                                      const std::optional<ChaveLinhaAnexo12> &antiga);
// "&Excluir": nothing when the annex has no line; otherwise asks, and on Yes deletes the
// stored line (none for a line still being typed) and carries the total again.
// Returns whether the user confirmed.
bool ExcluirLinhaAnexo12(DeclaracaoAtual &atual, Interacao &i, int anexo, const std::optional<ChaveLinhaAnexo12> &linha);

struct EntradaAnexo3 {
    QString inscricao;
    std::optional<Dinheiro> base;
    std::optional<Dinheiro> icms;
};

// Checks and writes the Annex 3 line; antiga (the old DESTCGCTE) is empty for a new line.
std::optional<Falha<CampoAnexo3>> SalvarLinhaAnexo3(DeclaracaoAtual &atual, const EntradaAnexo3 &linha,
                                                    const std::optional<QString> &antiga);
// As for Annexes 1 and 2; the totals are then shown again (SomarAnexo3).
bool ExcluirLinhaAnexo3(DeclaracaoAtual &atual, Interacao &i, const std::optional<QString> &linha);

} // namespace kemst
