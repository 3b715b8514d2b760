#pragma once
// The rows of the declaration list: the shared filter of its panel (FiltroDeclaracoes)
// and the order chosen per level (years, months, declarations within a month).
#include "storage/dmkemst.h"

#include <QVector>
#include <functional>
#include <optional>

namespace kemst {

// Order of the declarations within a month.
enum class OrdemItens { UF, Inscricao };

struct OrdemDeclaracoes {
    bool anosDescendentes = true;
    bool mesesDescendentes = true;
    OrdemItens itens = OrdemItens::UF;
    bool itensDescendentes = false;
};

QVector<TDMKEMST::LinhaGrade> LerListaDeclaracoes(TDMKEMST &dm, const FiltroDeclaracoes &filtro,
                                                  const OrdemDeclaracoes &ordem);
// The same rows on any connection, handed over one by one (entregar says false to stop).
void LerListaDeclaracoes(banco::Conexao &con, const FiltroDeclaracoes &filtro, const OrdemDeclaracoes &ordem,
                         const std::function<bool(TDMKEMST::LinhaGrade &&)> &entregar);

} // namespace kemst
