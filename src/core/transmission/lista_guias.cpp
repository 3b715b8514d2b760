#include "lista_guias.h"

#include "auxiliares.h"
#include "dmkemst.h"

namespace kemst {

QVector<EntradaGuia> listarGuias(TDMKEMST &dm, const FiltroGuias &f)
{
    QString sql = QStringLiteral("SELECT GUF, GCGCTE, GMES, GANO, DATAGERADA, RETIFICACAO, SEMMOVIMENTO, INCONSISTENTE, "
                                 "SISTEMAPROPRIO, CNPJCONTRIBUINTE FROM KEMST WHERE 1 = 1");
    QVector<banco::Valor> p;
    auto condicao = [&](const char16_t *texto) { sql += QString::fromUtf16(texto); };
    auto parametro = [&](const char16_t *texto, banco::Valor v) {
        condicao(texto);
        p.push_back(std::move(v));
    };
    if (f.soConsistentes)
        condicao(u" AND INCONSISTENTE = 'N'");
    if (f.uf)
        parametro(u" AND GUF = ?", qint64(*f.uf));
    if (f.ano)
        parametro(u" AND GANO = ?", qint64(*f.ano));
    if (f.mesDe)
        parametro(u" AND GMES >= ?", qint64(*f.mesDe));
    if (f.mesAte)
        parametro(u" AND GMES <= ?", qint64(*f.mesAte));
    if (f.cgcte)
        parametro(u" AND GCGCTE = ?", *f.cgcte);
    if (f.cnpj)
        parametro(u" AND CNPJCONTRIBUINTE = ?", *f.cnpj);
    if (!f.retificadasSim)
        condicao(u" AND RETIFICACAO <> 'S'");
    if (!f.retificadasNao)
        condicao(u" AND RETIFICACAO <> 'N'");
    if (!f.semMovimentoSim)
        condicao(u" AND SEMMOVIMENTO <> 'S'");
    if (!f.semMovimentoNao)
        condicao(u" AND SEMMOVIMENTO <> 'N'");
    // a declaration without any DATAGERADA value matches neither condition
    if (!f.geradasSim)
        condicao(u" AND DATAGERADA = ''");
    if (!f.geradasNao)
        condicao(u" AND DATAGERADA <> ''");
    sql += QStringLiteral(" ORDER BY GANO DESC, GMES DESC, GUF");

    QVector<EntradaGuia> r;
    dm.conexao().paraCada(sql, p, [&](const banco::Linha &l) {
        EntradaGuia e;
        e.chave = {int(l.inteiro(0)), l.texto(1), int(l.inteiro(2)), int(l.inteiro(3))};
        e.sigla = SiglaDaUF(e.chave.guf);
        e.dataGerada = l.texto(4);
        e.retificacao = l.texto(5).trimmed();
        e.semMovimento = l.texto(6).trimmed();
        e.inconsistente = l.texto(7).trimmed();
        e.sistemaProprio = l.texto(8).trimmed();
        e.cnpj = l.inteiro(9);
        r.push_back(e);
        return true;
    });
    return r;
}

void ajustarMeses(std::optional<int> ano, int &mesDe, int &mesAte, bool alteradoDe)
{
    if (ano && *ano == 2015) {
        mesDe = qMax(mesDe, 5);
        mesAte = qMax(mesAte, 5);
    }
    if (mesDe > mesAte) {
        if (alteradoDe)
            mesAte = mesDe;
        else
            mesDe = mesAte;
    }
}

} // namespace kemst
