#include "storage/atualizar_banco.h"

#include "storage/dmkemst.h"

namespace kemst {

namespace {

using banco::Conexao;

bool temCampo(Conexao &c, const QString &relacao, const QString &campo)
{
    return c.consultarUm(QStringLiteral("SELECT 1 FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F "
                                        "ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                                        "WHERE RF.RDB$RELATION_NAME = ? AND RF.RDB$FIELD_NAME = ?"),
                         {relacao, campo})
        .has_value();
}

bool temCodigo(Conexao &c, int codigo)
{
    return c.consultarUm(QStringLiteral("SELECT CODIGO FROM MSGERROS WHERE CODIGO = ?"), {qint64(codigo)}).has_value();
}

void inserirCodigo(Conexao &c, int codigo, const QString &texto)
{
    c.executar(QStringLiteral("INSERT INTO MSGERROS (CODIGO, DESCRICAO) VALUES (?, ?)"), {qint64(codigo), texto});
}

template <typename F>
void passo(Conexao &c, F &&f)
{
    try {
        f(c);
    } catch (...) {
        // a failed step is tried again at the next start; nothing is shown
        try {
            c.rollback();
        } catch (...) {
        }
    }
}

struct Texto {
    int codigo;
    const char16_t *descricao;
};

const Texto Codigos358a369[] = {
    {358, u"O campo 14. ICMS de Devolução de Mercadoria deve ser igual ao somatório do Anexo I."},
    {359, u"O campo 15. ICMS de Ressarcimentos deve ser igual ao somatório do Anexo II."},
    {360, u"O campo Total do ICMS Devido à UF de Destino deve ser igual ao campo Valor do ICMS Devivo à UF de Destino menos o campo Devoluções ou Anulações menos o campo Pagamentos Antecipados."},
    {361, u"O campo 21. Total de ICMS-ST a Recolher deve ser igual ao somatório dos valores da coluna ICMS-ST do campo 3. Datas de Vencimento do ICMS-ST."},
    {362, u"O Campo EC Nº 87/15 com Movimento na aba Identificação está marcado e não há valores maiores do que zero na aba EC Nº 87/15."},
    {363, u"O Campo EC Nº 87/15 com Movimento na aba Identificação não está marcado e há valores preenchidos na aba EC Nº 87/15."},
    {364, u"Não é permitido que o campo 20. Crédito para Período Seguinte seja o único campo preenchido para a aba Valores."},
    {365, u"O campo Crédito para Período Seguinte deve ser igual ao somatório dos campos ICMS de Devolução de Mercadoria, ICMS de Ressarcimentos, Crédito de Período Anterior, Pagamentos Antecipados menos os campos ICMS Retido por ST, Repasse ICMS Retido e Repasse ICMS Retido por Outros Contribuintes."},
    {366, u"O campo Total do ICMS-ST a Recolher deve ser igual a zero."},
    {367, u"O campo Crédito para o Período Seguinte deve ser igual a zero."},
    {368, u"O campo Total do ICMS-ST a Recolher deve ser igual ao somatório dos campos ICMS Retido por ST, Repasse ICMS Retido, Repasse ICMS Retido por Outros Contribuintes menos os campos ICMS de Devolução de Mercadoria, ICMS de Ressarcimentos, Crédito de Período Anterior e Pagamentos Antecipados."},
    {369, u"Para KEM-ST Sem Movimento o campo 16. Crédito de Período Anterior deveser igual ao campo 20. Crédito para o Período Seguinte."},
};

const Texto Codigos7[] = {
    {7, u"Anexo EC 87/15"},
    {700, u"O campo Data Venc. ICMS Devido deve ser uma data válida."},
    {701, u"O campo Data Venc. ICMS Devido deve ser maior ou igual ao Mês/Ano da KEM-ST."},
    {702, u"O campo Data Venc. ICMS Devido não pode ser anterior a 01/2016."},
    {703, u"O valor do campo Valor do ICMS deve ser maior ou igual a zero."},
    {704, u"Para o estado do QX a Data Venc. ICMS Devido deve ser dia 09 do mês subsequente ao Período de Referência da KEM-ST."},
    {705, u"O campo Data Vencimento FCP deve ser uma data válida."},
    {706, u"O campo Data Vencimento FCP deve ser maior ou igual ao Mês/Ano da KEM-ST."},
    {707, u"O campo Data Vencimento FCP não pode ser anterior a 01/2016."},
    {708, u"O valor do campo Valor do ICMS FCP deve ser maior ou igual a zero."},
    {709, u"Para o estado do QX a Data Vencimento FCP deve ser dia 09 do mês subsequente ao Período de Referência da KEM-ST."},
    {710, u"O campo Total do ICMS Devido à UF de Destino deve ser igual ao somatório do Total do ICMS do Anexo EC 87/15."},
};

const char16_t Texto324[] =
    u"Parcelas do ICMS-ST a recolher: Um dos valores deve ser maior do que zero. (Consulte o Campo 3, botão Campo 3 Vencimentos na aba Valores)";

} // namespace

void AtualizarBanco(TDMKEMST &dm)
{
    banco::Conexao *c = nullptr;
    try {
        c = &dm.conexao();
    } catch (...) {
        return; // every step would fail the same way
    }
    AtualizarBanco(*c);
}

void AtualizarBanco(banco::Conexao &con)
{
    // 1. complement of the findings
    passo(con, [&](Conexao &c) {
        if (!temCampo(c, QStringLiteral("KEMSTERROS"), QStringLiteral("MSGADICIONAL"))) {
            c.executarDireto(QStringLiteral("ALTER TABLE KEMSTERROS ADD MSGADICIONAL VARCHAR(100)"));
            c.commit();
        }
    });
    // 2. catalogue texts (one trap for the whole step)
    passo(con, [&](Conexao &c) {
        if (temCodigo(c, 324)) {
            auto atual = c.consultarUm(QStringLiteral("SELECT DESCRICAO FROM MSGERROS WHERE CODIGO = 324"));
            // only write when the text differs, so a current database stays untouched
            if (atual && atual->texto(0) != QString::fromUtf16(Texto324)) {
                c.executar(QStringLiteral("UPDATE MSGERROS SET DESCRICAO = ? WHERE CODIGO = 324"), {QString::fromUtf16(Texto324)});
                c.commit();
            }
        }
        for (const Texto &t : Codigos358a369) {
            if (!temCodigo(c, t.codigo)) {
                inserirCodigo(c, t.codigo, QString::fromUtf16(t.descricao));
                c.commit();
            }
        }
        if (!temCodigo(c, 7)) {
            for (const Texto &t : Codigos7)
                inserirCodigo(c, t.codigo, QString::fromUtf16(t.descricao));
            c.commit();
        }
    });
    // 3. the EC 87/15 block of the declaration
    passo(con, [&](Conexao &c) {
        if (!temCampo(c, QStringLiteral("KEMST"), QStringLiteral("EC87"))) {
            c.executarDireto(QStringLiteral("ALTER TABLE KEMST ADD EC87 DM_BOLEAN, ADD ICMSDEVIDOEC DM_CURRENCY, "
                                            "ADD DEVOLUCOESEC DM_CURRENCY, ADD PGTOANTEC DM_CURRENCY, "
                                            "ADD TOTICMSDEVEC DM_CURRENCY, ADD TOTICMSAMPARA DM_CURRENCY"));
            c.commit();
        }
    });
    // 4. the EC 87/15 annex
    passo(con, [&](Conexao &c) {
        if (!temCampo(c, QStringLiteral("ANEXOEC87"), QStringLiteral("DTVENCICMS"))) {
            c.executarDireto(QStringLiteral(
                "CREATE TABLE ANEXOEC87 (ID INTEGER NOT NULL, GUF DM_SMALLINT, GCGCTE DM_CGCTE, GMES DM_MES, "
                "GANO DM_ANO, DTVENCICMS DM_DATE, VALICMSPARTILHA DM_CURRENCY, DTVENCAMPARA DM_DATE, "
                "VALICMSAMPARA DM_CURRENCY, "
                "CONSTRAINT PK_ANEXOEC87_KEMST PRIMARY KEY (ID), "
                "CONSTRAINT FK_ANEXOEC87_KEMST FOREIGN KEY (GUF, GCGCTE, GMES, GANO) "
                "REFERENCES KEMST (GUF, GCGCTE, GMES, GANO) ON DELETE CASCADE)"));
            c.commit();
        }
    });
    // 5. FCP instalment of the due dates
    passo(con, [&](Conexao &c) {
        if (!temCampo(c, QStringLiteral("VENCIMENTOS"), QStringLiteral("VALORAMPARA"))) {
            c.executarDireto(QStringLiteral("ALTER TABLE VENCIMENTOS ADD VALORAMPARA DM_CURRENCY"));
            c.commit();
        }
    });
    // 6. generator
    passo(con, [&](Conexao &c) {
        if (!c.consultarUm(QStringLiteral("SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GEN_ID_EC87' "
                                          "AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0"))) {
            c.executarDireto(QStringLiteral("CREATE GENERATOR GEN_ID_EC87"));
            c.commit();
        }
    });
    // 7. trigger
    passo(con, [&](Conexao &c) {
        if (!c.consultarUm(QStringLiteral("SELECT 1 FROM RDB$TRIGGERS WHERE RDB$RELATION_NAME = 'ANEXOEC87' "
                                          "AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0"))) {
            c.executarDireto(QStringLiteral(
                "CREATE TRIGGER AUTO_INC_ID FOR ANEXOEC87 ACTIVE BEFORE INSERT POSITION 0 AS "
                "BEGIN IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_ID_EC87, 1); END"));
            c.commit();
        }
    });
    // leave no transaction of the checks open
    try {
        con.commit();
    } catch (...) {
    }
}

} // namespace kemst
