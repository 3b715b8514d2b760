#include "validation/regras_validacao.h"

#include "validation/regras.h"

namespace kemst {

TArrayOfCodErros RegrasDoSistema::consisteContribuinte(const QString &guf, const QString &gcgcte)
{
    return ConsisteContribuinte(m_dm, guf, gcgcte);
}

TArrayOfCodErros RegrasDoSistema::consisteDeclarante(const QString &cpf) { return ConsisteDeclarante(m_dm, cpf); }

TArrayOfCodErros RegrasDoSistema::consisteGuia(const ChaveDeclaracao &chave) { return ConsisteGuia(m_dm, chave); }

} // namespace kemst
