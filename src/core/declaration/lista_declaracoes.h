#pragma once
// The rows of the declaration list: the filter of its panel and the order chosen per
// level (years, months, declarations within a month), read with the values as parameters.
#include "dmkemst.h"

#include <QVector>
#include <optional>

namespace kemst {

struct FiltroDeclaracoes {
    std::optional<int> uf;            // state code; empty = "Todos"
    QString inscricao;                // empty = "Todos"
    std::optional<int> ano;           // empty = "Todos"
    int mesInicial = 1;
    int mesFinal = 12;
    // The Sim/Não boxes: an unchecked "Sim" leaves out the rows whose flag is "S", an
    // unchecked "Não" those whose flag is "N" (Geradas: DATAGERADA filled or empty).
    bool retificadasSim = true, retificadasNao = true;
    bool geradasSim = true, geradasNao = true;
    bool semMovimentoSim = true, semMovimentoNao = true;
    bool inconsistenteSim = true, inconsistenteNao = true;

    bool padrao() const;
};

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
