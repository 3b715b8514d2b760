#pragma once
// Registers, declarations and annex lines for the declaration and validation tests,
// written through the data module on the test's own copy of the delivered database.
#include "apoio/ambiente_teste.h"
#include "declaration/calculos.h"
#include "storage/dmkemst.h"
#include "storage/registros.h"

#include <QStringList>

namespace kemst::teste {

inline Dinheiro reais(qint64 r) { return Dinheiro::deReais(r); }

// A valid CPF and CNPJ, and registrations the checker accepts.
inline constexpr qint64 CpfValido = 52998224725;
inline constexpr qint64 CnpjValido = 11222333000181;
inline const QString IeSP = QStringLiteral("110042490114");
inline const QString IeSP2 = QStringLiteral("110042490114");
inline const QString IeRS = QStringLiteral("2243658792");
inline const QString IeRS2 = QStringLiteral("4680001479");
inline const QString IeQX = QStringLiteral("9000000012");
inline constexpr int UfSP = 35;
inline constexpr int UfRS = 43;

inline Contribuinte contribuinte(int uffav, const QString &cgcte, qint64 cnpj = CnpjValido)
{
    Contribuinte c;
    c.uffav = uffav;
    c.cgcte = cgcte;
    c.cnpj = cnpj;
    c.nome = QStringLiteral("Comercial Exemplo Ltda");
    c.endereco = QStringLiteral("Rua A, 1");
    c.municipio = QStringLiteral("Cidade");
    c.uf = 35;
    return c;
}

inline Declarante declarante(qint64 cpf = CpfValido)
{
    Declarante d;
    d.cpf = cpf;
    d.nome = QStringLiteral("Maria Silva");
    d.cargo = QStringLiteral("Contadora");
    d.dddFone = 11;
    d.nroFone = 33334444;
    d.email = QStringLiteral("maria@exemplo.com.br");
    return d;
}

// A declaration with movement that passes every rule once its due date is stored:
// products 1000, withheld 100, nothing deducted, 100 to pay on the tenth of the next month.
inline Declaracao declaracaoValida(const ChaveDeclaracao &chave)
{
    Declaracao d;
    d.chave = chave;
    d.local = QStringLiteral("São Paulo");
    d.data = QStringLiteral("15") + QString::number(chave.gmes).rightJustified(2, u'0') + QString::number(chave.gano);
    d.cpfDeclarante = CpfValido;
    d.cnpjContribuinte = CnpjValido;
    d.produtos = reais(1000);
    d.baseSubst = reais(1000);
    d.retido = reais(100);
    CalcularTotais(d, true);
    return d;
}

inline QString dataSeguinte(const ChaveDeclaracao &c, int dia)
{
    const int mes = c.gmes == 12 ? 1 : c.gmes + 1;
    const int ano = c.gmes == 12 ? c.gano + 1 : c.gano;
    return QString::number(dia).rightJustified(2, u'0') + QString::number(mes).rightJustified(2, u'0') + QString::number(ano);
}

inline QVector<int> codigos(const TArrayOfCodErros &erros)
{
    QVector<int> r;
    for (const CodErro &e : erros)
        r << e.codigo;
    return r;
}

inline std::string texto(const QVector<int> &v)
{
    QStringList l;
    for (int c : v)
        l << QString::number(c);
    return l.join(u' ').toStdString();
}

// Base of the tests that need registers: the database, one declarer and taxpayers in SP,
// RS and QX.
class BaseDeclaracoes : public AmbienteTeste {
protected:
    void SetUp() override
    {
        AmbienteTeste::SetUp();
        usarBanco();
        TDMKEMST &b = dm();
        b.declInsert(declarante());
        b.contInsert(contribuinte(UfSP, IeSP));
        b.contInsert(contribuinte(UfRS, IeRS));
        b.contInsert(contribuinte(CodigoUFQX, IeQX));
        b.commit();
    }

    // Writes the declaration and, when RECOLHER is not zero, one due date paying it.
    void gravar(const Declaracao &d, bool comVencimento = true)
    {
        dm().kemstInsert(d);
        if (comVencimento && !d.recolher.zero())
            dm().vencInsert({d.chave, dataSeguinte(d.chave, 10), d.recolher, Dinheiro()});
        dm().commit();
    }
};

} // namespace kemst::teste
