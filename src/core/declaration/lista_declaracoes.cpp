#include "lista_declaracoes.h"

namespace kemst {

bool FiltroDeclaracoes::padrao() const
{
    return !uf && inscricao.isEmpty() && !ano && mesInicial == 1 && mesFinal == 12 && retificadasSim && retificadasNao
           && geradasSim && geradasNao && semMovimentoSim && semMovimentoNao && inconsistenteSim && inconsistenteNao;
}

QVector<TDMKEMST::LinhaGrade> LerListaDeclaracoes(TDMKEMST &dm, const FiltroDeclaracoes &f, const OrdemDeclaracoes &o)
{
    QStringList condicoes;
    QVector<banco::Valor> p;
    if (f.uf) {
        condicoes << QStringLiteral("GUF = ?");
        p << qint64(*f.uf);
    }
    if (!f.inscricao.isEmpty()) {
        condicoes << QStringLiteral("GCGCTE = ?");
        p << f.inscricao;
    }
    if (f.ano) {
        condicoes << QStringLiteral("GANO = ?");
        p << qint64(*f.ano);
    }
    if (f.mesInicial > 1) {
        condicoes << QStringLiteral("GMES >= ?");
        p << qint64(f.mesInicial);
    }
    if (f.mesFinal < 12) {
        condicoes << QStringLiteral("GMES <= ?");
        p << qint64(f.mesFinal);
    }
    auto flag = [&](const QString &coluna, bool sim, bool nao) {
        if (!sim) {
            condicoes << coluna + QStringLiteral(" <> ?");
            p << QStringLiteral("S");
        }
        if (!nao) {
            condicoes << coluna + QStringLiteral(" <> ?");
            p << QStringLiteral("N");
        }
    };
    flag(QStringLiteral("RETIFICACAO"), f.retificadasSim, f.retificadasNao);
    flag(QStringLiteral("SEMMOVIMENTO"), f.semMovimentoSim, f.semMovimentoNao);
    flag(QStringLiteral("INCONSISTENTE"), f.inconsistenteSim, f.inconsistenteNao);
    if (!f.geradasSim)
        condicoes << QStringLiteral("COALESCE(TRIM(DATAGERADA), '') = ''");
    if (!f.geradasNao)
        condicoes << QStringLiteral("COALESCE(TRIM(DATAGERADA), '') <> ''");

    const auto dir = [](bool desc) { return desc ? QStringLiteral(" DESC") : QString(); };
    const QString item = o.itens == OrdemItens::UF ? QStringLiteral("GUF") : QStringLiteral("GCGCTE");
    const QString segundo = o.itens == OrdemItens::UF ? QStringLiteral("GCGCTE") : QStringLiteral("GUF");
    QString sql = QStringLiteral("SELECT GUF, GCGCTE, GMES, GANO, CNPJCONTRIBUINTE, SISTEMAPROPRIO, RETIFICACAO, "
                                 "SEMMOVIMENTO, DATAGERADA, INCONSISTENTE FROM KEMST");
    if (!condicoes.isEmpty())
        sql += QStringLiteral(" WHERE ") + condicoes.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY GANO") + dir(o.anosDescendentes) + QStringLiteral(", GMES") + dir(o.mesesDescendentes)
           + QStringLiteral(", ") + item + dir(o.itensDescendentes) + QStringLiteral(", ") + segundo
           + dir(o.itensDescendentes);

    QVector<TDMKEMST::LinhaGrade> r;
    dm.conexao().paraCada(sql, p, [&](const banco::Linha &l) {
        TDMKEMST::LinhaGrade g;
        g.chave = {int(l.inteiro(0)), l.texto(1), int(l.inteiro(2)), int(l.inteiro(3))};
        g.cnpjContribuinte = l.inteiro(4);
        g.sistemaProprio = l.texto(5);
        g.retificacao = l.texto(6);
        g.semMovimento = l.texto(7);
        g.dataGerada = l.texto(8).trimmed();
        g.inconsistente = l.texto(9);
        r.push_back(std::move(g));
        return true;
    });
    return r;
}

} // namespace kemst
