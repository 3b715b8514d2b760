#pragma once
// The media library that seals a declaration text and its receipt into the transmission
// file. Its C entry point takes fifteen 8-bit texts; this is the one place that knows
// their order and encodings. The library is loaded by file name and released when the
// calls that need it are over.
#include "storage/auxiliares.h"

#include <QString>
#include <memory>

class QLibrary;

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

// The media library of one run of calls: loaded by file name at the first call and
// released when the object goes, so that a run of declarations maps it (with the
// libraries it needs) once instead of once per file. A library that cannot be loaded, or
// lacks the function, is tried again at the next call.
class BibliotecaMidia {
public:
    explicit BibliotecaMidia(const QString &arquivo);
    ~BibliotecaMidia();
    BibliotecaMidia(const BibliotecaMidia &) = delete;
    BibliotecaMidia &operator=(const BibliotecaMidia &) = delete;

    // Calls GerarMidiaQxdEx.
    ResultadoMidia gerar(const PedidoMidia &pedido);

private:
    std::unique_ptr<QLibrary> lib_;
    QFunctionPointer funcao_ = nullptr;
};

} // namespace kemst
