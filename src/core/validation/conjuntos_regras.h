#pragma once
// The three rule sets on data already read: the taxpayer row, the declarer row, and a
// declaration with everything its rules look at. Nothing here reads the database; each
// function returns its findings in the order its rules fire, a code possibly more than
// once. The state list (carregarEstados) and the registration checker are the only
// outside things consulted.
#include "storage/registros.h"

#include <QVector>
#include <optional>

namespace kemst {

// Findings for a CONTRIBUINTE row (codes 100-106); no row is judged as a row whose
// fields are all blank.
TArrayOfCodErros regrasContribuinte(const std::optional<Contribuinte> &contribuinte);

// Findings for a DECLARANTE row (codes 200-206); no row is judged as blank.
TArrayOfCodErros regrasDeclarante(const std::optional<Declarante> &declarante);

// A declaration as its rules see it: the key asked for, its KEMST row, whether its
// declarer is registered, and its due dates, annex lines and EC 87/15 lines in the order
// the database returns them.
struct GuiaAValidar {
    ChaveDeclaracao chave;
    Declaracao declaracao;
    bool declaranteCadastrado = false;
    QVector<Vencimento> vencimentos;
    QVector<LinhaAnexo12> anexo1;
    QVector<LinhaAnexo12> anexo2;
    QVector<LinhaAnexo3> anexo3;
    QVector<LinhaAnexoEC87> anexoEC87;
};

// The declaration rules, one function per family, each deciding for itself whether it
// applies. regrasGuia runs them all in order (codes 301-710).
TArrayOfCodErros regrasCabecalho(const GuiaAValidar &g);       // 301-320
TArrayOfCodErros regrasComMovimento(const GuiaAValidar &g);    // SEMMOVIMENTO "N": due dates, totals, annexes
TArrayOfCodErros regrasSemMovimento(const GuiaAValidar &g);    // SEMMOVIMENTO "S": 352-354
TArrayOfCodErros regrasSoCredito(const GuiaAValidar &g);       // nothing moved but credit: 364, 369
TArrayOfCodErros regrasAnexoEC87(const GuiaAValidar &g);       // periods from 01/2016: 700-710
TArrayOfCodErros regrasGuia(const GuiaAValidar &g);

} // namespace kemst
