#include "declaration/lista_declaracoes.h"

namespace kemst {

QVector<TDMKEMST::LinhaGrade> LerListaDeclaracoes(TDMKEMST &dm, const FiltroDeclaracoes &f, const OrdemDeclaracoes &o)
{
    QVector<TDMKEMST::LinhaGrade> r;
    r.reserve(1024);
    // a short read-only transaction of its own: nothing stays open once the list is read
    dm.ler([&](banco::Conexao &con) {
        LerListaDeclaracoes(con, f, o, [&](TDMKEMST::LinhaGrade &&g) {
            r.push_back(std::move(g));
            return true;
        });
    });
    return r;
}

void LerListaDeclaracoes(banco::Conexao &con, const FiltroDeclaracoes &f, const OrdemDeclaracoes &o,
                         const std::function<bool(TDMKEMST::LinhaGrade &&)> &entregar)
{
    QVector<banco::Valor> p;
    const QString condicoes = condicoesFiltro(f, p);

    const auto dir = [](bool desc) { return desc ? QStringLiteral(" DESC") : QString(); };
    const QString item = o.itens == OrdemItens::UF ? QStringLiteral("GUF") : QStringLiteral("GCGCTE");
    const QString segundo = o.itens == OrdemItens::UF ? QStringLiteral("GCGCTE") : QStringLiteral("GUF");
    // the columns as they are, read in place: only the registration and the generation
    // date become texts, which keeps a list of 100 000 about as quick as its bare keys
    QString sql = QStringLiteral("SELECT GUF, GMES, GANO, RETIFICACAO, SEMMOVIMENTO, INCONSISTENTE, DATAGERADA, GCGCTE "
                                 "FROM KEMST");
    if (!condicoes.isEmpty())
        sql += QStringLiteral(" WHERE ") + condicoes;
    sql += QStringLiteral(" ORDER BY GANO") + dir(o.anosDescendentes) + QStringLiteral(", GMES") + dir(o.mesesDescendentes)
           + QStringLiteral(", ") + item + dir(o.itensDescendentes) + QStringLiteral(", ") + segundo
           + dir(o.itensDescendentes);

    const QString S = QStringLiteral("S"), N = QStringLiteral("N");
    con.paraCadaBruto(sql, p, [&](const banco::LinhaBruta &l) {
        TDMKEMST::LinhaGrade g;
        g.chave = {int(l.inteiro(0)), l.texto(7), int(l.inteiro(1)), int(l.inteiro(2))};
        g.retificacao = l.primeiroByte(3) == 'S' ? S : N;
        g.semMovimento = l.primeiroByte(4) == 'S' ? S : N;
        g.inconsistente = l.primeiroByte(5) == 'S' ? S : N;
        QString data = l.texto(6);
        qsizetype inicio = 0;
        while (inicio < data.size() && data[inicio] == u' ')
            ++inicio;
        if (inicio < data.size())
            g.dataGerada = inicio > 0 ? data.mid(inicio) : std::move(data);
        return entregar(std::move(g));
    });
}

} // namespace kemst
