#include "regras_validacao.h"

#include "auxiliares.h"

namespace kemst {

TextosChave textosDe(const ChaveDeclaracao &c)
{
    return {QString::number(c.guf), c.gcgcte, PreencherZeros(QString::number(c.gmes), QStringLiteral("E"), 2),
            PreencherZeros(QString::number(c.gano), QStringLiteral("E"), 4)};
}

} // namespace kemst
