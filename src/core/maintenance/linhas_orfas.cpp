/*
 * Removes from a database file the child rows whose filled foreign key points at no parent row,
 * and reports how many rows each table lost. The foreign keys and their columns are read from the
 * Firebird catalogue, and every child table is counted first. DELETE passes then repeat until one
 * removes nothing, because removing a row can leave other rows pointing at nothing. The counts are
 * taken again at the end. Any failure rolls back, disconnects and rethrows.
 */
#include "maintenance/linhas_orfas.h"

#include "storage/configuracoes.h"
#include "storage/firebird.h"

#include <QStringList>
#include <QVector>

namespace kemst {

namespace {

// One foreign key: the child and parent tables, with their columns paired by position in the
// index.
struct ChaveEstrangeira {
    QString filha, mae;
    QStringList colunasFilha, colunasMae;
};

// A name of the catalogue written as a quoted identifier.
QString identificador(const QString &nome) { return u'"' + QString(nome).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

// Columns of an index in segment order; an index with no segments gives an empty list.
QStringList colunasDoIndice(banco::Conexao &c, const QString &indice)
{
    QStringList r;
    c.paraCada(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = ? "
                              "ORDER BY RDB$FIELD_POSITION"),
               {indice}, [&](const banco::Linha &l) {
                   r << l.texto(0);
                   return true;
               });
    return r;
}

QVector<ChaveEstrangeira> chavesEstrangeiras(banco::Conexao &c)
{
    QVector<ChaveEstrangeira> r;
    QVector<QPair<QString, QString>> indices;
    // indices[k] holds the child and parent index names of r[k]; the columns are filled in once
    // the constraint query has finished.
    c.paraCada(QStringLiteral("SELECT TRIM(F.RDB$RELATION_NAME), TRIM(F.RDB$INDEX_NAME), TRIM(M.RDB$RELATION_NAME), "
                              "TRIM(M.RDB$INDEX_NAME) FROM RDB$RELATION_CONSTRAINTS F "
                              "JOIN RDB$REF_CONSTRAINTS R ON R.RDB$CONSTRAINT_NAME = F.RDB$CONSTRAINT_NAME "
                              "JOIN RDB$RELATION_CONSTRAINTS M ON M.RDB$CONSTRAINT_NAME = R.RDB$CONST_NAME_UQ "
                              "WHERE F.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' ORDER BY 1, 2"),
               {}, [&](const banco::Linha &l) {
                   r.push_back({l.texto(0), l.texto(2), {}, {}});
                   indices.push_back({l.texto(1), l.texto(3)});
                   return true;
               });
    for (qsizetype k = 0; k < r.size(); ++k) {
        r[k].colunasFilha = colunasDoIndice(c, indices[k].first);
        r[k].colunasMae = colunasDoIndice(c, indices[k].second);
    }
    return r;
}

// "the key is filled and points at nothing", on the row F of the child table
QString condicaoOrfa(const ChaveEstrangeira &k)
{
    QStringList preenchida, igual;
    // With child columns A, B and parent X, Y this builds F."A" IS NOT NULL AND F."B" IS NOT NULL
    // AND NOT EXISTS (SELECT 1 FROM "P" M WHERE M."X" = F."A" AND M."Y" = F."B"), so a key with
    // any null column never counts as orphan.
    for (qsizetype i = 0; i < k.colunasFilha.size() && i < k.colunasMae.size(); ++i) {
        preenchida << QStringLiteral("F.%1 IS NOT NULL").arg(identificador(k.colunasFilha[i]));
        igual << QStringLiteral("M.%1 = F.%2").arg(identificador(k.colunasMae[i]), identificador(k.colunasFilha[i]));
    }
    return preenchida.join(QStringLiteral(" AND "))
           + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM %1 M WHERE %2)")
                 .arg(identificador(k.mae), igual.join(QStringLiteral(" AND ")));
}

qint64 contar(banco::Conexao &c, const QString &tabela)
{
    const auto l = c.consultarUm(QStringLiteral("SELECT COUNT(*) FROM ") + identificador(tabela));
    // No row answered counts as zero.
    return l ? l->inteiro(0) : 0;
}

} // namespace

QMap<QString, qint64> removerLinhasOrfas(const QString &caminho)
{
    banco::Conexao c;
    banco::ParametrosConexao p;
    p.banco = caminho;
    p.senha = senhaBanco();
    c.conectar(p);
    QMap<QString, qint64> removidas;
    try {
        const QVector<ChaveEstrangeira> chaves = chavesEstrangeiras(c);
        // rows of every table that holds a foreign key, before (a deletion may cascade)
        QMap<QString, qint64> antes;
        for (const ChaveEstrangeira &k : chaves)
            if (!antes.contains(k.filha))
                antes.insert(k.filha, contar(c, k.filha));
        // At most 16 passes; each pass is committed before deciding whether another is needed.
        for (int passada = 0; passada < 16; ++passada) {
            int nestaPassada = 0;
            for (const ChaveEstrangeira &k : chaves) {
                // A key with no columns, or unequal column lists, could not form a valid
                // condition.
                if (k.colunasFilha.isEmpty() || k.colunasFilha.size() != k.colunasMae.size())
                    continue;
                // names from the database's own catalogue, quoted; no outside text
                nestaPassada +=
                    c.executar(QStringLiteral("DELETE FROM %1 F WHERE %2").arg(identificador(k.filha), condicaoOrfa(k)));
            }
            c.commit();
            if (nestaPassada == 0)
                break;
        }
        // For example, 120 rows before and 115 after records 5; rows lost through cascades are
        // counted too, and tables that lost nothing are left out.
        for (auto i = antes.cbegin(); i != antes.cend(); ++i) {
            const qint64 n = i.value() - contar(c, i.key());
            if (n > 0)
                removidas.insert(i.key(), n);
        }
        c.commit();
    } catch (...) {
        // A rollback or disconnect that also fails must not replace the first exception.
        try {
            c.rollback();
            c.desconectar();
        } catch (const std::exception &) {
            // the first failure is the one reported
        }
        throw;
    }
    c.desconectar();
    return removidas;
}

} // namespace kemst
