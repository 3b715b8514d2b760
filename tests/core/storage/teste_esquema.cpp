/*
 * Checks a fresh database against the intended schema. Column types and nullability are read from
 * the RDB$ system tables, along with foreign-key delete rules, the character set, the state table
 * and the full message catalogue. Then it exercises cascade deletes and the refusal to delete a
 * declarant or contributor still in use. It also checks that money comes back exact and that text
 * outside Windows-1252 is rejected. colunas renders each column as "NAME TYPE [NOT NULL]",
 * regraDelete reads a constraint's rule, and declaracao and cadastrar build the rows the deletes
 * need.
 */
#include "apoio/ambiente_teste.h"
#include "storage/auxiliares.h"

using namespace kemst;

class Esquema : public teste::AmbienteTeste {
protected:
    void SetUp() override
    {
        AmbienteTeste::SetUp();
        usarBanco();
    }

    // "TYPE(precision,scale)" of every column, in position order.
    QStringList colunas(const QString &tabela)
    {
        QStringList r;
        dm().conexao().paraCada(
            QStringLiteral("SELECT RF.RDB$FIELD_NAME, F.RDB$FIELD_TYPE, F.RDB$FIELD_SCALE, F.RDB$FIELD_PRECISION, "
                           "F.RDB$CHARACTER_LENGTH, COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0) "
                           "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                           "WHERE RF.RDB$RELATION_NAME = ? ORDER BY RF.RDB$FIELD_POSITION"),
            {tabela}, [&](const banco::Linha &l) {
                QString tipo;
                // RDB$FIELD_TYPE codes: 7 SMALLINT, 8 INTEGER, 16 64-bit integer, 14 CHAR, 37
                // VARCHAR.
                switch (l.inteiro(1)) {
                case 7: tipo = QStringLiteral("SMALLINT"); break;
                case 8: tipo = QStringLiteral("INTEGER"); break;
                // A 64-bit column with a scale is NUMERIC; Firebird stores the scale negative, so
                // precision 18 with scale -4 prints NUMERIC(18,4).
                case 16: tipo = l.inteiro(2) ? QStringLiteral("NUMERIC(%1,%2)").arg(l.inteiro(3)).arg(-l.inteiro(2))
                                             : QStringLiteral("BIGINT");
                    break;
                // Character length, not byte length.
                case 14: tipo = QStringLiteral("CHAR(%1)").arg(l.inteiro(4)); break;
                case 37: tipo = QStringLiteral("VARCHAR(%1)").arg(l.inteiro(4)); break;
                // Any other type shows its raw code, so a mismatch is visible in the failure.
                default: tipo = QStringLiteral("?%1").arg(l.inteiro(1));
                }
                // NOT NULL when the column or, failing that, its domain carries the flag.
                r << l.texto(0) + u' ' + tipo + (l.inteiro(5) ? QStringLiteral(" NOT NULL") : QString());
                return true;
            });
        return r;
    }

    QString regraDelete(const QString &constraint)
    {
        auto l = dm().conexao().consultarUm(
            QStringLiteral("SELECT RDB$DELETE_RULE FROM RDB$REF_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = ?"), {constraint});
        // A constraint that does not exist yields "(ausente)", which fails the comparison
        // readably.
        return l ? l->texto(0) : QStringLiteral("(ausente)");
    }

    Declaracao declaracao(const QString &ie)
    {
        Declaracao d;
        // Declaration key: state 43, the given IE, month 5 of 2016, with 123.45 retained.
        d.chave = {43, ie, 5, 2016};
        d.data = QStringLiteral("01062016");
        d.cpfDeclarante = 11144477735;
        d.cnpjContribuinte = 191;
        d.retido = Dinheiro::deCentavos(12345);
        return d;
    }

    void cadastrar(const QString &ie)
    {
        // Checked so the shared CPF is inserted once even if cadastrar is called for several IEs.
        if (!dm().declExists(11144477735)) {
            Declarante dc;
            dc.cpf = 11144477735;
            dc.nome = QStringLiteral("Ana");
            dc.dddFone = 51;
            dm().declInsert(dc);
        }
        Contribuinte c;
        c.uffav = 43;
        c.cgcte = ie;
        c.cnpj = 191;
        c.uf = 43;
        c.nome = QStringLiteral("Empresa");
        dm().contInsert(c);
    }
};

TEST_F(Esquema, TabelasComoDefinidas)
{
    const QStringList kemst = colunas(QStringLiteral("KEMST"));
    // 38 columns in all.
    ASSERT_EQ(kemst.size(), 38);
    EXPECT_EQ(kemst[0], QStringLiteral("GUF SMALLINT NOT NULL"));
    EXPECT_EQ(kemst[1], QStringLiteral("GCGCTE VARCHAR(14) NOT NULL"));
    EXPECT_EQ(kemst[9], QStringLiteral("OBSERVACAO VARCHAR(200)"));
    EXPECT_EQ(kemst[12], QStringLiteral("CPFDECLARANTE BIGINT NOT NULL"));
    EXPECT_EQ(kemst[14], QStringLiteral("PRODUTOS NUMERIC(18,4) NOT NULL"));
    EXPECT_EQ(kemst[29], QStringLiteral("DEVIDO NUMERIC(18,4) NOT NULL"));
    EXPECT_EQ(kemst[30], QStringLiteral("DATAGERADA VARCHAR(8)"));
    EXPECT_EQ(kemst[32], QStringLiteral("EC87 CHAR(2) NOT NULL"));
    EXPECT_EQ(kemst[37], QStringLiteral("TOTICMSAMPARA NUMERIC(18,4) NOT NULL"));
    EXPECT_EQ(colunas(QStringLiteral("ANEXOEC87")),
              (QStringList{QStringLiteral("ID INTEGER NOT NULL"), QStringLiteral("GUF SMALLINT NOT NULL"),
                           QStringLiteral("GCGCTE VARCHAR(14) NOT NULL"), QStringLiteral("GMES SMALLINT NOT NULL"),
                           QStringLiteral("GANO SMALLINT NOT NULL"), QStringLiteral("DTVENCICMS VARCHAR(8) NOT NULL"),
                           QStringLiteral("VALICMSPARTILHA NUMERIC(18,4) NOT NULL"), QStringLiteral("DTVENCAMPARA VARCHAR(8) NOT NULL"),
                           QStringLiteral("VALICMSAMPARA NUMERIC(18,4) NOT NULL")}));
    EXPECT_EQ(colunas(QStringLiteral("KEMSTERROS")).last(), QStringLiteral("MSGADICIONAL VARCHAR(100)"));
    EXPECT_EQ(colunas(QStringLiteral("VENCIMENTOS")).last(), QStringLiteral("VALORAMPARA NUMERIC(18,4) NOT NULL"));
    EXPECT_EQ(colunas(QStringLiteral("ANEXO2"))[6], QStringLiteral("DATAEMISSAO VARCHAR(8) NOT NULL"));

    // Every child table of KEMST deletes along with its declaration.
    for (const char16_t *fk : {u"FK_ANEXO1_KEMST", u"FK_ANEXO2_KEMST", u"FK_ANEXO3_KEMST", u"FK_VENCIMENTOS_KEMST",
                               u"FK_KEMSTERROS_KEMST", u"FK_ANEXOEC87_KEMST"})
        EXPECT_EQ(regraDelete(QString::fromUtf16(fk)), QStringLiteral("CASCADE")) << QString::fromUtf16(fk).toStdString();
    // The registries a declaration points to refuse to be deleted while in use.
    EXPECT_EQ(regraDelete(QStringLiteral("FK_KEMST_CONTRIBUINTE")), QStringLiteral("RESTRICT"));
    EXPECT_EQ(regraDelete(QStringLiteral("FK_KEMST_DECLARANTE")), QStringLiteral("RESTRICT"));

    auto db = dm().conexao().consultarUm(QStringLiteral("SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE"));
    ASSERT_TRUE(db);
    EXPECT_EQ(db->texto(0), QStringLiteral("WIN1252"));
    EXPECT_EQ(SiglaDaUF(20), QStringLiteral("QX"));
    EXPECT_EQ(TabelaEstados().size(), 28);
    EXPECT_EQ(TabelaEstados().first().sigla, QStringLiteral("AC")); // ordered by abbreviation
}

TEST_F(Esquema, CatalogoCompleto)
{
    // Each non-blank line of this list is a code that must have a non-empty text.
    QFile f(QStringLiteral(KEMST_FIXTURES "/../../resources/sql/msgerros_codigos.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    int n = 0;
    for (const QByteArray &l : f.readAll().split('\n')) {
        if (l.trimmed().isEmpty())
            continue;
        const int codigo = l.trimmed().toInt();
        const auto t = dm().selectMsg(codigo);
        EXPECT_TRUE(t && !t->isEmpty()) << codigo;
        ++n;
    }
    // More than 100 codes, so an empty or cut-short list fails.
    EXPECT_GT(n, 100);
    EXPECT_EQ(*dm().selectMsg(7), QStringLiteral("Anexo EC 87/15"));
}

TEST_F(Esquema, ExcluirDeclaracaoLevaAsLinhasDependentes)
{
    cadastrar(QStringLiteral("0960012345"));
    const Declaracao d = declaracao(QStringLiteral("0960012345"));
    dm().kemstInsert(d);
    dm().anxInsert(1, {d.chave, QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("123"), QStringLiteral("01052016"), Dinheiro::deReais(1)});
    dm().anxInsert(2, {d.chave, QStringLiteral("2"), QStringLiteral("B"), QStringLiteral("456"), QStringLiteral("02052016"), Dinheiro::deReais(2)});
    dm().anx3Insert({d.chave, QStringLiteral("789"), Dinheiro::deReais(3), Dinheiro::deReais(4)});
    // The ids come from the generator, one apart.
    const qint64 id1 = dm().anxEC87Insert({std::nullopt, d.chave, QStringLiteral("09062016"), Dinheiro::deReais(5), QStringLiteral("09062016"), Dinheiro::deReais(6)});
    const qint64 id2 = dm().anxEC87Insert({std::nullopt, d.chave, QStringLiteral("09062016"), Dinheiro::deReais(1), QStringLiteral("09062016"), Dinheiro::deReais(1)});
    EXPECT_EQ(id2, id1 + 1);
    dm().vencInsert({d.chave, QStringLiteral("09062016"), Dinheiro::deCentavos(12345), Dinheiro::deCentavos(1)});
    dm().errosInsert(d.chave, 301, QString());
    dm().commit();

    // amounts come back exactly
    const auto lida = dm().kemstSelect(d.chave);
    ASSERT_TRUE(lida);
    EXPECT_EQ(lida->retido, Dinheiro::deCentavos(12345));
    EXPECT_EQ(lida->ec87, QStringLiteral("N")); // CHAR(2) read without its padding
    // The second sum adds the VALICMSAMPARA values, 6 + 1 = 7.
    EXPECT_EQ(dm().anxEC87Soma(d.chave).second, Dinheiro::deReais(7));

    // Only the declaration is deleted; the cascades must empty every child table.
    dm().kemstDelete(d.chave);
    dm().commit();
    for (const char16_t *t : {u"ANEXO1", u"ANEXO2", u"ANEXO3", u"ANEXOEC87", u"VENCIMENTOS", u"KEMSTERROS"}) {
        auto l = dm().conexao().consultarUm(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromUtf16(t));
        EXPECT_EQ(l->inteiro(0), 0) << QString::fromUtf16(t).toStdString();
    }
}

TEST_F(Esquema, CadastrosEmUsoNaoSaoExcluidos)
{
    cadastrar(QStringLiteral("0960012345"));
    dm().kemstInsert(declaracao(QStringLiteral("0960012345")));
    dm().commit();
    try {
        // The declaration still references this contributor, so the database must refuse.
        dm().contDelete(43, QStringLiteral("0960012345"));
        FAIL() << "a taxpayer in use was deleted";
    } catch (const banco::ErroBanco &e) {
        EXPECT_TRUE(e.texto().contains(QStringLiteral("violation of FOREIGN KEY"))) << e.texto().toStdString();
    }
    // Clears the failed statement before the next attempt.
    dm().rollback();
    try {
        dm().declDelete(11144477735);
        FAIL() << "a declarer in use was deleted";
    } catch (const banco::ErroBanco &e) {
        EXPECT_TRUE(e.texto().contains(QStringLiteral("violation of FOREIGN KEY"))) << e.texto().toStdString();
    }
    dm().rollback();
    // After the rollbacks both registries are still there.
    EXPECT_TRUE(dm().contExists(43, QStringLiteral("0960012345")));
    EXPECT_TRUE(dm().declExists(11144477735));
}

TEST_F(Esquema, TextosForaDoWin1252SaoRecusadosPeloBanco)
{
    Contribuinte c;
    c.uffav = 43;
    c.cgcte = QStringLiteral("1");
    c.cnpj = 191;
    c.uf = 43;
    c.nome = QStringLiteral("Açaí Ltda. – filial"); // en dash exists in Windows-1252
    dm().contInsert(c);
    dm().commit();
    // The name comes back with its accents and dash intact.
    EXPECT_EQ(dm().contSelect(43, QStringLiteral("1"))->nome, c.nome);
    c.cgcte = QStringLiteral("2");
    c.nome = QStringLiteral("\u4e2d");
    // A character outside Windows-1252 makes the insert throw.
    EXPECT_THROW(dm().contInsert(c), banco::ErroBanco);
    dm().rollback();
}
