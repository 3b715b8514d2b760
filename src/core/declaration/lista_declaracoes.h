#pragma once
// The rows of the declaration list: the shared filter of its panel (FiltroDeclaracoes)
// and the order chosen per level (years, months, declarations within a month).
#include "storage/dmkemst.h"

#include <QVector>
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

} // namespace kemst
