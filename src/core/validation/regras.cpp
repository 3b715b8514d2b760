#include "validation/regras.h"

#include "storage/auxiliares.h"
#include "storage/dmkemst.h"
#include "storage/interacao.h"
#include "validation/regras_validacao.h"

namespace kemst {

TArrayOfCodErros ConsisteContribuinte(TDMKEMST &dm, const QString &guf, const QString &gcgcte)
{
    bool okUf = false;
    const int uf = guf.trimmed().toInt(&okUf);
    return regrasContribuinte(okUf ? dm.contSelect(uf, gcgcte) : std::nullopt);
}

TArrayOfCodErros ConsisteDeclarante(TDMKEMST &dm, const QString &cpf)
{
    bool ok = false;
    const qint64 numero = cpf.trimmed().toLongLong(&ok);
    return regrasDeclarante(ok ? dm.declSelect(numero) : std::nullopt);
}

std::optional<GuiaAValidar> lerGuiaAValidar(TDMKEMST &dm, const ChaveDeclaracao &chave)
{
    std::optional<Declaracao> d = dm.kemstSelect(chave);
    if (!d)
        return std::nullopt;
    GuiaAValidar g;
    g.chave = chave;
    g.declaracao = std::move(*d);
    g.declaranteCadastrado = dm.declExists(g.declaracao.cpfDeclarante);
    g.vencimentos = dm.vencSelect(chave);
    g.anexo1 = dm.anxSelect(1, chave);
    g.anexo2 = dm.anxSelect(2, chave);
    g.anexo3 = dm.anx3Select(chave);
    if (chave.periodo() >= 201601)   // earlier periods have no EC 87/15 rules
        g.anexoEC87 = dm.anxEC87Select(chave);
    return g;
}

TArrayOfCodErros ConsisteGuia(TDMKEMST &dm, const ChaveDeclaracao &chave, Progresso *progresso)
{
    const std::optional<GuiaAValidar> dados = lerGuiaAValidar(dm, chave);
    TArrayOfCodErros achados = dados ? regrasGuia(*dados) : TArrayOfCodErros();
    if (progresso)
        progresso->eventos();
    return achados;
}

bool ValidaGuia(TDMKEMST &dm, const ChaveDeclaracao &chave, qint64 cpfDeclarante, Interacao *, Progresso *progresso)
{
    // One unit with the caller's commit: another user sees the old findings or the new
    // ones with their flag, never the old ones gone and the new ones half stored.
    const int uf = chave.guf, ano = chave.gano, mes = chave.gmes;
    ApagarErros(dm, uf, chave.gcgcte, ano, mes);
    InserirErros(dm, chave, ConsisteContribuinte(dm, QString::number(uf), chave.gcgcte));
    InserirErros(dm, chave, ConsisteDeclarante(dm, QString::number(cpfDeclarante)));
    InserirErros(dm, chave, ConsisteGuia(dm, chave, progresso));
    const bool inconsistente = dm.errosConta(chave) > 0;
    dm.inconsistenteUpdate(chave, inconsistente ? QStringLiteral("S") : QStringLiteral("N"));
    return inconsistente;
}

bool LiberadaParaGeracao(TDMKEMST &dm, RegrasValidacao &regras, const ChaveDeclaracao &chave, Interacao *)
{
    const TArrayOfCodErros achados = regras.consisteGuia(chave);
    if (achados.isEmpty())
        return true;
    // Rows already stored stay; a finding that is already there is not stored again, so
    // each finding is held once whatever an earlier run left.
    TArrayOfCodErros guardados;
    for (const ErroGravado &e : dm.errosSelect(chave))
        guardados.push_back({e.codigo, e.msgAdicional.trimmed()});
    TArrayOfCodErros novos;
    for (const CodErro &e : achados) {
        const CodErro comparado{e.codigo, e.complemento.trimmed()};
        if (!guardados.contains(comparado)) {
            guardados.push_back(comparado);
            novos.push_back(e);
        }
    }
    InserirErros(dm, chave, novos);
    dm.inconsistenteUpdate(chave, QStringLiteral("S"));
    return false;
}

bool LiberadaParaGeracao(TDMKEMST &dm, const ChaveDeclaracao &chave, Interacao *i)
{
    RegrasDoSistema regras(dm);
    return LiberadaParaGeracao(dm, regras, chave, i);
}

} // namespace kemst
