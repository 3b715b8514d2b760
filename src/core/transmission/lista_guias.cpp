/*
 * Reads the declaration rows for the generation and export lists and keeps the filter's from-month
 * and to-month in order. The list builder joins the filter conditions and their parameters into
 * one query. The month helper works apart from it.
 */
#include "transmission/lista_guias.h"

#include "storage/auxiliares.h"
#include "storage/dmkemst.h"

namespace kemst {

QVector<EntradaGuia> listarGuias(TDMKEMST &dm, const FiltroGuias &f)
{
    QString sql = QStringLiteral("SELECT GUF, GCGCTE, GMES, GANO, DATAGERADA, RETIFICACAO, SEMMOVIMENTO, INCONSISTENTE, "
                                 "SISTEMAPROPRIO, CNPJCONTRIBUINTE FROM KEMST");
    QVector<banco::Valor> p;
    // condicoesFiltro fills p with the parameters of the conditions it returns, so the same vector
    // goes to the query; an empty condition text means no WHERE clause.
    const QString condicoes = condicoesFiltro(f, p);
    if (!condicoes.isEmpty())
        sql += QStringLiteral(" WHERE ") + condicoes;
    sql += QStringLiteral(" ORDER BY GANO DESC, GMES DESC, GUF");

    QVector<EntradaGuia> r;
    // a short read-only transaction of its own: nothing stays open once the list is read
    dm.ler([&](banco::Conexao &con) {
        con.paraCada(sql, p, [&](const banco::Linha &l) {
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
    });
    return r;
}

void ajustarMeses(std::optional<int> ano, int &mesDe, int &mesAte, bool alteradoDe)
{
    // Example: year 2015, from 03 to 04 becomes 05 to 05; from 07 to 04 with the from-month
    // changed becomes 07 to 07.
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
