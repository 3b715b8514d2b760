#pragma once
// The media library that seals a declaration text and its receipt into the transmission
// file. Its C entry point takes fifteen 8-bit texts; this is the one place that knows
// their order and encodings. The library is loaded by file name for each call and
// released afterwards.
#include "storage/auxiliares.h"

#include <QString>

namespace kemst {

struct PedidoMidia {
    QString arquivoTexto;       // the declaration text
    QString arquivoMidia;       // the transmission file to create (replaced when present)
    QString arquivoComprovante; // the receipt text
    QString acesso;             // access text: 10 printable characters
    Versao versao{};            // of the calling program: major, minor and release go
    QString uf;                 // favoured state abbreviation
    QString periodo;            // MMYYYY
    QString chave;              // key text: 18 printable characters, never written anywhere
};

struct ResultadoMidia {
    enum class Situacao {
        Gerada,        // the library answered success (the file is expected to exist)
        SemBiblioteca, // the library cannot be loaded or lacks the function
        Recusada,      // the library answered failure; its reason is in erro
    };
    Situacao situacao = Situacao::SemBiblioteca;
    QString erro;
};

// Calls GerarMidiaQxdEx of the library file `biblioteca`.
ResultadoMidia gerarMidia(const QString &biblioteca, const PedidoMidia &pedido);

} // namespace kemst
