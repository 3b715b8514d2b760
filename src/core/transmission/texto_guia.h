#pragma once
// The records of one declaration in layout version 3, as the transmission text and the
// export file write them.
#include "storage/registros.h"

#include <QStringList>
#include <optional>

namespace kemst {

class TDMKEMST;

// Everything the records of a declaration are made of.
struct DadosGuia {
    Declaracao guia;
    qint64 cnpjContribuinte = 0;             // CNPJ of the taxpayer row
    std::optional<Declarante> declarante;    // the row of CPFDECLARANTE
    QVector<Vencimento> vencimentos;
    QVector<LinhaAnexo12> anexo1, anexo2;
    QVector<LinhaAnexo3> anexo3;
    QVector<LinhaAnexoEC87> anexoEC87;
};

// Reads the declaration of the key with its rows; nothing when it does not exist.
std::optional<DadosGuia> lerDadosGuia(TDMKEMST &dm, const ChaveDeclaracao &chave);

enum class FormaTexto {
    Transmissao, // the text handed to the media library
    Exportacao,  // the own-system import layout
};

// The record lines in order: "A0", then "A1", "A2", "A3" and "A4". Throws
// registro::ErroCampo when an amount or number has no room in its field.
QStringList registrosDaGuia(const DadosGuia &g, FormaTexto forma);

// The lines joined: every line followed by CR LF; the transmission text ends with one
// more CR LF.
QString juntarLinhas(const QStringList &linhas, bool linhaVaziaNoFim);

} // namespace kemst
