#pragma once
// Field 3 of the declaration: up to six due dates, each with its ICMS-ST and FCP amounts.
// The dialog's boxes are held here as typed; saving replaces the stored rows in the
// editor's transaction (nothing here commits).
#include "comum/falha.h"
#include "storage/registros.h"

#include <QString>
#include <QVector>
#include <array>
#include <optional>

namespace kemst {

class DeclaracaoAtual;
class Interacao;
class TDMKEMST;

inline constexpr int MaximoVencimentos = 6;

struct CaixaVencimento {
    QString data;          // DD/MM/YYYY as typed, or blank
    Dinheiro icms;
    Dinheiro fcp;
};
using CaixasVencimento = std::array<CaixaVencimento, MaximoVencimentos>;

// The field a refusal points at: the box (0..5) and its date or ICMS-ST amount.
struct CampoVencimento {
    int caixa = 0;
    bool data = true;
    bool operator==(const CampoVencimento &) const = default;
};

// The stored rows in the boxes, from the first one, in the order they were saved.
CaixasVencimento CarregarVencimentos(TDMKEMST &dm, const ChaveDeclaracao &chave);
// "Total:" of the dialog (ICMS-ST amounts) and the FCP total shown as RECOLHERFCP.
Dinheiro TotalIcmsVencimentos(const CaixasVencimento &caixas);
Dinheiro TotalFcpVencimentos(const CaixasVencimento &caixas);
// Leaving the date box k: a date repeated in another box, or in a month before the period.
std::optional<Falha<CampoVencimento>> SairDaDataVencimento(const DeclaracaoAtual &atual, const CaixasVencimento &caixas,
                                                           int k);
// "&Salvar". Returns the refusals to show in order (the cursor ends on the last one's
// field); empty when the rows were replaced. Asks (through i) when the instalments do
// not add up to RECOLHER; Yes sends the cursor to the first ICMS-ST amount. On saving,
// RECOLHERFCP takes the FCP total of the boxes that hold a date (and stays as it was
// when none does).
QVector<Falha<CampoVencimento>> SalvarVencimentos(DeclaracaoAtual &atual, Interacao &i, const CaixasVencimento &caixas);

} // namespace kemst
