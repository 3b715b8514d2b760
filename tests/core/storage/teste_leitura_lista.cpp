// Reading long lists: rows read in place give what the general reading gives, a read-only
// transaction writes nothing, and the connection knows when it holds uncommitted changes
// (which only it can see).
#include "apoio/ambiente_teste.h"

#include <functional>

using namespace kemst;

namespace {

// Fixture for these tests: SetUp calls usarBanco() and then dm() once, so the data module exists
// before each test body, which relies on dm().conexao().
class LeituraEmLista : public teste::AmbienteTeste {
protected:
    void SetUp() override
    {
        AmbienteTeste::SetUp();
        usarBanco();
        dm();
    }

    // Connection parameters for the data module's database file under home(), used to open a
    // second connection that is separate from dm(). Only the database path is set; every other
    // field keeps its default.
    banco::ParametrosConexao parametros() const
    {
        banco::ParametrosConexao p;
        p.banco = home() + QStringLiteral("/Dados/KEMST.fdb");
        return p;
    }
};

// Every column type the lists read (CHAR flags, VARCHAR with accents and blanks, NULL,
// SMALLINT, INTEGER, BIGINT) reads in place as the general reading reads it.
TEST_F(LeituraEmLista, LinhaLidaNoLugarIgualALinhaGeral)
{
    Declarante d;
    d.cpf = 11144477735;
    d.nome = QStringLiteral("José Conceição Ávila");
    // The accented name checks that multi-byte UTF-8 text reads the same both ways.
    d.dddFone = 51; // CARGO, NROFONE and EMAIL stay NULL
    dm().declInsert(d);
    d.cpf = 52998224725;
    d.nome = QStringLiteral("Maria");
    // Trailing blanks are kept in CARGO to check that VARCHAR blanks come back unchanged from both
    // readings.
    d.cargo = QStringLiteral("Contadora  ");
    d.nroFone = 32101234;
    d.email = QStringLiteral("maria@empresa.com.br");
    dm().declInsert(d);
    Contribuinte c;
    c.uffav = 35;
    c.cgcte = QStringLiteral("110042490114");
    c.cnpj = 11222333000181;
    c.nome = QStringLiteral("Comércio Ç");
    c.endereco = QStringLiteral("Rua");
    c.municipio = QStringLiteral("Cidade");
    c.uf = 35;
    dm().contInsert(c);
    Declaracao k;
    k.chave = {35, c.cgcte, 5, 2017};
    k.data = QStringLiteral("01012020");
    k.cpfDeclarante = 11144477735;
    k.cnpjContribuinte = c.cnpj;
    dm().kemstInsert(k);
    // Runs only on the month 5 declaration. The key then moves to month 6 before the second
    // insert, so the two KEMST rows are written differently.
    dm().updateGeradas(k.chave, QStringLiteral("10102020"));
    k.chave.gmes = 6;
    k.retificacao = QStringLiteral("S");
    dm().kemstInsert(k);
    // The commit happens before reading, so both readings see the same committed rows.
    dm().commit();

    // The third query adds a NULL cast to CHAR(1), so a null CHAR column is read as well.
    const QString consultas[] = {
        QStringLiteral("SELECT CPF, NOME, CARGO, DDDFONE, NROFONE, EMAIL FROM DECLARANTE ORDER BY CPF"),
        QStringLiteral("SELECT UFFAV, CGCTE, CNPJ, NOME, CEP FROM CONTRIBUINTE"),
        QStringLiteral("SELECT GUF, GMES, GANO, RETIFICACAO, SEMMOVIMENTO, INCONSISTENTE, DATAGERADA, GCGCTE, "
                       "CAST(NULL AS CHAR(1)) FROM KEMST ORDER BY GMES"),
    };
    banco::Conexao &con = dm().conexao();
    for (const QString &sql : consultas) {
        SCOPED_TRACE(sql.toStdString());
        // The general reading is the reference each raw row is checked against, in the same order.
        // ORDER BY keeps the order stable.
        const QVector<banco::Linha> gerais = con.consultar(sql);
        ASSERT_FALSE(gerais.isEmpty());
        int n = 0;
        // n counts raw rows. If the raw reading gave more rows than the general one,
        // gerais.value(n) returns an empty Linha, whose column loop runs zero times; the count
        // check after the reading still catches it.
        con.paraCadaBruto(sql, {}, [&](const banco::LinhaBruta &b) {
            const banco::Linha &g = gerais.value(n++);
            for (int col = 0; col < g.tamanho(); ++col) {
                SCOPED_TRACE(col);
                const banco::Valor &v = g.valor(col);
                // Both readings must agree on which columns are NULL.
                EXPECT_EQ(b.nulo(col), std::holds_alternative<banco::Nulo>(v));
                // Integer columns are compared as integers and every other column as text,
                // following the type the general reading produced.
                if (std::holds_alternative<qint64>(v)) {
                    EXPECT_EQ(b.inteiro(col), g.inteiro(col));
                } else {
                    EXPECT_EQ(b.texto(col), g.texto(col));
                    const QByteArray u = g.texto(col).toUtf8();
                    // primeiroByte must be the first UTF-8 byte of the text, or '\0' when the text
                    // is empty. For "José Conceição Ávila" that byte is 'J'.
                    EXPECT_EQ(b.primeiroByte(col), u.isEmpty() ? '\0' : u[0]);
                }
            }
            return true;
        });
        // The raw reading must visit exactly as many rows as the general one.
        EXPECT_EQ(n, gerais.size());
    }
    // a column read as what it is not is refused, never guessed
    EXPECT_THROW(con.paraCadaBruto(consultas[0], {}, [](const banco::LinhaBruta &b) { return b.inteiro(1) == 0; }),
                 banco::ErroBanco);
    // This is the reverse case: CPF in column 0, an integer column, is read as text.
    EXPECT_THROW(con.paraCadaBruto(consultas[0], {}, [](const banco::LinhaBruta &b) { return b.texto(0).isEmpty(); }),
                 banco::ErroBanco);
}

// Only statements that change rows leave uncommitted changes; commit, commit retaining
// and rollback end them.
TEST_F(LeituraEmLista, SabeQuandoHaAlteracoesNaoGravadas)
{
    // The commit clears anything SetUp may have left pending, so the first step starts from false.
    banco::Conexao &con = dm().conexao();
    dm().commit();
    const QString inserir = QStringLiteral("INSERT INTO DECLARANTE (CPF, NOME, DDDFONE) VALUES (?, 'X', 51)");
    // One step: a name for the failure message, the action, and whether changes must be pending
    // after it.
    struct Passo {
        const char *nome;
        std::function<void()> fazer;
        bool pendentes;
    };
    qint64 cpf = 11144477735;
    // The steps depend on their order. A read after the insert leaves the flag true. Rollback
    // undoes the delete. An INSERT read through paraCada with RETURNING still counts as a change,
    // and disconnecting clears the flag.
    const Passo passos[] = {
        {"consulta", [&] { con.consultar(QStringLiteral("SELECT * FROM DECLARANTE")); }, false},
        {"inclusão", [&] { con.executar(inserir, {cpf++}); }, true},
        {"consulta depois da inclusão", [&] { con.consultarUm(QStringLiteral("SELECT 1 FROM RDB$DATABASE")); }, true},
        {"commit", [&] { con.commit(); }, false},
        {"alteração", [&] { con.executar(QStringLiteral("UPDATE DECLARANTE SET NOME = 'Y'")); }, true},
        {"commit retendo", [&] { con.commitRetaining(); }, false},
        {"exclusão", [&] { con.executar(QStringLiteral("DELETE FROM DECLARANTE")); }, true},
        {"rollback", [&] { con.rollback(); }, false},
        {"inclusão com retorno",
         [&] {
             con.paraCada(QStringLiteral("INSERT INTO DECLARANTE (CPF, NOME, DDDFONE) VALUES (52998224725, 'Z', 51) "
                                         "RETURNING CPF"),
                          {}, [](const banco::Linha &) { return true; });
         },
         true},
        {"desconexão", [&] { con.desconectar(); }, false},
    };
    // Each step's expectation is checked right after it runs, against the state the previous steps
    // left.
    for (const Passo &p : passos) {
        p.fazer();
        EXPECT_EQ(con.alteracoesPendentes(), p.pendentes) << p.nome;
    }
}

// A reading's own transaction is read-only and sees what others committed, never what
// they have not.
TEST_F(LeituraEmLista, TransacaoDeLeituraNaoGravaENaoVeOQueNaoFoiGravado)
{
    Declarante d;
    d.cpf = 11144477735;
    d.nome = QStringLiteral("Gravado");
    d.dddFone = 51;
    dm().declInsert(d);
    // Only the first declarer is committed. The second stays pending in dm()'s transaction.
    dm().commit();
    d.cpf = 52998224725;
    d.nome = QStringLiteral("Pendente");
    dm().declInsert(d);

    // A second connection to the same file, separate from dm()'s.
    banco::Conexao c;
    c.conectar(parametros());
    c.iniciarTransacaoLeitura();
    QStringList nomes;
    // Reads the declarer list through connection c, not through dm()'s connection.
    TDMKEMST::declGrid(c, [&](Declarante &&x) {
        nomes << x.nome;
        return true;
    });
    // Only the committed row is seen; the pending insert on the other connection stays invisible.
    EXPECT_EQ(nomes, QStringList{QStringLiteral("Gravado")});
    // Writing in the read transaction raises ErroBanco.
    EXPECT_THROW(c.executar(QStringLiteral("DELETE FROM DECLARANTE")), banco::ErroBanco);
    c.rollback();
    c.desconectar();
    // Discards the pending "Pendente" row so that nothing outlives the test.
    dm().rollback();
}

} // namespace
