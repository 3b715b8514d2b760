#pragma once
// The declaration lists of the generation and export windows.
#include "storage/dmkemst.h"
#include "storage/registros.h"

#include <QString>
#include <QVector>
#include <optional>

namespace kemst {

class TDMKEMST;

// The generation and export lists take the filter of every declaration list.
using FiltroGuias = FiltroDeclaracoes;

struct EntradaGuia {
    ChaveDeclaracao chave;
    QString sigla;
    QString dataGerada;   // DDMMYYYY or empty
    QString retificacao, semMovimento, inconsistente, sistemaProprio;
    qint64 cnpj = 0;
    bool marcada = true;
};

// Newest period first (year, then month, descending), then state code. Every filter
// value is passed to the database as a parameter.
QVector<EntradaGuia> listarGuias(TDMKEMST &dm, const FiltroGuias &f);

// The month fields of the generation filter: the to-month follows a from-month set after
// it, the from-month follows a to-month set before it; for 2015 neither is before 05.
// alterado: which field the user changed (true = from-month).
void ajustarMeses(std::optional<int> ano, int &mesDe, int &mesAte, bool alteradoDe);

} // namespace kemst
