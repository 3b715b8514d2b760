#include "apoio/ambiente_teste.h"
#include "storage/configuracoes.h"
#include "storage/transacao.h"
#include "storage/mensagens_banco.h"

#include <functional>
#include <stdexcept>

using namespace kemst;

namespace {

const qint64 CpfAnterior = 11144477735; // committed before the unit of work
const qint64 CpfDaUnidade = 52998224725; // written by the unit of work

Declarante declarante(qint64 cpf)
{
    Declarante d;
    d.cpf = cpf;
    d.nome = QStringLiteral("Declarante %1").arg(cpf);
    d.dddFone = 51;
    return d;
}

const QString PrefixoFalha = QStringLiteral("Não foi possível desfazer a transação.\r\rErro: ");

} // namespace

class TransacaoGuarda : public teste::AmbienteTeste {
protected:
    void SetUp() override
    {
        AmbienteTeste::SetUp();
        usarBanco();
        dm().declInsert(declarante(CpfAnterior));
        dm().commit();
    }

    // What another attachment sees: committed rows only.
    bool gravadoNoBanco(qint64 cpf)
    {
        banco::Conexao c;
        banco::ParametrosConexao p;
        p.banco = home() + QStringLiteral("/Dados/KEMST.fdb");
        c.conectar(p);
        const bool existe = c.consultarUm(QStringLiteral("SELECT 1 FROM DECLARANTE WHERE CPF = ?"), {cpf}).has_value();
        c.desconectar();
        return existe;
    }
};

// Every way of leaving the unit without commit takes back what it wrote, and only that
// (the row committed before stays), and nothing is said.
TEST_F(TransacaoGuarda, SairSemCommitDesfazAUnidade)
{
    struct Caso {
        const char *nome;
        std::function<void(TDMKEMST &)> depoisDeEscrever;
        bool lanca;
    };
    const Caso casos[] = {
        // the engine refuses a statement (duplicate key): the usual failure of a save
        {"erro do banco", [](TDMKEMST &dm) { dm.declInsert(declarante(CpfAnterior)); }, true},
        {"outra exceção", [](TDMKEMST &) { throw std::runtime_error("falha fora do banco"); }, true},
        {"retorno antecipado", [](TDMKEMST &) {}, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        auto unidade = [&]() -> bool {
            Transacao t(dm());
            dm().declInsert(declarante(CpfDaUnidade));
            EXPECT_TRUE(dm().declExists(CpfDaUnidade));
            c.depoisDeEscrever(dm());
            if (!c.lanca)
                return false; // leaves before the commit
            t.commit();
            return true;
        };
        if (c.lanca) {
            EXPECT_ANY_THROW(unidade());
        } else {
            EXPECT_FALSE(unidade());
        }
        EXPECT_FALSE(dm().emTransacao());
        EXPECT_FALSE(dm().declExists(CpfDaUnidade));
        EXPECT_TRUE(dm().declExists(CpfAnterior));
        EXPECT_FALSE(gravadoNoBanco(CpfDaUnidade));
        EXPECT_TRUE(interacao.registros.empty()) << interacao.textos().join(u'|').toStdString();
        dm().commit();
    }
}

// After commit the scope's end takes nothing back; commitRetaining also keeps the
// transaction open, as the registers expect after each save.
TEST_F(TransacaoGuarda, CommitGuardaOTrabalho)
{
    {
        Transacao t(dm());
        dm().declInsert(declarante(CpfDaUnidade));
        t.commit();
        EXPECT_TRUE(t.concluida());
    }
    EXPECT_FALSE(dm().emTransacao());
    EXPECT_TRUE(gravadoNoBanco(CpfDaUnidade));

    {
        Transacao t(dm());
        dm().declDelete(CpfDaUnidade);
        t.commitRetaining();
    }
    EXPECT_TRUE(dm().emTransacao());
    EXPECT_FALSE(gravadoNoBanco(CpfDaUnidade));
    dm().rollback(); // nothing left to take back
    EXPECT_FALSE(dm().declExists(CpfDaUnidade));
    EXPECT_TRUE(interacao.registros.empty());
}

// desfazer() ends the unit at once; the scope's end does not roll back again, so work
// done after it stays in the transaction.
TEST_F(TransacaoGuarda, DesfazerAgoraEncerraAUnidade)
{
    {
        Transacao t(dm());
        dm().declInsert(declarante(CpfDaUnidade));
        EXPECT_TRUE(t.desfazer());
        EXPECT_FALSE(dm().emTransacao());
        EXPECT_FALSE(dm().declExists(CpfDaUnidade));
        dm().declInsert(declarante(CpfDaUnidade));
    }
    EXPECT_TRUE(dm().emTransacao());
    EXPECT_TRUE(dm().declExists(CpfDaUnidade));
    dm().rollback();
    EXPECT_TRUE(interacao.registros.empty());
}

// The attachment is closed under the unit (as a cancelled job or a dropped server does):
// the commit fails with the engine's error, which the caller reports; the scope's end
// neither throws nor says a second thing (the engine has already discarded the work, so
// the rollback has nothing left to fail on), and the attachment is dropped.
TEST_F(TransacaoGuarda, ConexaoPerdidaNaoLancaDoDestrutor)
{
    InteracaoRoteirizada propria;
    try {
        Transacao t(dm(), &propria);
        dm().declInsert(declarante(CpfDaUnidade));
        banco::cancelarOperacoes(true);
        t.commit();
        ADD_FAILURE() << "o commit numa conexão encerrada foi aceito";
    } catch (const banco::ErroBanco &e) {
        EXPECT_FALSE(e.texto().isEmpty());
        EXPECT_EQ(classificarFalha(e.codigo(), e.texto()), FalhaDeConexao::ConexaoPerdida) << e.texto().toStdString();
    }
    EXPECT_TRUE(propria.registros.empty()) << propria.textos().join(u'|').toStdString();
    EXPECT_TRUE(interacao.registros.empty());
    EXPECT_FALSE(dm().emTransacao());
    EXPECT_FALSE(dm().conectado());

    fecharDm();
    EXPECT_FALSE(gravadoNoBanco(CpfDaUnidade));
    EXPECT_TRUE(dm().declExists(CpfAnterior));
}

// Left normally with the attachment gone and no one to tell: the destructor (which must
// not throw) has nothing to report, as the engine took the work back, and writes nothing
// to the standard error output; the next statement connects again.
TEST_F(TransacaoGuarda, SemInteracaoAConexaoPerdidaNadaDizNemLanca)
{
    dm().declInsert(declarante(CpfDaUnidade));
    definirInteracaoPadrao(nullptr);
    testing::internal::CaptureStderr();
    {
        Transacao t(dm());
        banco::cancelarOperacoes(true);
    }
    const std::string saida = testing::internal::GetCapturedStderr();
    definirInteracaoPadrao(&interacao);
    EXPECT_EQ(saida.find("Não foi possível desfazer a transação."), std::string::npos) << saida;
    EXPECT_FALSE(dm().emTransacao());
    EXPECT_TRUE(interacao.registros.empty());

    // the function form: true once the work is taken back, by us or by the engine
    fecharDm();
    dm().declInsert(declarante(CpfDaUnidade));
    EXPECT_TRUE(desfazerTransacao(dm()));
    EXPECT_FALSE(dm().declExists(CpfDaUnidade));
    EXPECT_TRUE(interacao.registros.empty());
    dm().declInsert(declarante(CpfDaUnidade));
    banco::cancelarOperacoes(true);
    EXPECT_TRUE(desfazerTransacao(dm()));
    EXPECT_TRUE(interacao.registros.empty());
    EXPECT_FALSE(dm().declExists(CpfDaUnidade)) << "read on a new connection: the work is gone";
}

// The savepoint takes back only the work made after it; the work before it stays in the
// transaction and reaches the commit.
TEST_F(TransacaoGuarda, PontoDeSalvamentoDesfazSoOQueVeioDepois)
{
    const qint64 CpfAntesDoPonto = 39053344705;
    struct Caso {
        const char *nome;
        std::function<void(PontoSalvamento &)> sair;
    };
    const Caso casos[] = {
        {"desfazer", [](PontoSalvamento &p) { EXPECT_TRUE(p.desfazer()); }},
        {"fim do escopo", [](PontoSalvamento &) {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        dm().declInsert(declarante(CpfAntesDoPonto));
        {
            PontoSalvamento p(dm(), QStringLiteral("TESTE_PONTO"), &interacao);
            dm().declInsert(declarante(CpfDaUnidade));
            c.sair(p);
        }
        EXPECT_FALSE(dm().declExists(CpfDaUnidade));
        dm().commit();
        EXPECT_TRUE(gravadoNoBanco(CpfAntesDoPonto));
        EXPECT_FALSE(gravadoNoBanco(CpfDaUnidade));
        EXPECT_TRUE(interacao.registros.empty());
        dm().declDelete(CpfAntesDoPonto);
        dm().commit();
    }

    // kept: the work stays and is committed with the rest
    {
        PontoSalvamento p(dm(), QStringLiteral("TESTE_PONTO"), &interacao);
        dm().declInsert(declarante(CpfDaUnidade));
        p.manter();
    }
    dm().commit();
    EXPECT_TRUE(gravadoNoBanco(CpfDaUnidade));
}

// A savepoint that is gone (released, or lost with a commit that keeps the transaction)
// cannot take the work back alone: the whole transaction is rolled back, so the next
// commit writes nothing of it, rather than the work being left in the transaction.
TEST_F(TransacaoGuarda, PontoDeSalvamentoPerdidoDesfazATransacaoInteira)
{
    const qint64 CpfAntesDoPonto = 39053344705;
    dm().declInsert(declarante(CpfAntesDoPonto));
    PontoSalvamento p(dm(), QStringLiteral("TESTE_PONTO"), &interacao);
    dm().declInsert(declarante(CpfDaUnidade));
    dm().conexao().executarDireto(QStringLiteral("RELEASE SAVEPOINT TESTE_PONTO"));
    EXPECT_FALSE(p.desfazer());
    dm().commit();
    EXPECT_FALSE(gravadoNoBanco(CpfDaUnidade));
    EXPECT_FALSE(gravadoNoBanco(CpfAntesDoPonto));
    EXPECT_TRUE(gravadoNoBanco(CpfAnterior));
}

// A guard made over an open transaction (work of a window not saved yet) is a unit of
// its own: leaving it without commit takes back only its work, and the work begun before
// it stays pending for its owner; its commit commits both.
TEST_F(TransacaoGuarda, GuardaSobreTransacaoAbertaDesfazSoASuaUnidade)
{
    const qint64 CpfPendente = 39053344705;
    dm().declInsert(declarante(CpfPendente)); // pending, not committed
    try {
        Transacao t(dm(), &interacao);
        dm().declInsert(declarante(CpfDaUnidade));
        dm().declInsert(declarante(CpfAnterior)); // duplicate key: the unit fails
        t.commit();
        ADD_FAILURE() << "the duplicate key was accepted";
    } catch (const banco::ErroBanco &) {
    }
    EXPECT_TRUE(dm().emTransacao());
    EXPECT_TRUE(dm().declExists(CpfPendente));
    EXPECT_FALSE(dm().declExists(CpfDaUnidade));
    EXPECT_TRUE(interacao.registros.empty());
    {
        Transacao t(dm(), &interacao);
        dm().declInsert(declarante(CpfDaUnidade));
        t.commit();
    }
    EXPECT_TRUE(gravadoNoBanco(CpfPendente));
    EXPECT_TRUE(gravadoNoBanco(CpfDaUnidade));
}
