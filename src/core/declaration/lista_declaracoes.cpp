#include "declaration/lista_declaracoes.h"

namespace kemst {

QVector<TDMKEMST::LinhaGrade> LerListaDeclaracoes(TDMKEMST &dm, const FiltroDeclaracoes &f, const OrdemDeclaracoes &o)
{
    QVector<banco::Valor> p;
    const QString condicoes = condicoesFiltro(f, p);

    const auto dir = [](bool desc) { return desc ? QStringLiteral(" DESC") : QString(); };
    const QString item = o.itens == OrdemItens::UF ? QStringLiteral("GUF") : QStringLiteral("GCGCTE");
    const QString segundo = o.itens == OrdemItens::UF ? QStringLiteral("GCGCTE") : QStringLiteral("GUF");
    // each row comes as one text (flags, state, month, year, registration, generation
    // date): one value to convert per row keeps a list of 100 000 quick to read
    QString sql = QStringLiteral("SELECT RETIFICACAO || SEMMOVIMENTO || INCONSISTENTE || LPAD(GUF, 2, '0') || "
                                 "LPAD(GMES, 2, '0') || LPAD(GANO, 4, '0') || COALESCE(TRIM(DATAGERADA), '') || '|' || "
                                 "GCGCTE FROM KEMST");
    if (!condicoes.isEmpty())
        sql += QStringLiteral(" WHERE ") + condicoes;
    sql += QStringLiteral(" ORDER BY GANO") + dir(o.anosDescendentes) + QStringLiteral(", GMES") + dir(o.mesesDescendentes)
           + QStringLiteral(", ") + item + dir(o.itensDescendentes) + QStringLiteral(", ") + segundo
           + dir(o.itensDescendentes);

    QVector<TDMKEMST::LinhaGrade> r;
    r.reserve(1024);
    const QString S = QStringLiteral("S"), N = QStringLiteral("N");
    // a short read-only transaction of its own: nothing stays open once the list is read
    dm.ler([&](banco::Conexao &con) {
        con.paraCada(sql, p, [&](const banco::Linha &l) {
            TDMKEMST::LinhaGrade g;
            const QString t = l.texto(0);
            const int barra = int(t.indexOf(u'|', 11));
            g.chave = {QStringView(t).mid(3, 2).toInt(), t.mid(barra + 1), QStringView(t).mid(5, 2).toInt(),
                       QStringView(t).mid(7, 4).toInt()};
            g.retificacao = t.at(0) == u'S' ? S : N;
            g.semMovimento = t.at(1) == u'S' ? S : N;
            g.inconsistente = t.at(2) == u'S' ? S : N;
            if (barra > 11)
                g.dataGerada = t.mid(11, barra - 11);
            r.push_back(std::move(g));
            return true;
        });
    });
    return r;
}

} // namespace kemst
