#pragma once
// The own-system file's records turned into the rows they fill.
#include "registros.h"

#include <QString>
#include <QVector>

namespace kemst::importacao {

// One "A0" record: the declaration row, its declarer, its taxpayer's CNPJ and its due dates.
struct GuiaImportada {
    QString sigla;          // favoured state as read
    Declaracao guia;        // SISTEMAPROPRIO = S, INCONSISTENTE = S, DATAGERADA empty
    Declarante declarante;
    QVector<Vencimento> vencimentos; // only the due dates that carry a date
};

// Each of these throws registro::ErroCampo when a number the row needs cannot be read
// (the checks read it first, so only fields the checks skip can fail here).
GuiaImportada lerA0(const QString &linha);
LinhaAnexo12 lerAnexo12(const QString &linha, const ChaveDeclaracao &chave);
LinhaAnexo3 lerAnexo3(const QString &linha, const ChaveDeclaracao &chave);
LinhaAnexoEC87 lerAnexoEC87(const QString &linha, const ChaveDeclaracao &chave);

} // namespace kemst::importacao
