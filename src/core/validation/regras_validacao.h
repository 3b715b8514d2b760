#pragma once
// The three rule sets of the declaration validation as one object, the way the imports
// and the generation call them. The system's own rules are RegrasDoSistema, made where
// it is used (it only holds the data module); tests may give rules of their own to reach
// a particular outcome.
#include "storage/registros.h"

#include <QString>

namespace kemst {

class TDMKEMST;

class RegrasValidacao {
public:
    virtual ~RegrasValidacao() = default;
    // GUF as decimal text and GCGCTE of the taxpayer.
    virtual TArrayOfCodErros consisteContribuinte(const QString &guf, const QString &gcgcte) = 0;
    // The declarer's CPF as text.
    virtual TArrayOfCodErros consisteDeclarante(const QString &cpf) = 0;
    virtual TArrayOfCodErros consisteGuia(const ChaveDeclaracao &chave) = 0;
};

// The rules of the validation module, reading through the data module.
class RegrasDoSistema : public RegrasValidacao {
public:
    explicit RegrasDoSistema(TDMKEMST &dm) : m_dm(dm) {}
    TArrayOfCodErros consisteContribuinte(const QString &guf, const QString &gcgcte) override;
    TArrayOfCodErros consisteDeclarante(const QString &cpf) override;
    TArrayOfCodErros consisteGuia(const ChaveDeclaracao &chave) override;

private:
    TDMKEMST &m_dm;
};

} // namespace kemst
