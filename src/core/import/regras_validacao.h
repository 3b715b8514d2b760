#pragma once
// The three rule sets of the declaration validation, as the import and the generation
// gate call them. The system's own rules sit behind regrasDoSistema(); tests may give
// rules of their own to reach a particular outcome.
#include "registros.h"

#include <QString>

namespace kemst {

class TDMKEMST;

class RegrasValidacao {
public:
    virtual ~RegrasValidacao() = default;
    // Arguments are the key texts: GUF as decimal text, GCGCTE, GMES two digits, GANO four.
    virtual TArrayOfCodErros consisteContribuinte(const QString &guf, const QString &gcgcte) = 0;
    virtual TArrayOfCodErros consisteDeclarante(const QString &cpf) = 0;
    virtual TArrayOfCodErros consisteGuia(const QString &guf, const QString &gcgcte, const QString &gmes,
                                          const QString &gano) = 0;
};

// The rules of the validation module, reading through dm.
RegrasValidacao &regrasDoSistema(TDMKEMST &dm);

// The key texts of a declaration.
struct TextosChave {
    QString guf, gcgcte, gmes, gano;
};
TextosChave textosDe(const ChaveDeclaracao &c);

} // namespace kemst
