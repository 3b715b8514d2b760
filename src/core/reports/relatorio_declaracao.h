#pragma once
// The printed declaration: the main report (identification, amounts, due dates, EC 87/15
// amounts, statement, declarer and observations) followed by one report per annex that
// has lines, as one document with continuous page numbers.
#include "reports/motor_relatorio.h"
#include "storage/registros.h"

#include <QDateTime>
#include <optional>

namespace kemst {

class TDMKEMST;

struct DadosRelatorioDeclaracao {
    ChaveDeclaracao chave;
    // The declaration with its taxpayer (same state, registration and CNPJ) and its
    // declarer; empty when one of them is missing, and the main report then prints its
    // fixed texts with empty values.
    std::optional<Declaracao> declaracao;
    Contribuinte contribuinte;
    Declarante declarante;
    QVector<Vencimento> vencimentos;   // in the text order of the stored dates
    QVector<LinhaAnexo12> anexo1, anexo2;
    QVector<LinhaAnexo3> anexo3;
    QVector<LinhaAnexoEC87> anexoEC87;
};

DadosRelatorioDeclaracao lerDadosDeclaracao(TDMKEMST &dm, const ChaveDeclaracao &chave);

// "5/2016" → "05/2016".
QString periodoRelatorio(int mes, int ano);
// "(" + DDD + ") " + number; empty when a part is missing.
QString telefoneRelatorio(std::optional<qint64> ddd, std::optional<qint64> numero);

// The sections of the composite printout: main report, then Annex 1, 2, 3 and EC 87/15
// when they have lines.
QVector<SecaoRelatorio> secoesDeclaracao(const DadosRelatorioDeclaracao &dados, const QDateTime &impressao);

} // namespace kemst
