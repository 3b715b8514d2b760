// Tests write their expected texts as plain UTF-8 literals.
#undef QT_NO_CAST_FROM_ASCII
#undef QT_NO_CAST_TO_ASCII
// The kemst commands run in-process through the command library: the same parser and
// callbacks as the program, what they print captured, and the database looked at directly
// between the commands.
#include "apoio/ambiente_teste.h"

#include "cli/comandos.h"
#include "cli/comandos_textos.h"
#include "cli/terminal.h"

#include "storage/configuracoes.h"
#include "storage/firebird.h"
#include "platform/pedido_parada.h"
#include "storage/protecao_manutencao.h"

#include <QByteArray>
#include <csignal>
#include <cstdio>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kemst;

struct Saida {
    int codigo = -1;
    QString out, err;
};

// Reads back what was written to a temporary stream.
QString conteudo(std::FILE *f)
{
    std::fflush(f);
    std::rewind(f);
    QByteArray b;
    char bloco[4096];
    for (size_t n; (n = std::fread(bloco, 1, sizeof bloco, f)) > 0;)
        b.append(bloco, static_cast<qsizetype>(n));
    return QString::fromUtf8(b);
}

class ComandosEmProcesso : public teste::AmbienteTeste {
protected:
    void SetUp() override
    {
        AmbienteTeste::SetUp();
        usarBanco();
    }

    // Parses the arguments and runs the command the way the program does, with the
    // data module of the test; a command line the parser refuses gives its exit code.
    Saida kemst(const QStringList &args)
    {
        CLI::App app{"kemst"};
        cli::textosEmPortugues(app);
        app.require_subcommand(0, 1);
        cli::Contexto ctx;
        app.add_flag("--sim", ctx.sim);
        std::unique_ptr<cli::InteracaoTerminal> terminal;
        ctx.interacao = [&]() -> Interacao & {
            if (!terminal) {
                terminal = std::make_unique<cli::InteracaoTerminal>(ctx.sim);
                definirInteracaoPadrao(terminal.get());
            }
            return *terminal;
        };
        ctx.dm = [this]() -> TDMKEMST & { return dm(); };
        cli::registrarComandos(app, ctx);

        std::vector<std::string> textos{"kemst"};
        for (const QString &a : args)
            textos.push_back(a.toStdString());
        std::vector<char *> argv;
        for (std::string &t : textos)
            argv.push_back(t.data());

        std::unique_ptr<std::FILE, int (*)(std::FILE *)> out(std::tmpfile(), std::fclose), err(std::tmpfile(), std::fclose);
        EXPECT_TRUE(out && err);
        cli::redirecionarSaidas(out.get(), err.get());
        Saida s;
        try {
            app.parse(static_cast<int>(argv.size()), argv.data());
            s.codigo = ctx.codigoSaida;
        } catch (const CLI::ParseError &e) {
            s.codigo = e.get_exit_code();
            cli::escreverErro(QString::fromStdString(cli::mensagemDeErro(e)));
        }
        cli::redirecionarSaidas(nullptr, nullptr);
        definirInteracaoPadrao(&interacao);
        s.out = conteudo(out.get());
        s.err = conteudo(err.get());
        return s;
    }

    // Rows of a table that belong to the declarations of one registration.
    qint64 linhas(const char *tabela, const QString &gcgcte)
    {
        const auto l = dm().conexao().consultarUm(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE GCGCTE = ?").arg(QLatin1String(tabela)),
                                                  {gcgcte});
        return l ? l->inteiro(0) : -1;
    }

    QString fixture() const { return teste::pastaFixtures() + QStringLiteral("/import/sistema_proprio.txt"); }
};

// Import, list, a refused and a confirmed deletion, one after the other in one process: the
// exit statuses and texts of the program, and what each step left in the database.
TEST_F(ComandosEmProcesso, ImportaListaEExcluiComSaidaECodigo)
{
    const QString sp = QStringLiteral("110042490114");
    Saida s = kemst({"importar", fixture()});
    EXPECT_EQ(s.codigo, 2) << s.err.toStdString();
    EXPECT_TRUE(s.out.contains("2 KEM-ST importada(s), 2 inconsistente(s).")) << s.out.toStdString();
    EXPECT_EQ(linhas("KEMST", sp), 1);
    const qint64 erros = linhas("KEMSTERROS", sp);
    EXPECT_GT(erros, 0);

    s = kemst({"listar", "--uf", "SP"});
    EXPECT_EQ(s.codigo, 0) << s.err.toStdString();
    EXPECT_TRUE(s.out.contains("12/2015  SP 110042490114")) << s.out.toStdString();
    EXPECT_TRUE(s.out.endsWith("1 KEM-ST.\n")) << s.out.toStdString();
    EXPECT_EQ(kemst({"listar", "--uf", "ZZ"}).codigo, 1);

    // without --sim the question is answered Não: nothing is deleted
    s = kemst({"excluir", "--uf", "SP"});
    EXPECT_EQ(s.codigo, 8);
    EXPECT_TRUE(s.err.contains("Confirmação: 1 KEM-ST(s) selecionada(s). Deseja excluir?     [Não]")) << s.err.toStdString();
    EXPECT_TRUE(s.err.contains("Nada foi excluído.")) << s.err.toStdString();
    EXPECT_EQ(linhas("KEMST", sp), 1);
    EXPECT_EQ(linhas("KEMSTERROS", sp), erros);

    // with --sim the declaration goes, with its findings; the other one stays
    s = kemst({"--sim", "excluir", "--uf", "SP"});
    EXPECT_EQ(s.codigo, 0) << s.err.toStdString();
    EXPECT_TRUE(s.out.contains("1 KEM-ST excluída(s).")) << s.out.toStdString();
    EXPECT_EQ(linhas("KEMST", sp), 0);
    EXPECT_EQ(linhas("KEMSTERROS", sp), 0);
    EXPECT_EQ(linhas("VENCIMENTOS", sp), 0);
    s = kemst({"listar"});
    EXPECT_TRUE(s.out.endsWith("1 KEM-ST.\n")) << s.out.toStdString();
    EXPECT_FALSE(s.out.contains(sp)) << s.out.toStdString();
}

// A command line the parser refuses runs nothing: the parser's exit code and the
// Portuguese message, and the database untouched.
TEST_F(ComandosEmProcesso, LinhaDeComandoRecusadaNaoExecutaNada)
{
    struct Caso {
        QStringList args;
        int codigo;
        const char *mensagem;
    };
    const Caso casos[] = {
        {{"importar"}, 106, "Falta ARQUIVO, que é obrigatório."},
        {{"importar", fixture(), "outro.txt"}, 109, "Argumento não esperado: outro.txt"},
        {{"listar", "--ano", "dois mil"}, 104, "--ano: o valor dois mil não é um número válido."},
    };
    for (const Caso &c : casos) {
        const Saida s = kemst(c.args);
        EXPECT_EQ(s.codigo, c.codigo) << c.args.join(' ').toStdString() << "\n" << s.err.toStdString();
        EXPECT_TRUE(s.err.contains(QString::fromUtf8(c.mensagem))) << c.args.join(' ').toStdString() << "\n" << s.err.toStdString();
        EXPECT_TRUE(s.out.isEmpty()) << s.out.toStdString();
    }
    const auto l = dm().conexao().consultarUm(QStringLiteral("SELECT COUNT(*) FROM KEMST"));
    ASSERT_TRUE(l);
    EXPECT_EQ(l->inteiro(0), 0);
}

// A stop asked while `restaurar` runs (Ctrl+C, kill): before the database file is
// replaced the restore is undone and says so; once it is replaced the restore is complete
// and says that, never that it was undone.
TEST_F(ComandosEmProcesso, RestaurarInterrompidoDizOQueFoiFeito)
{
    Saida s = kemst({"importar", fixture()});
    ASSERT_EQ(s.codigo, 2) << s.err.toStdString();
    const QString zip = home() + QStringLiteral("/copia.zip");
    s = kemst({"--sim", "backup", zip});
    ASSERT_EQ(s.codigo, 0) << s.err.toStdString();
    // after the copy: one declaration less
    s = kemst({"--sim", "excluir", "--uf", "SP"});
    ASSERT_EQ(s.codigo, 0) << s.err.toStdString();
    const QString sp = QStringLiteral("110042490114");
    ASSERT_EQ(linhas("KEMST", sp), 0);

    const struct {
        const char *passo;
        const char *relato;
        qint64 declaracoesSp;
    } casos[] = {
        // asked before the server restores the copy: it restores into a new file, which is
        // thrown away before it would replace the database
        {"restaurar-servidor",
         "Interrompido: a restauração foi desfeita antes de substituir o Banco de Dados; ele "
         "continua o de antes.",
         0},
        // asked once the database was replaced
        {"apagar-preventiva",
         "A parada foi pedida com a restauração já concluída: o Banco de Dados em uso é o da Cópia "
         "de Segurança restaurada.",
         1},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.passo);
        const QString alvo = QString::fromLatin1(c.passo);
        ganchoPassoManutencao() = [alvo](const QString &passo) {
            if (passo == alvo)
                parada::pedir(SIGTERM);
            return true;
        };
        parada::limpar();
        s = kemst({"--sim", "restaurar", zip});
        ganchoPassoManutencao() = {};
        parada::limpar();
        parada::assumir(false);
        EXPECT_TRUE(s.err.contains(QString::fromUtf8(c.relato))) << s.err.toStdString();
        EXPECT_FALSE(s.err.contains(QStringLiteral("desfeito"))) << s.err.toStdString();
        dm().rollback();
        EXPECT_EQ(linhas("KEMST", sp), c.declaracoesSp);
        EXPECT_FALSE(QFile::exists(CaminhoBanco + QStringLiteral(".old")));
        const QStringList restos = QDir(QFileInfo(CaminhoBanco).absolutePath()).entryList(QDir::Files);
        EXPECT_EQ(restos.filter(prefixoRestauracao()), QStringList()) << restos.join(u' ').toStdString();
    }
}

} // namespace

// Runs of one command in one process: each has only its own options, never what the
// run before it was given (a plain "reparar" after one given a damaged database's copy
// that does not exist only checks the database, as one before it did).
TEST_F(ComandosEmProcesso, OpcoesDeUmaExecucaoNaoPassamParaAProxima)
{
    const Saida antes = kemst({"reparar"});
    EXPECT_EQ(antes.codigo, 0) << antes.err.toStdString();
    const Saida comCopia = kemst({"reparar", "--copia", home() + "/nao-existe.zip"});
    EXPECT_NE(comCopia.codigo, 0) << comCopia.err.toStdString();
    const Saida depois = kemst({"reparar"});
    EXPECT_EQ(depois.codigo, antes.codigo) << depois.err.toStdString();
    EXPECT_EQ(depois.err, antes.err);
}
