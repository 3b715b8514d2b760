// Tests write their expected texts as plain UTF-8 literals.
#undef QT_NO_CAST_FROM_ASCII
#undef QT_NO_CAST_TO_ASCII
// kemst --json as a script runs it: for each command a success, a run with findings and a
// failure, each checked for its exit status, for the document's validity against the
// command's schema in docs/json, and for a few exact values.
#include "apoio/ambiente_teste.h"

#include "storage/configuracoes.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Saida = kemst::teste::SaidaKemst;

// The schemas live two folders above the fixtures, under docs/json; cleanPath folds the ".." parts
// away.
QString pastaEsquemas() { return QDir::cleanPath(kemst::teste::pastaFixtures() + "/../../docs/json"); }

// Runs the schema check of tests/cli/validar_json.py: "" when valid, else its errors.
QString errosDoEsquema(const QByteArray &documento, const QString &esquema)
{
    // The document goes to the script on standard input, with the schema folder and the schema's
    // file name as arguments; an exit code of 0 is the only answer read as valid.
    QProcess p;
    p.start("python3", {QDir::cleanPath(kemst::teste::pastaFixtures() + "/../cli/validar_json.py"), pastaEsquemas(), esquema});
    if (!p.waitForStarted(30000))
        return "python3 não iniciou";
    p.write(documento);
    // Closing the write channel gives the script end of input; without it the script would wait on
    // standard input until the 60 second limit.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return "código " + QString::number(p.exitCode()) + ": " + QString::fromUtf8(p.readAllStandardError());
    return {};
}

// The messages of the document, joined (to look for one).
QString mensagens(const QJsonObject &d)
{
    // Each message becomes "tipo: texto", followed by " [resposta]" when the message records an
    // answer, and messages are joined with newlines. For example, the backup question of the case
    // at 606 shows up with " [Não]" after it.
    QStringList t;
    for (const QJsonValue &m : d["mensagens"].toArray())
        t << m["tipo"].toString() + ": " + m["texto"].toString()
                 + (m.toObject().contains("resposta") ? " [" + m["resposta"].toString() + "]" : "");
    return t.join('\n');
}

class ComandosJson : public kemst::teste::AmbienteTeste {
protected:
    void SetUp() override
    {
        AmbienteTeste::SetUp();
        usarBanco();
    }
    QString fixture() const { return kemst::teste::pastaFixtures() + "/import/sistema_proprio.txt"; }
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void; a file that fails to open yields an empty array and a failed expectation.
    QByteArray bytesFixture() const
    {
        QFile f(fixture());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    // Writes the bytes into the test's home folder and returns the full path, which the cases pass
    // to kemst.
    QString gravar(const QString &nome, const QByteArray &b) const
    {
        const QString c = home() + "/" + nome;
        QFile f(c);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
        return c;
    }

    // One command line: its arguments, the exit status it must end with, the checks run on its
    // result object and whole document, and optional bytes given to kemst on standard input.
    struct Caso {
        QStringList args;
        int codigo;
        std::function<void(const QJsonObject &r, const QJsonObject &doc)> conferir;
        // Empty by default; the cases that read the file named "-" put the bytes to be read here.
        QByteArray entrada = {};
    };
    // Runs each command line: its exit status, the document valid against the schema of
    // its command, its command and status in the document, then the case's own checks.
    void conferir(const std::vector<Caso> &casos) const
    {
        for (const Caso &c : casos) {
            const QString linha = c.args.join(' ');
            SCOPED_TRACE(linha.toStdString());
            // The exit status is compared first, so a wrong status is still reported when the
            // output turns out not to be JSON.
            const Saida s = kemst(c.args, c.entrada);
            EXPECT_EQ(s.codigo, c.codigo) << s.err.toStdString();
            QJsonParseError erro;
            const QJsonDocument doc = QJsonDocument::fromJson(s.out.toUtf8(), &erro);
            // An ASSERT failure returns from conferir, so the cases after a run whose output is
            // not JSON are not run at all.
            ASSERT_EQ(erro.error, QJsonParseError::NoError) << erro.errorString().toStdString() << "\n" << s.out.toStdString();
            const QJsonObject d = doc.object();
            QString comando;
            // The command is the first argument not starting with '-', so "--sim restaurar" gives
            // "restaurar"; the schema file and the document's comando field are both checked
            // against this name.
            for (const QString &a : c.args)
                if (!a.startsWith('-')) {
                    comando = a;
                    break;
                }
            EXPECT_EQ(d["comando"].toString(), comando);
            EXPECT_EQ(d["codigoSaida"].toInt(), c.codigo);
            EXPECT_EQ(errosDoEsquema(s.out.toUtf8(), comando + ".schema.json"), QString()) << s.out.toStdString();
            // A document without resultado hands an empty object to the checks, which is what the
            // refused cases at 533 and 554 look for.
            c.conferir(d["resultado"].toObject(), d);
        }
    }
};
using O = QJsonObject;

// The file of the fixture with the date of issue of its first Annex I line (line 2) made of letters.
QByteArray comDataInvalidaNaLinha2(QByteArray b)
{
    QList<QByteArray> linhas = b.split('\n');
    linhas[1].replace(32, 8, "2017AB01");
    return linhas.join('\n');
}

// The files: verificar and importar, from a path and from standard input.
TEST_F(ComandosJson, ArquivoSucessoAchadosEFalha)
{
    QByteArray ruim = bytesFixture();
    ruim.replace(7, 2, "13"); // month 13 on line 1
    const QString arquivoRuim = gravar("ruim.txt", ruim);
    const QString arquivoAnexo = gravar("anexo.txt", comDataInvalidaNaLinha2(bytesFixture()));
    QList<QByteArray> linhas = bytesFixture().split('\n');
    linhas[2].replace(40, 15, "00000000000200X"); // an amount of the Annex I sum that is no number
    const QString arquivoSoma = gravar("soma.txt", linhas.join('\n'));
    conferir({
        // ---- verificar: a clean file, a file with findings (also from standard input), a missing file
        {{"verificar", "--json", fixture()},
         0,
         [](const O &r, const O &) {
             EXPECT_EQ(r["situacao"].toString(), "aprovado");
             EXPECT_TRUE(r["achados"].toArray().isEmpty());
         }},
        {{"verificar", "--json", arquivoAnexo},
         2,
         [](const O &r, const O &) {
             // One bad date gives two findings, both checked to be equal.
             EXPECT_EQ(r["situacao"].toString(), "conteudoInvalido");
             // read as no number, and so also not above zero: the same message twice
             const QJsonArray a = r["achados"].toArray();
             ASSERT_EQ(a.size(), 2) << QJsonDocument(a).toJson().toStdString();
             EXPECT_EQ(a[1], a[0]);
             const O achado = a[0].toObject();
             EXPECT_EQ(achado["texto"].toString(),
                       "Linha 2: Campo numérico com dados alfa-numéricos. Campo: Data de emissão da nota fiscal");
             EXPECT_EQ(achado["linha"].toInt(), 2);
             EXPECT_EQ(achado["registro"].toString(), "A1");
             EXPECT_EQ(achado["campo"].toString(), "Data de emissão da nota fiscal");
             const O chave = achado["chave"].toObject();
             EXPECT_EQ(chave["uf"].toString(), "RS");
             EXPECT_EQ(chave["inscricao"].toString(), "2243658792");
             EXPECT_EQ(chave["mes"].toInt(), 1);
             EXPECT_EQ(chave["ano"].toInt(), 2017);
             EXPECT_EQ(chave["linha"].toInt(), 1);
         }},
        {{"verificar", "--json", "-"},
         2,
         [](const O &r, const O &) {
             // "-" is kept as the file's name in the result, and the file read is the bytes of
             // ruim given as input.
             EXPECT_EQ(r["arquivo"].toString(), "-");
             const QJsonArray a = r["achados"].toArray();
             ASSERT_FALSE(a.isEmpty());
             bool mes = false;
             for (const QJsonValue &v : a)
                 if (v["texto"].toString()
                     == "Linha 1: O campo Mês do Período de Referência deve ser um mês válido, entre 01 e 12.") {
                     mes = true;
                     EXPECT_EQ(v["campo"].toString(), "Mês de Referência");
                     EXPECT_EQ(v["registro"].toString(), "A0");
                     EXPECT_EQ(v["chave"]["mes"].toInt(), 13);
                 }
             EXPECT_TRUE(mes);
         },
         ruim},
        {{"verificar", "--json", home() + "/nao_existe.txt"},
         1,
         [](const O &r, const O &d) {
             EXPECT_EQ(r["situacao"].toString(), "arquivoAusente");
             EXPECT_TRUE(mensagens(d).contains("O arquivo de importação não foi encontrado")) << mensagens(d).toStdString();
         }},
        // ---- importar: refused, missing, imported with inconsistent declarations
        {{"importar", "--json", arquivoRuim},
         2,
         [](const O &r, const O &) {
             // A file with invalid content is refused as a whole: nothing is imported, and the
             // findings are still reported.
             EXPECT_EQ(r["situacao"].toString(), "conteudoInvalido");
             EXPECT_EQ(r["importadas"].toInt(), 0);
             EXPECT_FALSE(r["achados"].toArray().isEmpty());
         }},
        {{"importar", "--json", arquivoSoma},
         2,
         [](const O &r, const O &d) {
             EXPECT_EQ(r["situacao"].toString(), "falhaConversao");
             const QJsonArray a = r["achados"].toArray();
             ASSERT_EQ(a.size(), 1);
             EXPECT_EQ(a[0]["linha"].toInt(), 3);
             EXPECT_EQ(a[0]["registro"].toString(), "A1");
             EXPECT_EQ(a[0]["campo"].toString(), "Valor do ICMS-ST"); // the field of positions 41 to 55
             EXPECT_EQ(a[0]["chave"]["linha"].toInt(), 1);
             EXPECT_TRUE(mensagens(d).contains("das posições 41 a 55 do registro A1 não é um número válido."))
                 << mensagens(d).toStdString();
         }},
        {{"importar", "--json", home() + "/nao_existe.txt"},
         1,
         [](const O &r, const O &) { EXPECT_EQ(r["situacao"].toString(), "arquivoAusente"); }},
        {{"importar", "--json", "-"},
         2,
         [](const O &r, const O &) {
             // The unchanged fixture from standard input is approved and both declarations are
             // imported, yet both are inconsistent, so the status is still 2.
             EXPECT_EQ(r["situacao"].toString(), "aprovado");
             EXPECT_EQ(r["importadas"].toInt(), 2);
             const QJsonArray inc = r["inconsistentes"].toArray();
             ASSERT_EQ(inc.size(), 2);
             bool sp = false;
             for (const QJsonValue &g : inc)
                 if (g["chave"]["uf"].toString() == "SP") {
                     sp = true;
                     EXPECT_EQ(g["chave"]["inscricao"].toString(), "110042490114");
                     EXPECT_EQ(g["chave"]["mes"].toInt(), 12);
                     EXPECT_EQ(g["chave"]["ano"].toInt(), 2015);
                     bool r204 = false;
                     for (const QJsonValue &a : g["achados"].toArray())
                         r204 = r204 || (a["codigo"].toInt() == 204 && !a["descricao"].toString().isEmpty());
                     EXPECT_TRUE(r204);
                 }
             EXPECT_TRUE(sp);
         },
         bytesFixture()},
    });
}

// The declarations of the database: listar, validar, exportar, gerar, relatorio.
TEST_F(ComandosJson, DeclaracoesSucessoAchadosEFalha)
{
    // Both declarations of the fixture are stored before the cases run; the status 2 only reflects
    // that they are inconsistent.
    ASSERT_EQ(kemst({"importar", fixture()}).codigo, 2);
    const QString saida = home() + "/saida";
    QDir().mkpath(saida);
    conferir({
        // ---- listar
        {{"listar", "--json"},
         0,
         [](const O &r, const O &) {
             EXPECT_EQ(r["total"].toInt(), 2);
             const O primeira = r["kemst"].toArray()[0].toObject();
             // RS, of 01/2017, comes before SP, of 12/2015.
             EXPECT_EQ(primeira["chave"]["uf"].toString(), "RS"); // newest period first
             EXPECT_TRUE(primeira["inconsistente"].toBool());
             EXPECT_TRUE(primeira["sistemaProprio"].toBool());
             // The declaration has not been generated, so dataGerada is null rather than missing.
             EXPECT_TRUE(primeira["dataGerada"].isNull());
         }},
        {{"listar", "--json", "--uf", "ZZ"},
         1,
         [](const O &r, const O &d) {
             // An invalid UF is refused before any work: status 1, an empty result, and the reason
             // among the messages.
             EXPECT_TRUE(r.isEmpty());
             EXPECT_TRUE(mensagens(d).contains("erro: UF inválida: ZZ")) << mensagens(d).toStdString();
         }},
        // ---- validar
        {{"validar", "--json", "--periodo", "12/2015"},
         2,
         [](const O &r, const O &) {
             // 12/2015 selects only SP, which is validated and found inconsistent, so the status
             // is 2.
             EXPECT_EQ(r["selecionadas"].toInt(), 1);
             EXPECT_EQ(r["validadas"].toInt(), 1);
             EXPECT_EQ(r["naoValidadas"].toInt(), 0);
             const QJsonArray inc = r["inconsistentes"].toArray();
             ASSERT_EQ(inc.size(), 1);
             EXPECT_EQ(inc[0]["chave"]["uf"].toString(), "SP");
             EXPECT_FALSE(inc[0]["achados"].toArray().isEmpty());
         }},
        {{"validar", "--json", "--periodo", "01/1990"},
         0,
         [](const O &r, const O &) {
             // A period with no declaration is not an error: nothing is selected and the status is
             // 0.
             EXPECT_EQ(r["selecionadas"].toInt(), 0);
             EXPECT_TRUE(r["inconsistentes"].toArray().isEmpty());
         }},
        {{"validar", "--json", "--periodo", "13/2015"}, 1, [](const O &r, const O &) { EXPECT_TRUE(r.isEmpty()); }},
        // ---- exportar and gerar
        {{"exportar", "--json", "--destino", saida},
         0,
         [](const O &r, const O &) {
             EXPECT_EQ(r["exportadas"].toInt(), 2);
             EXPECT_TRUE(QFile::exists(r["arquivo"].toString())) << r["arquivo"].toString().toStdString();
         }},
        {{"exportar", "--json", "--destino", home() + "/nao_existe"},
         1,
         [](const O &, const O &d) { EXPECT_TRUE(mensagens(d).contains("A pasta de destino não existe")); }},
        {{"gerar", "--json", "--destino", saida},
         1,
         [](const O &r, const O &d) {
             // With these two declarations nothing is selected for gerar, so it ends with status 1
             // without finishing.
             EXPECT_EQ(r["geradas"].toInt(), 0);
             EXPECT_FALSE(r["concluida"].toBool());
             EXPECT_TRUE(mensagens(d).contains("Nenhuma KEM-ST selecionada. Não é possível continuar."))
                 << mensagens(d).toStdString();
         }},
        // ---- relatorio
        {{"relatorio", "declaracoes", "--json", "--destino", saida, "--uf", "SP", "--formato", "txt"},
         0,
         [saida](const O &r, const O &) {
             // Name pattern traced through the SP declaration: KEMST_, then UF SP, inscricao
             // 110042490114 and period 12/2015 written as 122015, then the format's extension.
             EXPECT_EQ(r["arquivos"].toArray(), QJsonArray{saida + "/KEMST_SP_110042490114_122015.txt"});
         }},
        {{"relatorio", "declaracoes", "--json", "--destino", saida, "--uf", "AC"},
         1,
         [](const O &r, const O &d) {
             // No declaration for AC: status 1 and an empty list of files.
             EXPECT_TRUE(r["arquivos"].toArray().isEmpty());
             EXPECT_TRUE(mensagens(d).contains("Nenhuma KEM-ST no filtro.")) << mensagens(d).toStdString();
         }},
    });
}

// The database and its maintenance: banco, diagnostico, backup, restaurar, reparar, copia-saida.
TEST_F(ComandosJson, BancoEManutencaoSucessoAchadosEFalha)
{
    ASSERT_EQ(kemst({"importar", fixture()}).codigo, 2);
    const QString zip = home() + "/copia.zip";
    conferir({
        // ---- banco and diagnostico
        {{"banco", "--json"},
         0,
         [](const O &r, const O &) {
             EXPECT_EQ(r["modo"].toString(), "Local");
             // The counts of rows are keyed by table name; the two imported declarations are in
             // KEMST.
             EXPECT_EQ(r["linhas"]["KEMST"].toInt(), 2);
             EXPECT_TRUE(r["conectado"].toBool());
         }},
        {{"diagnostico", "--json", "--testar-conexao"}, 0, [](const O &r, const O &) { EXPECT_TRUE(r["conectado"].toBool()); }},
        // ---- backup, restaurar, reparar
        {{"backup", "--json", zip}, 0, [](const O &r, const O &) { EXPECT_EQ(r["situacao"].toString(), "concluido"); }},
        // over an existing copy the question is answered Não without --sim: nothing done
        {{"backup", "--json", zip},
         8,
         [](const O &r, const O &d) {
             EXPECT_EQ(r["situacao"].toString(), "cancelado");
             EXPECT_TRUE(mensagens(d).contains("Você deseja gravar por cima desta cópia?\n [Não]")) << mensagens(d).toStdString();
         }},
        {{"backup", "--json", home() + "/nao_existe/copia.zip"},
         1,
         [](const O &r, const O &) { EXPECT_EQ(r["situacao"].toString(), "cancelado"); }},
        {{"restaurar", "--json", fixture()}, 4, [](const O &r, const O &) { EXPECT_EQ(r["situacao"].toString(), "recusado"); }},
        {{"reparar", "--json"},
         0,
         [](const O &r, const O &) {
             // On a sound database reparar repairs nothing and makes no copy, so copia is null.
             EXPECT_FALSE(r["reparado"].toBool());
             EXPECT_TRUE(r["copia"].isNull());
         }},
        // ---- copia-saida
        {{"copia-saida", "--json"},
         0,
         [](const O &r, const O &) {
             EXPECT_EQ(r["situacao"].toString(), "concluido");
             EXPECT_TRUE(QFile::exists(r["arquivo"].toString())) << r["arquivo"].toString().toStdString();
         }},
        // ---- restaurar last: it puts the copy made above back
        {{"--sim", "restaurar", "--json", zip},
         0,
         [](const O &r, const O &) { EXPECT_EQ(r["situacao"].toString(), "concluido"); }},
    });

    // the whole diagnosis (its status depends on the machine: 0 or 7); the web page is
    // asked of a port that refuses at once
    kemst::CriarConfig("Diagnostico", "Site", "http://127.0.0.1:9");
    const QString relatorio = home() + "/diag.txt";
    Saida diag = kemst({"diagnostico", "--json", "--saida", relatorio});
    // Both 0 and 7 are accepted, since what the machine offers decides which one comes back; the
    // web page check is pointed at a port that refuses at once, so it answers quickly.
    EXPECT_TRUE(diag.codigo == 0 || diag.codigo == 7) << diag.err.toStdString();
    EXPECT_EQ(errosDoEsquema(diag.out.toUtf8(), "diagnostico.schema.json"), QString()) << diag.out.toStdString();
    const QJsonObject dd = QJsonDocument::fromJson(diag.out.toUtf8()).object()["resultado"].toObject();
    EXPECT_EQ(dd["relatorio"].toString(), relatorio);
    const QJsonArray exames = dd["exames"].toArray();
    // Seven checks in a fixed order; the fifth one, index 4, is the database's integrity, which
    // has to be ok here.
    ASSERT_EQ(exames.size(), 7);
    EXPECT_EQ(exames[4]["exame"].toString(), "Verificando a Integridade do Banco de Dados");
    EXPECT_EQ(exames[4]["resultado"].toString(), "ok");
    // The advice list is empty exactly when the status is 0.
    EXPECT_EQ(dd["conselhos"].toArray().isEmpty(), diag.codigo == 0);

    // turned off in the options: nothing done, and said so
    kemst::CriarConfig("Backup", "Ativo", "Nao");
    const Saida s = kemst({"copia-saida", "--json"});
    // Turned off in the options, copia-saida ends with status 8 and a document with situacao
    // desativada and a null arquivo.
    EXPECT_EQ(s.codigo, 8);
    EXPECT_EQ(errosDoEsquema(s.out.toUtf8(), "copia-saida.schema.json"), QString()) << s.out.toStdString();
    const QJsonObject d = QJsonDocument::fromJson(s.out.toUtf8()).object();
    EXPECT_EQ(d["resultado"]["situacao"].toString(), "desativada");
    EXPECT_TRUE(d["resultado"]["arquivo"].isNull());
}

// A command line the parser refuses still gives a document (with the parser's status and
// its message) when --json was asked; the help page stays a help page.
TEST_F(ComandosJson, LinhaDeComandoRecusada)
{
    const struct {
        QStringList args;
        int codigo;
        // A QJsonValue, so a command the parser does not know can be expected as null in the
        // document.
        QJsonValue comando;
        const char *mensagem;
    } casos[] = {
        {{"validar", "--json", "--uf"}, 114, "validar", "--uf: quantidade de valores errada"},
        {{"listar", "--json", "--geradas", "talvez"}, 105, "listar", "--geradas: o valor talvez não é permitido"},
        {{"comando-que-nao-existe", "--json"}, 109, QJsonValue(), "comando-que-nao-existe"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Saida s = kemst(c.args);
        EXPECT_EQ(s.codigo, c.codigo);
        EXPECT_EQ(errosDoEsquema(s.out.toUtf8(), "comum.schema.json"), QString()) << s.out.toStdString();
        const QJsonObject d = QJsonDocument::fromJson(s.out.toUtf8()).object();
        EXPECT_EQ(d["comando"], c.comando);
        EXPECT_EQ(d["codigoSaida"].toInt(), c.codigo);
        EXPECT_TRUE(mensagens(d).contains(QString::fromUtf8(c.mensagem))) << mensagens(d).toStdString();
        // Only a recognised command has its own schema to check against as well; the unknown one
        // is checked against the common schema alone.
        if (c.comando.isString()) {
            EXPECT_EQ(errosDoEsquema(s.out.toUtf8(), c.comando.toString() + ".schema.json"), QString()) << s.out.toStdString();
        }
    }
    // --help still gives the plain help page with status 0, not a JSON document.
    const Saida ajuda = kemst({"listar", "--json", "--help"});
    EXPECT_EQ(ajuda.codigo, 0);
    EXPECT_TRUE(ajuda.out.startsWith("Lista as KEM-ST")) << ajuda.out.toStdString();
}

// The schema check itself refuses what breaks the published shape: a field renamed, a
// field of the wrong type, an undocumented field, a document that is no JSON at all.
TEST_F(ComandosJson, EsquemaRecusaFormaAlterada)
{
    // A minimal document the listar schema accepts; each bad one below changes a single thing in
    // it.
    const QByteArray bom =
        R"({"formato":1,"comando":"listar","codigoSaida":0,"resultado":{"kemst":[],"total":0},"mensagens":[]})";
    EXPECT_EQ(errosDoEsquema(bom, "listar.schema.json"), QString());
    // In order: total renamed to quantidade, codigoSaida as a string, an extra top-level field,
    // comando validar with the listar schema, and a text that is no JSON.
    const QByteArray ruins[] = {
        R"({"formato":1,"comando":"listar","codigoSaida":0,"resultado":{"kemst":[],"quantidade":0},"mensagens":[]})",
        R"({"formato":1,"comando":"listar","codigoSaida":"0","resultado":{"kemst":[],"total":0},"mensagens":[]})",
        R"({"formato":1,"comando":"listar","codigoSaida":0,"resultado":{"kemst":[],"total":0},"mensagens":[],"extra":1})",
        R"({"formato":1,"comando":"validar","codigoSaida":0,"resultado":{"kemst":[],"total":0},"mensagens":[]})",
        "Linha 1: texto",
    };
    for (const QByteArray &r : ruins)
        EXPECT_NE(errosDoEsquema(r, "listar.schema.json"), QString()) << r.toStdString();
}

// The findings of the text output name their record and declaration after the message.
TEST_F(ComandosJson, TextoDosAchadosNomeiaOLugar)
{
    const Saida s = kemst({"verificar", gravar("anexo.txt", comDataInvalidaNaLinha2(bytesFixture()))});
    EXPECT_EQ(s.codigo, 2);
    // In text output each finding is indented four spaces, and its record and the declaration's
    // UF, inscricao and period follow in parentheses.
    EXPECT_TRUE(s.out.contains("    Linha 2: Campo numérico com dados alfa-numéricos. Campo: Data de emissão da nota fiscal "
                               "(registro A1, KEM-ST RS 2243658792 01/2017)\n"))
        << s.out.toStdString();
}

// "--destino -": the one report on standard output; more than one is refused.
TEST_F(ComandosJson, RelatorioNaSaidaPadrao)
{
    ASSERT_EQ(kemst({"importar", fixture()}).codigo, 2);
    Saida s = kemst({"relatorio", "declaracoes", "--destino", "-", "--uf", "SP", "--formato", "csv"});
    EXPECT_EQ(s.codigo, 0) << s.err.toStdString();
    // Either form of the inscricao is accepted, the bare digits or the digits with dots.
    EXPECT_TRUE(s.out.contains("110042490114") || s.out.contains("110.042.490.114")) << s.out.left(400).toStdString();
    // With "-" as destination the report goes only to standard output, and no KEMST_ file is left
    // in the home folder.
    EXPECT_TRUE(QDir(home()).entryList({"KEMST_*"}, QDir::Files).isEmpty());

    s = kemst({"relatorio", "declaracoes", "--destino", "-", "--formato", "csv"});
    // Without --uf the filter selects two declarations, so the run is refused with status 1 and an
    // empty standard output.
    EXPECT_EQ(s.codigo, 1);
    EXPECT_TRUE(s.out.isEmpty());
    EXPECT_TRUE(s.err.contains("--destino - escreve um só documento, e o filtro escolheu 2 KEM-ST")) << s.err.toStdString();

    s = kemst({"relatorio", "declaracoes", "--destino", "-", "--uf", "SP", "--json"});
    // With --json the same destination is refused with status 1, and standard output still carries
    // a document valid against the relatorio schema.
    EXPECT_EQ(s.codigo, 1);
    EXPECT_EQ(errosDoEsquema(s.out.toUtf8(), "relatorio.schema.json"), QString()) << s.out.toStdString();
}

} // namespace
