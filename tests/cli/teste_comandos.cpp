// Tests write their expected texts as plain UTF-8 literals.
#undef QT_NO_CAST_FROM_ASCII
#undef QT_NO_CAST_TO_ASCII
// The kemst commands of the import and transmission run as a user runs them: exit status
// and what they print.
#include "apoio/ambiente_teste.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using Saida = kemst::teste::SaidaKemst;

class Comandos : public kemst::teste::AmbienteTeste {
protected:
    void SetUp() override
    {
        AmbienteTeste::SetUp();
        usarBanco();
    }
    QString fixture() const { return kemst::teste::pastaFixtures() + QStringLiteral("/import/sistema_proprio.txt"); }
};

TEST_F(Comandos, VerifyImportListExportGenerate)
{
    Saida s = kemst({"verificar", fixture()});
    EXPECT_EQ(s.codigo, 0) << s.err.toStdString();
    EXPECT_TRUE(s.out.contains("Arquivo sem erros de layout e de conteúdo."));

    // a refused file: status 2 and every message, nothing written
    QFile f(fixture());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray b = f.readAll();
    b.replace(7, 2, "13");
    const QString ruim = home() + QStringLiteral("/ruim.txt");
    QFile g(ruim);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(b);
    g.close();
    s = kemst({"verificar", ruim});
    EXPECT_EQ(s.codigo, 2);
    EXPECT_TRUE(s.out.contains("Conteúdo do arquivo inválido"));
    EXPECT_TRUE(s.out.contains("Linha 1: O campo Mês do Período de Referência deve ser um mês válido, entre 01 e 12."));
    EXPECT_TRUE(s.err.contains("Erro no arquivo, nenhuma KEM-ST foi importada.")) << s.err.toStdString();

    s = kemst({"importar", home() + "/nao_existe.txt"});
    EXPECT_EQ(s.codigo, 1);
    EXPECT_TRUE(s.err.contains("O arquivo de importação não foi encontrado"));

    // both declarations of the fixture are imported and found inconsistent
    s = kemst({"importar", fixture()});
    EXPECT_EQ(s.codigo, 2) << s.err.toStdString();
    EXPECT_TRUE(s.out.contains("2 KEM-ST importada(s), 2 inconsistente(s)."));
    EXPECT_TRUE(s.out.contains("    204 "));

    s = kemst({"listar", "--uf", "SP"});
    EXPECT_EQ(s.codigo, 0);
    EXPECT_TRUE(s.out.contains("12/2015  SP 110042490114"));
    EXPECT_TRUE(s.out.contains("1 KEM-ST."));
    EXPECT_EQ(kemst({"listar", "--uf", "ZZ"}).codigo, 1);

    s = kemst({"validar", "--periodo", "12/2015"});
    EXPECT_EQ(s.codigo, 2);
    EXPECT_TRUE(s.out.contains("1 KEM-ST validada(s), 1 inconsistente(s)."));

    QDir().mkpath(home() + "/saida");
    s = kemst({"exportar", "--destino", home() + "/saida"});
    EXPECT_EQ(s.codigo, 0) << s.err.toStdString();
    EXPECT_EQ(QDir(home() + "/saida").entryList(QDir::Files).size(), 1);

    s = kemst({"--sim", "gerar", "--destino", home() + "/saida"});
    EXPECT_EQ(s.codigo, 1);
    EXPECT_TRUE(s.err.contains("Nenhuma KEM-ST selecionada. Não é possível continuar."));
    EXPECT_EQ(kemst({"gerar", "--destino", home() + "/nao_existe"}).codigo, 1);
}

// Everything the parser writes is Portuguese: the help page of the program and of a
// command, and the messages of a wrong command line (exit status non-zero).
TEST_F(Comandos, HelpAndCommandLineErrorsInPortuguese)
{
    const char *ingles[] = {"Usage", "Options", "OPTIONS", "Subcommands", "SUBCOMMAND", "Positionals", "REQUIRED",
                            "TEXT", "INT", "Print this help", "is required", "not expected", "Run with", "not in {",
                            "Could not convert", "Expected", "missing"};
    struct Caso {
        QStringList args;
        int codigo;
        const char *deve; // a text the output must hold
    };
    const Caso casos[] = {
        {{"--help"}, 0, "Uso:"},
        {{"--help"}, 0, "Mostra esta ajuda e sai"},
        {{"--help"}, 0, "Comandos:"},
        {{"listar", "--help"}, 0, "Opções:"},
        {{"verificar", "--help"}, 0, "Argumentos:"},
        {{"verificar"}, 106, "Falta ARQUIVO, que é obrigatório."},
        {{"comando-que-nao-existe"}, 109, "Argumento não esperado: comando-que-nao-existe"},
        {{"listar", "--geradas", "talvez"}, 105, "--geradas: o valor talvez não é permitido; use um destes: sim,nao,todas."},
        {{"listar", "--ano", "dois mil"}, 104, "--ano: o valor dois mil não é um número válido."},
        {{"listar", "--help"}, 0, "--geradas {sim,nao,todas}"},
        {{"listar", "--uf"}, 114, "--uf: quantidade de valores errada"},
    };
    for (const Caso &c : casos) {
        const Saida s = kemst(c.args);
        const QString tudo = s.out + s.err;
        EXPECT_EQ(s.codigo == 0, c.codigo == 0) << c.args.join(' ').toStdString() << "\n" << tudo.toStdString();
        EXPECT_TRUE(tudo.contains(QString::fromUtf8(c.deve))) << c.args.join(' ').toStdString() << "\n" << tudo.toStdString();
        for (const char *i : ingles)
            EXPECT_FALSE(tudo.contains(QRegularExpression(QStringLiteral("\\b") + QRegularExpression::escape(QString::fromUtf8(i))
                                                          + QStringLiteral("(?!\\w)"))))
                << c.args.join(' ').toStdString() << ": \"" << i << "\" in\n" << tudo.toStdString();
    }
}

} // namespace

// A validation the database refuses is counted apart from the validated ones, and the
// exit status says that not every declaration was validated.
TEST_F(Comandos, ValidationFailuresAreCountedAndEndNonZero)
{
    Saida s = kemst({"importar", fixture()});
    ASSERT_EQ(s.codigo, 2) << s.err.toStdString();
    {
        kemst::TDMKEMST &d = dm();
        d.conexao().executarDireto("CREATE EXCEPTION E_ACHADO_RECUSADO 'achado recusado'");
        d.commit();
        d.conexao().executarDireto("CREATE TRIGGER T_ACHADO_RECUSADO FOR KEMSTERROS BEFORE INSERT AS BEGIN "
                                   "IF (NEW.GUF = 35) THEN EXCEPTION E_ACHADO_RECUSADO; END");
        d.commit();
        fecharDm();
    }
    s = kemst({"validar"});
    EXPECT_EQ(s.codigo, 1) << s.out.toStdString() << s.err.toStdString();
    EXPECT_TRUE(s.out.contains("1 KEM-ST validada(s), 1 inconsistente(s).")) << s.out.toStdString();
    EXPECT_TRUE(s.err.contains("achado recusado")) << s.err.toStdString();
    EXPECT_TRUE(s.err.contains("1 KEM-ST não validada(s) por falha.")) << s.err.toStdString();
}
