#include "regras_validacao.h"

#include "auxiliares.h"

#include <memory>

namespace kemst {

TextosChave textosDe(const ChaveDeclaracao &c)
{
    return {QString::number(c.guf), c.gcgcte, PreencherZeros(QString::number(c.gmes), QStringLiteral("E"), 2),
            PreencherZeros(QString::number(c.gano), QStringLiteral("E"), 4)};
}

} // namespace kemst

#include "regras.h"

namespace kemst {

namespace {

class RegrasSistema : public RegrasValidacao {
public:
    explicit RegrasSistema(TDMKEMST &dm) : dm_(dm) {}
    TArrayOfCodErros consisteContribuinte(const QString &guf, const QString &gcgcte) override
    {
        return ConsisteContribuinte(dm_, guf, gcgcte);
    }
    TArrayOfCodErros consisteDeclarante(const QString &cpf) override { return ConsisteDeclarante(dm_, cpf); }
    TArrayOfCodErros consisteGuia(const QString &guf, const QString &gcgcte, const QString &gmes, const QString &gano) override
    {
        return ConsisteGuia(dm_, guf, gcgcte, gmes, gano);
    }

private:
    TDMKEMST &dm_;
};

} // namespace

RegrasValidacao &regrasDoSistema(TDMKEMST &dm)
{
    // one set of rules per data module (the program has one)
    static thread_local std::unique_ptr<RegrasSistema> r;
    static thread_local TDMKEMST *dono = nullptr;
    if (!r || dono != &dm) {
        r = std::make_unique<RegrasSistema>(dm);
        dono = &dm;
    }
    return *r;
}

} // namespace kemst
