#pragma once
// The own-system file's records turned into the rows they fill.
#include "storage/registros.h"

#include <QString>
#include <QVector>

namespace kemst::importacao {

// One "A0" record: the declaration row, its declarer and its taxpayer's CNPJ.
struct GuiaImportada {
    QString sigla;          // favoured state as read
    Declaracao guia;        // SISTEMAPROPRIO = S, INCONSISTENTE = S, DATAGERADA empty
    Declarante declarante;
};

// Each of these throws registro::ErroCampo when a number the row needs cannot be read
// (the checks read every such field first, so a file that passed them never fails here).
GuiaImportada lerA0(const QString &linha);
// The due dates of an "A0" record that carry a date, with their Ampara amounts.
QVector<Vencimento> lerVencimentos(const QString &linha, const ChaveDeclaracao &chave);
LinhaAnexo12 lerAnexo12(const QString &linha, const ChaveDeclaracao &chave);
LinhaAnexo3 lerAnexo3(const QString &linha, const ChaveDeclaracao &chave);
LinhaAnexoEC87 lerAnexoEC87(const QString &linha, const ChaveDeclaracao &chave);

} // namespace kemst::importacao
