/*
 * Checks that AtualizarBanco brings the old database fixture up to the current schema in one run.
 * The run must add the missing columns, the ANEXOEC87 generator and trigger, and the catalogue
 * messages, while rows written in the old layout read the domains' defaults. Whether a run wrote
 * anything is measured by the escritas counter. A second run on the upgraded database, and a run
 * on the current fixture, must leave that counter unchanged. The counter is also shown to rise on
 * a real write. A last case checks that an unknown connection mode makes the upgrade show nothing
 * and leave the module disconnected.
 */
#include "apoio/ambiente_teste.h"
#include "storage/atualizar_banco.h"
#include "storage/configuracoes.h"

using namespace kemst;

namespace {

// Rows this attachment inserted, updated or deleted so far (system tables included,
// so DDL counts too).
qint64 escritas(banco::Conexao &c)
{
    // Sums inserts, updates and deletes from MON$RECORD_STATS, joined through the attachment's
    // stat id and limited to CURRENT_CONNECTION, so writes by other attachments are not counted;
    // COALESCE turns an absent counter into 0.
    auto l = c.consultarUm(QStringLiteral(
        "SELECT COALESCE(R.MON$RECORD_INSERTS, 0) + COALESCE(R.MON$RECORD_UPDATES, 0) + COALESCE(R.MON$RECORD_DELETES, 0) "
        "FROM MON$ATTACHMENTS A JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = A.MON$STAT_ID "
        "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
    // Firebird keeps one monitoring snapshot for the whole transaction, so without this commit a
    // later call would read the same numbers again.
    c.commit();
    // -1 when no row comes back.
    return l ? l->inteiro(0) : -1;
}

// Names are compared with =, so they must be passed as stored in the system table (upper case, as
// every caller does).
bool temCampo(banco::Conexao &c, const char16_t *rel, const char16_t *campo)
{
    return c.consultarUm(QStringLiteral("SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ? AND RDB$FIELD_NAME = ?"),
                         {QString::fromUtf16(rel), QString::fromUtf16(campo)})
        .has_value();
}

} // namespace

class Atualizacao : public teste::AmbienteTeste {
protected:
    void SetUp() override
    {
        AmbienteTeste::SetUp();
        // Every test in this fixture starts from the old database.
        usarBanco(QStringLiteral("KEMST_antigo.fdb"));
    }
};

TEST_F(Atualizacao, BancoAntigoFicaAtualEmUmaPartida)
{
    banco::Conexao &c = dm().conexao();
    // Guards the premise: if the fixture already had these columns, the checks after the upgrade
    // would pass without the upgrade doing anything.
    ASSERT_FALSE(temCampo(c, u"KEMST", u"EC87"));
    ASSERT_FALSE(temCampo(c, u"ANEXOEC87", u"DTVENCICMS"));
    // a declaration that existed before the upgrade
    c.executar(QStringLiteral("INSERT INTO DECLARANTE (CPF, DDDFONE) VALUES (11144477735, 51)"));
    // The KEMST row below references this contributor and the declarant above, so both must exist
    // first.
    c.executar(QStringLiteral("INSERT INTO CONTRIBUINTE (UFFAV, CGCTE, CNPJ, UF) VALUES (43, '1', 191, 43)"));
    c.executar(QStringLiteral(
        "INSERT INTO KEMST (GUF, GCGCTE, GMES, GANO, INCONSISTENTE, RETIFICACAO, SEMMOVIMENTO, DISTRIBUIDOR, TRANSFERENCIA, "
        "DATA, CPFDECLARANTE, CNPJCONTRIBUINTE, PRODUTOS, IPI, DESPESAS, BASEPROP, ICMSPROP, BASESUBST, RETIDO, DEVOLUCAO, "
        "RESSARCIM, CRANTERIOR, CRSEGUINTE, RECOLHER, AUTUACOES, REPASSE, REPASSEOUT, DEVIDO, SISTEMAPROPRIO) VALUES "
        "(43, '1', 1, 2015, 'S', 'N', 'N', 'N', 'N', '01012015', 11144477735, 191, 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, 'N')"));
    c.executar(QStringLiteral("INSERT INTO VENCIMENTOS (GUF, GCGCTE, GMES, GANO, DATAVENCIMENTO, VALOR) VALUES (43, '1', 1, 2015, '09022015', 1)"));
    // Committed so the upgrade works on rows that are already stored.
    c.commit();

    AtualizarBanco(dm());

    EXPECT_TRUE(temCampo(c, u"KEMSTERROS", u"MSGADICIONAL"));
    for (const char16_t *campo : {u"EC87", u"ICMSDEVIDOEC", u"DEVOLUCOESEC", u"PGTOANTEC", u"TOTICMSDEVEC", u"TOTICMSAMPARA"})
        EXPECT_TRUE(temCampo(c, u"KEMST", campo)) << QString::fromUtf16(campo).toStdString();
    EXPECT_TRUE(temCampo(c, u"VENCIMENTOS", u"VALORAMPARA"));
    EXPECT_TRUE(temCampo(c, u"ANEXOEC87", u"DTVENCICMS"));
    // the old rows read the domains' defaults
    const auto d = dm().kemstSelect({43, QStringLiteral("1"), 1, 2015});
    ASSERT_TRUE(d);
    // The row was inserted before the EC87 column existed, so "N" can only come from the domain
    // default.
    EXPECT_EQ(d->ec87, QStringLiteral("N"));
    EXPECT_TRUE(d->totIcmsAmpara.zero());
    EXPECT_TRUE(dm().vencSoma({43, QStringLiteral("1"), 1, 2015}).second.zero());
    // generator and trigger number the annex lines 1, 2
    const ChaveDeclaracao k{43, QStringLiteral("1"), 1, 2015};
    // A null id leaves the numbering to the generator and trigger.
    EXPECT_EQ(dm().anxEC87Insert({std::nullopt, k, QString(), Dinheiro(), QString(), Dinheiro()}), 1);
    EXPECT_EQ(dm().anxEC87Insert({std::nullopt, k, QString(), Dinheiro(), QString(), Dinheiro()}), 2);
    dm().commit();
    // catalogue
    EXPECT_EQ(*dm().selectMsg(324),
              QStringLiteral("Parcelas do ICMS-ST a recolher: Um dos valores deve ser maior do que zero. (Consulte o Campo 3, "
                             "botão Campo 3 Vencimentos na aba Valores)"));
    // These codes are only required to exist; 369's text is checked in full below.
    for (int codigo : {358, 369, 7, 700, 710})
        EXPECT_TRUE(dm().selectMsg(codigo).has_value()) << codigo;
    EXPECT_EQ(*dm().selectMsg(369), QStringLiteral("Para KEM-ST Sem Movimento o campo 16. Crédito de Período Anterior deveser "
                                                   "igual ao campo 20. Crédito para o Período Seguinte."));
    dm().commit();

    // a second run changes nothing
    fecharDm();
    // Reopening gives a new attachment, whose counters do not include the first run's writes.
    banco::Conexao &c2 = dm().conexao();
    const qint64 antes = escritas(c2);
    AtualizarBanco(dm());
    EXPECT_EQ(escritas(c2), antes);
}

TEST_F(Atualizacao, BancoAtualNaoRecebeNenhumaEscrita)
{
    fecharDm();
    // Switches to the database that is already current.
    usarBanco(QStringLiteral("KEMST.fdb"));
    banco::Conexao &c = dm().conexao();
    const qint64 antes = escritas(c);
    AtualizarBanco(dm());
    EXPECT_EQ(escritas(c), antes);
    // and the measure does see writes
    c.executar(QStringLiteral("UPDATE MSGERROS SET DESCRICAO = DESCRICAO WHERE CODIGO = 7"));
    c.commit();
    EXPECT_GT(escritas(c), antes);
}

TEST_F(Atualizacao, CasosDoCatalogo)
{
    banco::Conexao &c = dm().conexao();
    // without 324 no row 324 is created; with 7 present and 705 absent, 705 stays absent
    c.executar(QStringLiteral("DELETE FROM MSGERROS WHERE CODIGO = 324"));
    c.executar(QStringLiteral("INSERT INTO MSGERROS (CODIGO, DESCRICAO) VALUES (7, 'Grupo')"));
    c.commit();
    AtualizarBanco(dm());
    // The upgrade does not recreate a deleted message.
    EXPECT_FALSE(dm().selectMsg(324).has_value());
    EXPECT_FALSE(dm().selectMsg(705).has_value());
    // An existing row keeps its own text, so the upgrade does not overwrite it.
    EXPECT_EQ(*dm().selectMsg(7), QStringLiteral("Grupo"));
    EXPECT_TRUE(dm().selectMsg(358).has_value());
    dm().commit();
}

TEST_F(Atualizacao, SemConexaoNadaEhMostrado)
{
    // Defaults first, because GravarConfig refuses to write into a section that does not exist
    // yet.
    GravarPadroes();
    GravarConfig(QStringLiteral("Rede"), QStringLiteral("Conexao"), QStringLiteral("Outro"));
    // dmSemCarga gives a module that has not connected; with mode "Outro" no database path is
    // computed.
    AtualizarBanco(dmSemCarga());
    EXPECT_TRUE(interacao.registros.empty());
    EXPECT_FALSE(dm().conectado());
}
