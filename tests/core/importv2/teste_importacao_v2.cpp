// Tests write their expected texts as plain UTF-8 literals.
#undef QT_NO_CAST_FROM_ASCII
#undef QT_NO_CAST_TO_ASCII
// The take-over of version-2 data on the real engine, from dBase tables written by a
// script of their own (tests/fixtures/v2/gerar_dbf.py): conversions, what each step
// stores, overwrite on and off, registers created from a declaration record, steps that
// fail and take back only their own work, and the tables left byte for byte as they were.
#include "apoio/ambiente_teste.h"

#include "storage/auxiliares.h"
#include "storage/configuracoes.h"
#include "import/importacao_v2.h"
#include "import/importacao_v2_dbf.h"
#include "platform/pedido_parada.h"
#include "storage/protecao_manutencao.h"
#include "storage/servicos_banco.h"
#include "validation/regras_validacao.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <gtest/gtest.h>
#include <csignal>
#include <functional>
#include <optional>

using namespace kemst;
using namespace kemst::importacao::v2;

namespace {

const QString IE_RS = QStringLiteral("2243658792");
constexpr int RS = 43, PR = 41, SC = 42, MG = 31;

// ------------------------------------------------------------------ conversions

TEST(ConversoesV2, DatasLogicosENumeros)
{
    // Each pair is a dBase date as stored (year, month, day, eight characters) and the
    // day-month-year text dataV2 must give. Blank, empty, month 13, all zeros, seven characters
    // and a letter O in place of a zero all give an empty text. Years 5 and 9 come out as 2005 and
    // 2009, while years 17 and 100 stay as written, so only some small years are widened.
    const struct {
        const char *entrada, *esperado;
    } datas[] = {
        {"20170215", "15022017"}, {"00050309", "09032005"}, {"00091231", "31122009"},
        {"        ", ""},         {"", ""},                 {"20171332", ""},         {"00000000", ""},
        {"2017021", ""},          {"2017O215", ""},         {"00170110", "10010017"}, {"01000101", "01010100"},
    };
    // The failing input is streamed with the expectation, so a broken case names itself.
    for (const auto &c : datas)
        EXPECT_EQ(dataV2(QString::fromLatin1(c.entrada)), QString::fromLatin1(c.esperado)) << c.entrada;

    // Each one-character flag goes through three converters. logicoV2 gives S for T, t and Y and N
    // for anything else, including the empty text. transferiuV2 gives S only for 1, and
    // distribuidV2 gives S only for 2. So the 1 case reads N, S, N, and the 2 case reads N, N, S.
    const struct {
        const char *valor, *logico, *transferiu, *distribuid;
    } flags[] = {
        {"T", "S", "N", "N"}, {"t", "S", "N", "N"}, {"Y", "S", "N", "N"}, {"F", "N", "N", "N"}, {"?", "N", "N", "N"},
        {"", "N", "N", "N"},  {"1", "N", "S", "N"}, {"2", "N", "N", "S"}, {"0", "N", "N", "N"}, {"9", "N", "N", "N"},
        {"x", "N", "N", "N"},
    };
    // The same value feeds all three converters, so each row also checks that the three readings
    // never disagree on one input.
    for (const auto &c : flags) {
        const QString v = QString::fromLatin1(c.valor);
        EXPECT_EQ(logicoV2(v), QString::fromLatin1(c.logico)) << c.valor;
        EXPECT_EQ(transferiuV2(v), QString::fromLatin1(c.transferiu)) << c.valor;
        EXPECT_EQ(distribuidV2(v), QString::fromLatin1(c.distribuid)) << c.valor;
    }

    // An empty optional means inteiroV2 refuses the text. Leading zeros and blanks are accepted
    // and the empty text reads as 0. 12.00 is taken as 12 because its fraction is zero, while
    // 12.5, letters and an inner blank are refused. 4294967296 is kept whole, so the result is
    // wider than 32 bits.
    const struct {
        const char *valor;
        std::optional<qint64> inteiro;
    } inteiros[] = {
        {"0000000123", 123}, {"  45", 45}, {"", 0}, {"12.00", 12}, {"12.5", std::nullopt}, {"abc", std::nullopt},
        {"-3", -3}, {"4294967296", 4294967296LL}, {"1 2", std::nullopt},
    };
    // Both sides are std::optional, so a refusal must match nullopt exactly rather than some
    // number.
    for (const auto &c : inteiros)
        EXPECT_EQ(inteiroV2(QString::fromLatin1(c.valor)), c.inteiro) << c.valor;

    // amounts exact to four decimals: no binary fraction holds these
    EXPECT_EQ(dinheiroV2(QStringLiteral("12345678901234.5678")), Dinheiro::deBruto(123456789012345678LL));
    // deBruto counts ten-thousandths: 0.1 × 10000 = 1000.
    EXPECT_EQ(dinheiroV2(QStringLiteral("0.1")), Dinheiro::deBruto(1000));
    // Leading blanks are accepted, and deCentavos(5025) is the same amount as 50.25.
    EXPECT_EQ(dinheiroV2(QStringLiteral("  50.25")), Dinheiro::deCentavos(5025));
    // The sign is kept through the fraction: -7.0001 is -70001 ten-thousandths.
    EXPECT_EQ(dinheiroV2(QStringLiteral("-7.0001")), Dinheiro::deBruto(-70001));
    // An empty field is a zero amount, not a refusal, so blank dBase amounts import as zero.
    EXPECT_EQ(dinheiroV2(QString()), Dinheiro());
    // A comma as decimal mark is refused. This is the same refusal the failure test expects for
    // the RETIDO field.
    EXPECT_EQ(dinheiroV2(QStringLiteral("12,50")), std::nullopt);
    EXPECT_EQ(dinheiroV2(QStringLiteral("***")), std::nullopt);

    // nomeCodificacao turns the table's code-page mark into a codec name that Qt can use to decode
    // the texts.
    EXPECT_EQ(nomeCodificacao(QStringLiteral("LDID/87")), QByteArray("windows-1252"));
    EXPECT_EQ(nomeCodificacao(QStringLiteral("LDID/2")), QByteArray("IBM850"));
    EXPECT_EQ(nomeCodificacao(QStringLiteral("LDID/1")), QByteArray("IBM437"));
    // With no mark at all, windows-1252 is the fallback.
    EXPECT_EQ(nomeCodificacao(QString()), QByteArray("windows-1252"));
    // Plain code-page names are recognised as well as the LDID form.
    EXPECT_EQ(nomeCodificacao(QStringLiteral("850")), QByteArray("IBM850"));
    EXPECT_EQ(nomeCodificacao(QStringLiteral("CP1252")), QByteArray("windows-1252"));
}

// ------------------------------------------------------------------ the tables

QString fixtures(const QString &pasta) { return teste::pastaFixtures() + QStringLiteral("/v2/") + pasta; }

// The fixture tables come from a script of their own, so their names, sizes and texts are fixed
// and can be compared exactly.
TEST(TabelaDbfV2, LeCamposPorNomeNaPaginaDeCodigoDaTabela)
{
    // names found whatever their case
    const QString base = fixtures(QStringLiteral("base"));
    // Names are matched whatever their case: asked for Declaran.dbf, it returns the file as it
    // lies on disk, in capitals here and in lower case for Substit.
    EXPECT_TRUE(acharArquivo(base, QStringLiteral("Declaran.dbf")).endsWith(QStringLiteral("/DECLARAN.DBF")));
    EXPECT_TRUE(acharArquivo(base, QStringLiteral("Substit.dbf")).endsWith(QStringLiteral("/substit.dbf")));
    // A table that is not there gives an empty path rather than an exception.
    EXPECT_TRUE(acharArquivo(base, QStringLiteral("Nada.dbf")).isEmpty());
    // temDadosV2 is true for a folder holding the version-2 tables and false for the fixtures
    // root, which holds only subfolders.
    EXPECT_TRUE(temDadosV2(base));
    EXPECT_FALSE(temDadosV2(teste::pastaFixtures()));

    // registros() counts every record, deleted ones included: record 2 is deleted, yet the count
    // is 3.
    TabelaDbf d(acharArquivo(base, QStringLiteral("Declaran.dbf")));
    ASSERT_EQ(d.registros(), 3);
    // texto decodes the field with the table's own code page, so accented letters come out right.
    EXPECT_EQ(d.texto(0, d.campo("nome")), QStringLiteral("Maria Conceição Souza")); // Windows-1252
    // A field of blanks reads as a null QString, which the import later stores as an absent phone.
    EXPECT_EQ(d.texto(0, d.campo("DDDFAX")), QString());
    EXPECT_FALSE(d.apagado(0));
    EXPECT_TRUE(d.apagado(2));
    // Asking for a field the table lacks throws ErroLeitura, and the message names the table as it
    // is on disk.
    try {
        d.campo("CGCMF");
        ADD_FAILURE() << "a field the table lacks";
    } catch (const ErroLeitura &e) {
        EXPECT_EQ(e.texto(), QStringLiteral("A tabela DECLARAN.DBF não tem o campo CGCMF."));
    }
    // This table declares code page 850, so the same accented letters come from different bytes.
    TabelaDbf c(fixtures(QStringLiteral("conversoes/Declaran.dbf")));
    EXPECT_EQ(c.texto(0, c.campo("NOME")), QStringLiteral("Conceição Açaí")); // code page 850
    // Opening a table that does not exist throws at construction instead of yielding an empty
    // table.
    EXPECT_THROW(TabelaDbf(fixtures(QStringLiteral("base/Nada.dbf"))), ErroLeitura);
}

// ------------------------------------------------------------------ the run

// Rules that find nothing, or one finding for the declarations of one month.
class RegrasFixas : public RegrasValidacao {
public:
    // Left at 0, no fixture month matches and the rules find nothing. A test sets it to a month to
    // mark that month's declarations.
    int mesComAchado = 0;
    // Taxpayers always pass, so any inconsistency comes from the declaration rule alone.
    TArrayOfCodErros consisteContribuinte(const QString &, const QString &) override { return {}; }
    // Records each declarer CPF in call order, so a test can check which declarers were validated
    // and in what sequence.
    TArrayOfCodErros consisteDeclarante(const QString &cpf) override
    {
        cpfs << cpf;
        return {};
    }
    // Gives the single finding 301, with empty text, to every declaration of the chosen month.
    TArrayOfCodErros consisteGuia(const ChaveDeclaracao &chave) override
    {
        if (chave.gmes == mesComAchado)
            return {{301, QString()}};
        return {};
    }
    QStringList cpfs;
};

// Maps each file's full path to the SHA-256 of its bytes. Comparing the maps from before and after
// an import shows that no table was changed, added or removed.
QMap<QString, QByteArray> resumos(const QString &pasta)
{
    QMap<QString, QByteArray> r;
    // Only files directly in the folder are listed; subfolders are not walked.
    QDirIterator it(pasta, QDir::Files);
    while (it.hasNext()) {
        const QString f = it.next();
        QFile a(f);
        a.open(QIODevice::ReadOnly);
        // The whole file is read into memory for the hash, which is fine for fixture-sized tables.
        r.insert(f, QCryptographicHash::hash(a.readAll(), QCryptographicHash::Sha256));
    }
    return r;
}

// Each test starts on a fresh database from AmbienteTeste, with the rules, progress and
// interaction doubles held as members.
class ImportacaoV2 : public teste::AmbienteTeste {
protected:
    void SetUp() override
    {
        AmbienteTeste::SetUp();
        usarBanco();
        dm();
        // The bits are OR-ed together, so after a run listas holds every list the import said it
        // changed, whatever the number of calls.
        dm().aoAlterarListas = [this](int bits) { listas |= bits; };
    }

    // A copy of a fixture folder, as a user's folder.
    QString copia(const QString &nome)
    {
        // The copy lives under the test home, so an import or an edited table never touches the
        // fixture itself. A later copy of the same name lands in the same folder.
        const QString destino = home() + QStringLiteral("/v2/") + nome;
        QDir().mkpath(destino);
        // Only the files are copied; QFile::copy does not replace a file that is already at the
        // destination.
        for (const QString &f : QDir(fixtures(nome)).entryList(QDir::Files))
            QFile::copy(fixtures(nome) + u'/' + f, destino + u'/' + f);
        return destino;
    }

    // Clears the recorded boxes and progress first, so the assertions after a call see only that
    // run.
    ResultadoV2 importar(const QString &pasta, const OpcoesV2 &o = {})
    {
        interacao.registros.clear();
        progresso = {};
        return importarV2(pasta, o, dm(), regras, interacao, progresso);
    }

    // Returns a marker text when the query yields no row, so a missing row fails the comparison
    // with a readable value instead of dereferencing an empty result.
    QString texto(const QString &sql)
    {
        auto l = dm().conexao().consultarUm(sql);
        return l ? l->texto(0) : QStringLiteral("<nenhuma linha>");
    }
    // COUNT(*) always returns one row, so the result is dereferenced without a check.
    qint64 contar(const QString &tabela) { return dm().conexao().consultarUm(QStringLiteral("SELECT COUNT(*) FROM ") + tabela)->inteiro(0); }

    // Stores a declarer, a taxpayer and the January declaration under the fixture's keys but with
    // other values, so a later import shows whether it overwrote them or kept them.
    void registrosExistentes()
    {
        // a declarer, a taxpayer and a declaration of the fixture, registered with other values
        dm().conexao().executar(QStringLiteral("INSERT INTO DECLARANTE (CPF, NOME, DDDFONE) VALUES (52998224725, 'Nome antigo', 99)"));
        Contribuinte c;
        c.uffav = RS;
        c.cgcte = IE_RS;
        c.cnpj = 99888777000166;
        c.nome = QStringLiteral("Razão antiga");
        c.uf = RS;
        dm().contInsert(c);
        Declaracao d;
        d.chave = {RS, IE_RS, 1, 2017};
        d.data = QStringLiteral("01012017");
        d.cpfDeclarante = 52998224725;
        d.cnpjContribuinte = 99888777000166;
        d.produtos = Dinheiro::deReais(1);
        d.dataGerada = QStringLiteral("05052017");
        dm().kemstInsert(d);
        // Two due dates of 7 reais each; one of them has no counterpart in the fixture, so its
        // survival or removal shows whether the due dates were replaced.
        for (const char *data : {"10022017", "10122017"})
            dm().vencInsert({d.chave, QString::fromLatin1(data), Dinheiro::deReais(7), Dinheiro()});
        // An annex line whose number 123 is also in the fixture's annex table, but with an amount
        // of 3 reais.
        dm().anxInsert(1, {d.chave, QStringLiteral("123"), QStringLiteral("1"), QStringLiteral("0960000001"),
                           QStringLiteral("05012017"), Dinheiro::deReais(3)});
        // Committed, so the rows are visible to the import and survive a step it rolls back.
        dm().commit();
    }

    RegrasFixas regras;
    ProgressoRegistrado progresso;
    int listas = 0;
};

TEST_F(ImportacaoV2, ImportaTudoEValidaSemTocarNasTabelas)
{
    const QString pasta = copia(QStringLiteral("base"));
    // The tables are hashed before the run, to prove afterwards that the import only read them.
    const auto antes = resumos(pasta);
    // The January declaration gets finding 301, so exactly one declaration is marked inconsistent.
    regras.mesComAchado = 1;
    const ResultadoV2 r = importar(pasta);
    ASSERT_TRUE(r.executada);
    EXPECT_TRUE(r.semFalhas()) << r.falhas.join(u'\n').toStdString();
    // The maps are compared whole, so a changed file, a new lock or index file, or a removed file
    // would all fail here.
    EXPECT_EQ(resumos(pasta), antes) << "the version-2 tables are only read";

    // boxes: the declaration whose declarer cannot be created, its validation notice, the end
    ASSERT_EQ(interacao.registros.size(), 3u) << interacao.textos().join(u'\n').toStdString();
    // The texts are compared exactly, trailing blanks included.
    EXPECT_EQ(interacao.registros[0].texto, QStringLiteral("Não foi possível criar os cadastros de Contribuite ou Declarante. "
                                                           "Esta KEM-ST não será importada.    "));
    EXPECT_EQ(interacao.registros[0].titulo, QStringLiteral("Atenção"));
    EXPECT_EQ(interacao.registros[0].icone, Icone::Aviso);
    // The validation notice is shown with no icon, unlike the warning and the closing box.
    EXPECT_EQ(interacao.registros[1].texto, QStringLiteral("ERRO KEM: UF-MG ANO-2017 MES-3 CGC-0620001230077"));
    EXPECT_EQ(interacao.registros[1].icone, Icone::Nenhum);
    EXPECT_EQ(interacao.registros[2].texto, QStringLiteral("Importação Concluída.        "));
    EXPECT_EQ(interacao.registros[2].titulo, QStringLiteral("Atenção"));
    EXPECT_EQ(interacao.registros[2].icone, Icone::Informacao);
    // The progress lines are compared exactly as the import emits them, one per step and then
    // validation and the end.
    EXPECT_EQ(progresso.linhas,
              QStringList({"Importanto Cadastro de Declarantes...", "Importanto Cadastro de Contribuintes...", "Importando KEMs...",
                           "Importando Vencimentos...", "Importando Anexo 1...", "Importando Anexo 2...",
                           "Importando Anexo 3...", "Validando ...", "Importação concluída."}));
    // The last step reported must equal its total, so the bar ends full.
    EXPECT_EQ(progresso.ultimoPasso, progresso.ultimoTotal) << "the bar ends full";
    // Declarers, declarations and taxpayers are the only lists announced, and each of them is
    // announced.
    EXPECT_EQ(listas, ListaDeclarantes | ListaDeclaracoes | ListaContribuintes);

    // declarers: the deleted record is not taken; blank phones stay empty
    EXPECT_EQ(contar(QStringLiteral("DECLARANTE")), 3); // two of the table, one from a declaration
    // In SQL, concatenating with NULL gives NULL, so COALESCE makes a null column show as nulo and
    // keeps it apart from an empty text.
    EXPECT_EQ(texto(QStringLiteral("SELECT NOME || '|' || DDDFONE || '|' || NROFONE || '|' || COALESCE(DDDFAX, 'nulo') || '|' "
                                   "|| COALESCE(NROFAX, 'nulo') FROM DECLARANTE WHERE CPF = 52998224725")),
              QStringLiteral("Maria Conceição Souza|51|32101234|nulo|nulo"));
    EXPECT_EQ(texto(QStringLiteral("SELECT DDDFONE || '|' || COALESCE(EMAIL, 'nulo') FROM DECLARANTE WHERE CPF = 11144477735")),
              QStringLiteral("11|nulo"));
    // taxpayers: codes of the states, blank postal code and phone empty
    EXPECT_EQ(texto(QStringLiteral("SELECT UF || '|' || CNPJ || '|' || MUNICIPIO || '|' || CEP FROM CONTRIBUINTE WHERE UFFAV = 43")),
              QStringLiteral("35|11222333000181|Campinas|13010100"));
    // A blank postal code and phone are stored as NULL, not as empty texts.
    EXPECT_EQ(texto(QStringLiteral("SELECT UF || '|' || COALESCE(CEP, 'nulo') || '|' || COALESCE(DDDFONE, 'nulo') FROM CONTRIBUINTE "
                                   "WHERE UFFAV = 42 AND CGCTE = '251066821'")),
              QStringLiteral("42|nulo|nulo"));

    // declarations
    const auto g1 = dm().kemstSelect({RS, IE_RS, 1, 2017});
    ASSERT_TRUE(g1);
    // 123456789012345678 ten-thousandths is 12345678901234.5678, which is past what a double holds
    // exactly.
    EXPECT_EQ(g1->produtos, Dinheiro::deBruto(123456789012345678LL));
    // The stored column keeps all four decimals when read back as text.
    EXPECT_EQ(texto(QStringLiteral("SELECT PRODUTOS FROM KEMST WHERE GMES = 1")), QStringLiteral("12345678901234.5678"));
    // 15025 cents is 150.25.
    EXPECT_EQ(g1->retido, Dinheiro::deCentavos(15025));
    EXPECT_EQ(g1->repasseOut, Dinheiro::deCentavos(750));
    EXPECT_EQ(g1->retificacao, QStringLiteral("S"));
    EXPECT_EQ(g1->semMovimento, QStringLiteral("N"));
    // The expectation's message names the dBase value that produced the mark.
    EXPECT_EQ(g1->transferencia, QStringLiteral("N")) << "TRANSFERIU 2";
    EXPECT_EQ(g1->distribuidor, QStringLiteral("S")) << "DISTRIBUID 2";
    EXPECT_EQ(g1->observacao, QStringLiteral("Observação da guia"));
    EXPECT_EQ(g1->local, QStringLiteral("Porto Alegre"));
    EXPECT_EQ(g1->data, QStringLiteral("15022017"));
    EXPECT_EQ(g1->sistemaProprio, QStringLiteral("N"));
    EXPECT_EQ(g1->ec87.trimmed(), QStringLiteral("N"));
    // The import leaves the generation date empty on a declaration it creates.
    EXPECT_TRUE(g1->dataGerada.isEmpty());
    // The rules gave 301 for month 1, and the stored flag follows that finding.
    EXPECT_EQ(g1->inconsistente, QStringLiteral("S")) << "the rules found 301 for January";
    // Exactly one finding row is stored for that key.
    EXPECT_EQ(dm().errosSelect(g1->chave).size(), 1);

    const auto g2 = dm().kemstSelect({RS, IE_RS, 2, 2017});
    ASSERT_TRUE(g2);
    // A dBase date in year 5 stores as 2005.
    EXPECT_EQ(g2->data, QStringLiteral("09032005")) << "year 5 is 2005";
    EXPECT_EQ(g2->semMovimento, QStringLiteral("S"));
    EXPECT_EQ(g2->transferencia, QStringLiteral("S")) << "TRANSFERIU 1";
    EXPECT_EQ(g2->distribuidor, QStringLiteral("N")) << "DISTRIBUID 1";
    // The second declaration points to the declarer that only the table defines.
    EXPECT_EQ(g2->cpfDeclarante, 11144477735);
    EXPECT_EQ(g2->inconsistente, QStringLiteral("N"));

    // a declaration whose declarer and taxpayer were registered nowhere: both created from it
    const auto g3 = dm().kemstSelect({PR, QStringLiteral("9012345678"), 12, 2016});
    ASSERT_TRUE(g3);
    EXPECT_EQ(g3->data, QString()) << "a blank date is an empty text";
    // One declarer and one taxpayer were created from this declaration's record, because neither
    // was in the registers.
    EXPECT_EQ(r.cadastrosCriados, 2);
    EXPECT_EQ(texto(QStringLiteral("SELECT NOME || '|' || CARGO || '|' || DDDFONE || '|' || NROFONE || '|' || EMAIL FROM DECLARANTE "
                                   "WHERE CPF = 86288366757")),
              QStringLiteral("Ana Lima|Gerente|41|99998888|ana@lima.com.br"));
    EXPECT_EQ(texto(QStringLiteral("SELECT CNPJ || '|' || NOME || '|' || ENDERECO || '|' || MUNICIPIO || '|' || UF || '|' || CEP || '|' "
                                   "|| DDDFONE || '|' || NROFONE FROM CONTRIBUINTE WHERE UFFAV = 41")),
              QStringLiteral("33444555000190|Distribuidora Paraná|Rua XV, 1|Curitiba|41|80010000|41|33334444"));
    // the one whose declarer has no area code: nothing of it is kept
    EXPECT_FALSE(dm().kemstExists({MG, QStringLiteral("0620001230077"), 3, 2017}));
    EXPECT_FALSE(dm().contExists(MG, QStringLiteral("0620001230077")));
    EXPECT_FALSE(dm().declExists(71428793860));
    EXPECT_EQ(contar(QStringLiteral("KEMST")), 3);
    // The rules are asked about the three declarers of the imported declarations, in this order;
    // the declarer of the skipped declaration is never asked about.
    EXPECT_EQ(regras.cpfs, QStringList({"52998224725", "11144477735", "86288366757"}));
    // Three declarations were validated and one of them (January) was found inconsistent.
    EXPECT_EQ(r.guiasValidadas, 3);
    EXPECT_EQ(r.guiasInconsistentes, 1);

    // due dates: only those with an amount
    const auto v1 = dm().vencSelect(g1->chave);
    ASSERT_EQ(v1.size(), 2);
    EXPECT_EQ(v1[0].dataVencimento, QStringLiteral("10022017"));
    EXPECT_EQ(v1[0].valor, Dinheiro::deCentavos(10000));
    EXPECT_EQ(v1[1].dataVencimento, QStringLiteral("10032017"));
    // 5025 cents is 50.25, and an absent second amount is zero.
    EXPECT_EQ(v1[1].valor, Dinheiro::deCentavos(5025));
    EXPECT_EQ(v1[1].valorAmpara, Dinheiro());
    ASSERT_EQ(dm().vencSelect(g2->chave).size(), 1);
    EXPECT_EQ(dm().vencSelect(g2->chave)[0].valor, Dinheiro::deCentavos(1234));
    EXPECT_EQ(dm().vencSelect(g3->chave).size(), 1);
    // 2 + 1 + 1 due dates over the three stored declarations.
    EXPECT_EQ(r.vencimentos, 4);

    // annexes: invoice numbers without leading zeros, amounts to four decimals; the line of a
    // declaration that does not exist left out without a box
    const auto a1 = dm().anxSelect(1, g1->chave);
    // Two lines for January in annex 1.
    ASSERT_EQ(a1.size(), 2);
    // The numbers are sorted first, since the order of anxSelect is not relied on.
    QStringList numeros{a1[0].numero, a1[1].numero};
    numeros.sort();
    EXPECT_EQ(numeros, QStringList({"123", "45"}));
    // Picks the 123 line whichever position it came back in.
    const auto &l123 = a1[0].numero == u"123" ? a1[0] : a1[1];
    // 12345678 ten-thousandths is 1234.5678.
    EXPECT_EQ(l123.valor, Dinheiro::deBruto(12345678));
    EXPECT_EQ(l123.dataEmissao, QStringLiteral("05012017"));
    EXPECT_EQ(l123.serie, QStringLiteral("1"));
    EXPECT_EQ(contar(QStringLiteral("ANEXO1")), 2);
    ASSERT_EQ(dm().anxSelect(2, g2->chave).size(), 1);
    EXPECT_EQ(dm().anxSelect(2, g2->chave)[0].valor, Dinheiro::deCentavos(9999));
    EXPECT_EQ(dm().anx3Select(g3->chave).size(), 1);
    // 9009 cents is 90.09 in the ICMS column of annex 3.
    EXPECT_EQ(dm().anx3Select(g3->chave)[0].valorIcms, Dinheiro::deCentavos(9009));
    EXPECT_EQ(r.linhasAnexo, 5);
}

TEST_F(ImportacaoV2, SemSobreporMantemOsRegistrosMasTrocaOsVencimentos)
{
    registrosExistentes();
    const QString pasta = copia(QStringLiteral("base"));
    // With sobrepor off, existing rows are left as they are and only missing ones are inserted.
    OpcoesV2 o;
    o.sobrepor = false;
    const ResultadoV2 r = importar(pasta, o);
    EXPECT_TRUE(r.semFalhas()) << r.falhas.join(u'\n').toStdString();
    // The existing declarer and taxpayer keep their old names.
    EXPECT_EQ(texto(QStringLiteral("SELECT NOME FROM DECLARANTE WHERE CPF = 52998224725")), QStringLiteral("Nome antigo"));
    EXPECT_EQ(texto(QStringLiteral("SELECT NOME FROM CONTRIBUINTE WHERE UFFAV = 43")), QStringLiteral("Razão antiga"));
    const auto g = dm().kemstSelect({RS, IE_RS, 1, 2017});
    ASSERT_TRUE(g);
    // The existing declaration keeps its 1 real and its generation date, and is counted as kept.
    EXPECT_EQ(g->produtos, Dinheiro::deReais(1));
    EXPECT_EQ(g->dataGerada, QStringLiteral("05052017"));
    EXPECT_EQ(r.guiasMantidas, 1);
    // new rows still come in
    EXPECT_TRUE(dm().declExists(11144477735));
    EXPECT_TRUE(dm().kemstExists({RS, IE_RS, 2, 2017}));
    // the due dates are those of version 2 even for the declaration left as it was
    const auto v = dm().vencSelect(g->chave);
    ASSERT_EQ(v.size(), 2);
    EXPECT_EQ(v[0].dataVencimento, QStringLiteral("10022017"));
    EXPECT_EQ(v[0].valor, Dinheiro::deReais(100));
    EXPECT_EQ(v[1].dataVencimento, QStringLiteral("10032017"));
    // the annex line with the same number and registration stays; the other is added
    const auto a1 = dm().anxSelect(1, g->chave);
    ASSERT_EQ(a1.size(), 2);
    for (const auto &l : a1)
        if (l.numero == u"123") {
            EXPECT_EQ(l.valor, Dinheiro::deReais(3));
        }
}

TEST_F(ImportacaoV2, SobreporAtualizaOsExistentesSemTocarNaDataDeGeracao)
{
    registrosExistentes();
    // The default options overwrite, so each existing row takes the table's values.
    const ResultadoV2 r = importar(copia(QStringLiteral("base")));
    EXPECT_TRUE(r.semFalhas());
    EXPECT_EQ(texto(QStringLiteral("SELECT NOME || '|' || DDDFONE FROM DECLARANTE WHERE CPF = 52998224725")),
              QStringLiteral("Maria Conceição Souza|51"));
    EXPECT_EQ(texto(QStringLiteral("SELECT CNPJ || '|' || NOME FROM CONTRIBUINTE WHERE UFFAV = 43")),
              QStringLiteral("11222333000181|Comercial Andrade Ltda"));
    const auto g = dm().kemstSelect({RS, IE_RS, 1, 2017});
    ASSERT_TRUE(g);
    EXPECT_EQ(g->produtos, Dinheiro::deBruto(123456789012345678LL));
    // The generation date is the one column an update leaves alone.
    EXPECT_EQ(g->dataGerada, QStringLiteral("05052017")) << "untouched on update";
    EXPECT_EQ(r.guiasAtualizadas, 1);
    // The two old due dates were replaced by the table's two, not added to them.
    EXPECT_EQ(dm().vencSelect(g->chave).size(), 2) << "the stored due dates were replaced";
    // the stored line with the same number, series, registration and date takes the amount
    const auto a1 = dm().anxSelect(1, g->chave);
    ASSERT_EQ(a1.size(), 2);
    for (const auto &l : a1)
        if (l.numero == u"123") {
            // The matching stored line takes the table's amount, 1234.5678.
            EXPECT_EQ(l.valor, Dinheiro::deBruto(12345678));
        }
}

// Another user at work on the registers: a row the import would only repeat is left alone
// (not written, so not waited for); a row whose values it changes is waited for up to
// [Banco] EsperaTravas, and past that the step is said as the other user's work and keeps
// nothing; once the row is free the same import goes through.
TEST_F(ImportacaoV2, CadastrosSoSaoGravadosQuandoMudamEEsperamOutroUsuario)
{
    // A first import fills the registers, and the commit makes its rows the baseline for the
    // record versions read below.
    const QString pasta = copia(QStringLiteral("base"));
    ASSERT_TRUE(importar(pasta).semFalhas());
    dm().commit();
    // (the engine counts a lock wait in whole seconds: 2 waits between one and two)
    ASSERT_TRUE(GravarConfig(QStringLiteral("Banco"), QStringLiteral("EsperaTravas"), QStringLiteral("2"))
                || CriarConfig(QStringLiteral("Banco"), QStringLiteral("EsperaTravas"), QStringLiteral("2")));
    // the transaction that wrote each register row
    auto versoes = [&] {
        QStringList r;
        for (const char *sql : {"SELECT LIST(RDB$RECORD_VERSION || ':' || CPF) FROM DECLARANTE",
                                "SELECT LIST(RDB$RECORD_VERSION || ':' || CGCTE) FROM CONTRIBUINTE"})
            r << texto(QString::fromLatin1(sql));
        // Ends the reading transaction, so it holds no snapshot while the other connection and the
        // next import work.
        dm().commit();
        return r;
    };
    const QStringList antes = versoes();
    // Only the two register steps run.
    OpcoesV2 soCadastros;
    soCadastros.kemst = false;

    // A second connection plays the other user, with its own transaction on the same database
    // file.
    banco::Conexao outro;
    banco::ParametrosConexao p;
    p.banco = CaminhoBanco;
    outro.conectar(p);
    // An update setting a column to itself takes the row's write lock in the other transaction
    // without changing any value.
    auto segurarDeclarante = [&] {
        outro.executar(QStringLiteral("UPDATE DECLARANTE SET EMAIL = EMAIL WHERE CPF = 52998224725"));
    };

    // 1. every row held, the file repeats them all: nothing written, nothing waited for
    segurarDeclarante();
    outro.executar(QStringLiteral("UPDATE CONTRIBUINTE SET NOME = NOME"));
    ResultadoV2 r = importar(pasta, soCadastros);
    EXPECT_TRUE(r.semFalhas()) << r.falhas.join(u'\n').toStdString();
    outro.rollback();
    // Unchanged record versions show that no row was rewritten, not even with the values it
    // already held.
    EXPECT_EQ(versoes(), antes) << "rows rewritten with the values they held";

    // 2. the file changes a row another user holds past the wait
    dm().conexao().executar(QStringLiteral("UPDATE DECLARANTE SET NOME = 'Mudado aqui' WHERE CPF = 52998224725"));
    dm().commit();
    segurarDeclarante();
    QElapsedTimer relogio;
    relogio.start();
    r = importar(pasta, soCadastros);
    // With a wait of 2, the engine waits at least one second. 900 ms leaves room for timer
    // rounding and still shows that the locked row was waited for.
    EXPECT_GE(relogio.elapsed(), 900) << "the held row was not waited for";
    ASSERT_EQ(r.falhas.size(), 1) << r.falhas.join(u'\n').toStdString();
    EXPECT_TRUE(r.falhas[0].startsWith(QStringLiteral("Outro usuário está trabalhando com o declarante de CPF 52998224725 "
                                                      "neste momento. Nada deste passo da importação foi gravado: tente "
                                                      "novamente.")))
        << r.falhas[0].toStdString();
    // The same failure is also shown to the user as a box.
    EXPECT_TRUE(interacao.textos().contains(r.falhas[0]));
    outro.rollback();
    // After the timeout the step kept nothing, so the name is still the one set here.
    EXPECT_EQ(texto(QStringLiteral("SELECT NOME FROM DECLARANTE WHERE CPF = 52998224725")), QStringLiteral("Mudado aqui"));
    dm().commit();

    // 3. the row free again: the same import goes through
    r = importar(pasta, soCadastros);
    EXPECT_TRUE(r.semFalhas()) << r.falhas.join(u'\n').toStdString();
    EXPECT_EQ(texto(QStringLiteral("SELECT NOME FROM DECLARANTE WHERE CPF = 52998224725")),
              QStringLiteral("Maria Conceição Souza"));
    dm().commit();
    outro.desconectar();
}

TEST_F(ImportacaoV2, PassosQueFalhamDesfazemSoOProprioTrabalho)
{
    const QString pasta = copia(QStringLiteral("falhas"));
    const auto antes = resumos(pasta);
    const ResultadoV2 r = importar(pasta);
    EXPECT_EQ(resumos(pasta), antes);
    // Five failures: the declarer step, the taxpayer step, and one for each of the three missing
    // annex tables.
    ASSERT_EQ(r.falhas.size(), 5) << r.falhas.join(u'\n').toStdString();
    // the declarer without area code: the database refuses it and the step keeps nothing
    EXPECT_TRUE(r.falhas[0].startsWith(QStringLiteral("Erro ao importar Cadastro de Declarantes. Erro: ")));
    EXPECT_TRUE(r.falhas[0].contains(QStringLiteral("DDDFONE"))) << r.falhas[0].toStdString();
    EXPECT_EQ(contar(QStringLiteral("DECLARANTE")), 0);
    // the taxpayer without CNPJ: the whole step rolled back
    EXPECT_EQ(r.falhas[1], QStringLiteral("Erro ao importar Cadastro dos Contabilistas. Erro: O campo CGCMF do registro 2 de "
                                          "Substit.dbf está em branco."));
    EXPECT_EQ(contar(QStringLiteral("CONTRIBUINTE")), 0);
    // the declaration whose amount is not a number is left out and reported at validation
    EXPECT_EQ(contar(QStringLiteral("KEMST")), 0);
    ASSERT_EQ(r.ignorados.size(), 1);
    EXPECT_EQ(r.ignorados[0].motivo, QStringLiteral("O campo RETIDO do registro 1 de Kemst.dbf não é um valor: \"12,50\"."));
    // the three annex tables are missing: each says so and the run goes on
    EXPECT_EQ(r.falhas[2], QStringLiteral("Erro ao importar Anexo 1. Erro: O arquivo ") + QDir::toNativeSeparators(pasta)
                               + QStringLiteral("/Anexo1.dbf não foi encontrado."));

    // The first box is the declarer failure, shown with the error icon.
    const QStringList textos = interacao.textos();
    ASSERT_GE(textos.size(), 7);
    EXPECT_EQ(interacao.registros[0].icone, Icone::Erro);
    EXPECT_EQ(interacao.registros[0].titulo, QStringLiteral("Atenção"));
    // The sixth text is the validation notice for the May declaration.
    EXPECT_EQ(textos[5], QStringLiteral("ERRO KEM: UF-RS ANO-2017 MES-5 CGC-2243658792"));
    // The closing box is shown even when steps failed.
    EXPECT_EQ(textos.last(), QStringLiteral("Importação Concluída.        ")) << "shown in every case";
    EXPECT_TRUE(progresso.linhas.contains(QStringLiteral("Erro ao importar Cadastro de Declarantes")));
    EXPECT_TRUE(progresso.linhas.contains(QStringLiteral("Erro ao importar Cadastro dos Contabilistas")));
    EXPECT_TRUE(progresso.linhas.contains(QStringLiteral("Erro ao importar Anexo 3")));
}

TEST_F(ImportacaoV2, ConversoesDeDatasMarcasENotas)
{
    const ResultadoV2 r = importar(copia(QStringLiteral("conversoes")));
    EXPECT_TRUE(r.semFalhas()) << r.falhas.join(u'\n').toStdString();
    // Five declarations of 2018 in state RS, one per month. Months 4 and 5 have dates that the
    // converter turns into an empty text.
    const struct {
        int mes;
        const char *data, *retificacao, *semMovimento, *transferencia, *distribuidor;
    } casos[] = {
        {1, "15022017", "S", "N", "S", "S"}, {2, "09032005", "N", "S", "N", "N"}, {3, "31122009", "N", "N", "N", "N"},
        {4, "", "N", "N", "N", "N"},         {5, "", "N", "N", "N", "N"},
    };
    for (const auto &c : casos) {
        const auto g = dm().kemstSelect({RS, IE_RS, c.mes, 2018});
        ASSERT_TRUE(g) << c.mes;
        EXPECT_EQ(g->data, QString::fromLatin1(c.data)) << c.mes;
        EXPECT_EQ(g->retificacao, QString::fromLatin1(c.retificacao)) << c.mes;
        EXPECT_EQ(g->semMovimento, QString::fromLatin1(c.semMovimento)) << c.mes;
        EXPECT_EQ(g->transferencia, QString::fromLatin1(c.transferencia)) << c.mes;
        EXPECT_EQ(g->distribuidor, QString::fromLatin1(c.distribuidor)) << c.mes;
        // LOCAL and OBS are decoded with code page 850 in every record.
        EXPECT_EQ(g->local, QStringLiteral("São João")) << "code page 850";
        EXPECT_EQ(g->observacao, QStringLiteral("Ação"));
    }
    // Annex numbers lose their leading zeros, and a number past 32 bits is kept whole. Sorted as
    // texts, the four numbers read 0, 1, 123, 4294967296.
    QStringList numeros;
    for (const auto &l : dm().anxSelect(1, {RS, IE_RS, 1, 2018}))
        numeros << l.numero;
    numeros.sort();
    EXPECT_EQ(numeros, QStringList({"0", "1", "123", "4294967296"}));
}

TEST_F(ImportacaoV2, RecusasAntesDeComecar)
{
    const QString pasta = copia(QStringLiteral("base"));
    OpcoesV2 nenhum;
    // All three step options are off, which is refused before anything runs.
    nenhum.declarantes = nenhum.contribuintes = nenhum.kemst = false;
    const struct {
        QString pasta;
        OpcoesV2 opcoes;
        QString aviso;
    } casos[] = {
        {pasta, nenhum, QStringLiteral("É necessário marcar pelo menos uma opção para importação.")},
        {QString(), {}, QStringLiteral("Caminho da Base de Dados anterior inválido, verifique e tente novamente.")},
        {home(), {}, QStringLiteral("Não foi encontrado o arquivo do banco de dados correspondente ao cadastro.     \rNão será "
                                    "possível executar a importação.")},
    };
    for (const auto &c : casos) {
        const ResultadoV2 r = importar(c.pasta, c.opcoes);
        // Each refusal leaves executada false, shows exactly one warning box and emits no progress
        // line.
        EXPECT_FALSE(r.executada);
        ASSERT_EQ(interacao.registros.size(), 1u);
        EXPECT_EQ(interacao.registros[0].texto, c.aviso);
        EXPECT_EQ(interacao.registros[0].titulo, QStringLiteral("Atenção"));
        EXPECT_EQ(interacao.registros[0].icone, Icone::Aviso);
        EXPECT_TRUE(progresso.linhas.isEmpty());
    }
    // Nothing was written and no list was announced as changed.
    EXPECT_EQ(contar(QStringLiteral("DECLARANTE")), 0);
    EXPECT_EQ(listas, 0);
}

TEST_F(ImportacaoV2, LocalizaAPastaPeloKemSTv2Ini)
{
    const QString windows = home() + QStringLiteral("/windows");
    // Clears the folder first, so only the ini just written is there to be found.
    auto ini = [&](const QByteArray &conteudo, const QString &nome = QStringLiteral("KemSTv2.ini")) {
        for (const QString &f : QDir(windows).entryList(QDir::Files))
            QFile::remove(windows + u'/' + f);
        QFile f(windows + u'/' + nome);
        f.open(QIODevice::WriteOnly);
        f.write(conteudo);
    };
    auto localizar = [&] {
        interacao.registros.clear();
        return localizarDadosV2(interacao);
    };
    // The missing-file and missing-key messages differ only by one trailing blank, so the exact
    // comparison tells which case was hit.
    const QString semIni = QStringLiteral("Não foi encontrado o arquivo de configuração da KEM-ST v2.    \rNão será possível "
                                          "executar a importação.");
    const QString semChave = QStringLiteral("Não foi encontrado o arquivo de configuração da KEM-ST v2.     \rNão será possível "
                                            "executar a importação.");
    const QString semDados = QStringLiteral("Não foi encontrado o arquivo do banco de dados correspondente ao cadastro.     \rNão "
                                            "será possível executar a importação.");

    // No ini at all gives an empty path and the missing-file message.
    EXPECT_EQ(localizar(), QString());
    ASSERT_EQ(interacao.textos(), QStringList{semIni});
    // An ini whose Instalacao section lacks Diretorio counts as a missing key; the same key in
    // another section is not used.
    ini("[Instalacao]\r\nOutra=1\r\n[Outra]\r\nDiretorio=/tmp\r\n");
    EXPECT_EQ(localizar(), QString());
    ASSERT_EQ(interacao.textos(), QStringList{semChave});
    // The key points to a folder without the tables.
    ini("[Instalacao]\r\nDiretorio=" + QFile::encodeName(home()) + "/nada\r\n");
    EXPECT_EQ(localizar(), QString());
    ASSERT_EQ(interacao.textos(), QStringList{semDados});

    // a copy from a Windows disk: the file, the folder and the tables in capitals, the
    // path written with backslashes
    const QString instalacao = home() + QStringLiteral("/KEMSTV2");
    QDir().mkpath(instalacao);
    QDir().rename(copia(QStringLiteral("base")), instalacao + QStringLiteral("/DBFS"));
    QByteArray windowsPath = QFile::encodeName(instalacao);
    windowsPath.replace('/', '\\');
    // Upper-case section and file names, a lower-case key, blanks around the equals sign and
    // backslashes are all accepted. The tables are then found in the DBFS subfolder of the folder
    // the key names.
    ini("[INSTALACAO]\r\ndiretorio = " + windowsPath + "\r\n", QStringLiteral("KEMSTV2.INI"));
    EXPECT_EQ(localizar(), instalacao + QStringLiteral("/DBFS"));
    EXPECT_TRUE(interacao.textos().isEmpty());
}

// ------------------------------------------------------------------ bulk writing

bool gravacaoForcada(TDMKEMST &dm)
{
    // MON$FORCED_WRITES is nonzero when the database writes synchronously to disk.
    return dm.conexao().consultarUm(QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE"))->inteiro(0) != 0;
}

// Looks at the database when the declaration rows start: forced writes and the
// preventive copy beside the file.
class ProgressoEspiao : public ProgressoRegistrado {
public:
    // Holds a reference to the data module, which must outlive the spy.
    explicit ProgressoEspiao(TDMKEMST &dm) : dm_(dm) {}
    void linha(const QString &texto) override
    {
        ProgressoRegistrado::linha(texto);
        // Sampled when the declaration step starts, while the import has forced writes off.
        if (texto == QStringLiteral("Importando KEMs...")) {
            forcadaDurante = gravacaoForcada(dm_);
            copiaDurante = QFile::exists(CaminhoBanco + QStringLiteral(".old"));
        }
    }
    // Stays empty if the declaration line never came, so a test can tell "not observed" from
    // false.
    std::optional<bool> forcadaDurante;
    bool copiaDurante = false;

private:
    TDMKEMST &dm_;
};

TEST_F(ImportacaoV2, CommitsSemEsperarODiscoEComCopiaPreventivaAteOFim)
{
    // The test database starts with forced writes on, which the steps below rely on.
    ASSERT_TRUE(gravacaoForcada(dm())) << "the database is delivered with forced writes";
    const QString pasta = copia(QStringLiteral("base"));
    ProgressoEspiao espiao(dm());
    const ResultadoV2 r = importarV2(pasta, {}, dm(), regras, interacao, espiao);
    ASSERT_TRUE(r.executada);
    EXPECT_TRUE(r.semFalhas()) << r.falhas.join(u'\n').toStdString();
    ASSERT_TRUE(espiao.forcadaDurante.has_value());
    EXPECT_FALSE(*espiao.forcadaDurante) << "forced writes are off while the import runs";
    // The preventive copy lies beside the database, named with .old, while forced writes are off.
    EXPECT_TRUE(espiao.copiaDurante) << "a preventive copy lies beside the database while they are off";
    EXPECT_TRUE(gravacaoForcada(dm())) << "and back on at the end";
    // Once the import ends, forced writes are back and the preventive copy is removed.
    EXPECT_FALSE(QFile::exists(CaminhoBanco + QStringLiteral(".old")));
    EXPECT_GT(contar(QStringLiteral("KEMST")), 0);

    // a preventive copy already there (left by a maintenance) is never overwritten: the
    // import then runs with forced writes as always
    QFile::copy(CaminhoBanco, CaminhoBanco + QStringLiteral(".old"));
    const QByteArray copiaAntes = resumos(QFileInfo(CaminhoBanco).absolutePath()).value(
        QFileInfo(CaminhoBanco + QStringLiteral(".old")).absoluteFilePath());
    ProgressoEspiao outro(dm());
    interacao.registros.clear();
    importarV2(pasta, {}, dm(), regras, interacao, outro);
    ASSERT_TRUE(outro.forcadaDurante.has_value());
    EXPECT_TRUE(*outro.forcadaDurante);
    EXPECT_EQ(resumos(QFileInfo(CaminhoBanco).absolutePath())
                  .value(QFileInfo(CaminhoBanco + QStringLiteral(".old")).absoluteFilePath()),
              copiaAntes);
}

TEST_F(ImportacaoV2, ParadaNoMeioDeixaACopiaEAGravacaoForcadaVoltaNoInicio)
{
    // what a computer that stopped in the middle of an import leaves: the preventive copy
    // and the database with forced writes off
    dm().commit();
    dm().desconectar();
    ASSERT_TRUE(QFile::copy(CaminhoBanco, CaminhoBanco + QStringLiteral(".old")));
    // Forced writes are turned off on the database file itself, as an interrupted import would
    // leave it.
    servicos::gravacaoForcada(CaminhoBanco, false);
    ASSERT_FALSE(gravacaoForcada(dm()));
    dm().desconectar();

    // the start-up finds it; the user keeps the database in use ("Não")
    InteracaoRoteirizada inicio(false);
    // The start-up check finds the leftovers, asks the user about them, renames the copy away and
    // turns forced writes back on.
    EXPECT_TRUE(tratarRestosManutencao(inicio));
    ASSERT_FALSE(inicio.registros.empty());
    EXPECT_TRUE(inicio.registros[0].foiPergunta);
    EXPECT_TRUE(inicio.registros[0].texto.contains(QStringLiteral("importação de dados da KEM-ST v2")));
    EXPECT_FALSE(QFile::exists(CaminhoBanco + QStringLiteral(".old"))) << "kept under a name of its own";
    EXPECT_TRUE(gravacaoForcada(dm()));
}

// ------------------------------------------------------------------ hostile tables

// A dBase table edited in place: its header read, one field of one record rewritten.
struct Dbf {
    QString caminho;
    QByteArray bytes;

    // A file that cannot be opened is a failed expectation, not a fatal one, and leaves bytes
    // empty.
    explicit Dbf(const QString &c) : caminho(c)
    {
        QFile f(c);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << c.toStdString();
        bytes = f.readAll();
    }
    // Reads n bytes at pos as little-endian: the bytes 0x41 0x01 give 0x0141, which is 321.
    quint32 inteiro(int pos, int n) const
    {
        quint32 v = 0;
        for (int k = n - 1; k >= 0; --k)
            v = v << 8 | quint8(bytes[pos + k]);
        return v;
    }
    // Writes the low n bytes of v at pos, least significant byte first.
    void inteiro(int pos, int n, quint32 v)
    {
        for (int k = 0; k < n; ++k, v >>= 8)
            bytes[pos + k] = char(v & 0xFF);
    }
    // In the dBase header, offset 8 holds the header length and offset 10 the record length, each
    // in two bytes; offset 4 holds the record count in four.
    int cabecalho() const { return int(inteiro(8, 2)); }
    int tamanhoRegistro() const { return int(inteiro(10, 2)); }
    // The value of a field (blank-padded to its width) in record r (0-based).
    void campo(int r, const char *nome, const QByteArray &valor)
    {
        // Field descriptors are 32 bytes each from offset 32, up to the 0x0D terminator. Byte 16
        // of a descriptor is the field's width, and its name is matched without regard to case.
        // The offset within the record adds up the earlier widths after the one-byte deletion
        // flag: with widths 11 and then 40, the second field starts at byte 12.
        int deslocamento = 1; // the deletion flag
        for (int d = 32; d + 32 <= cabecalho() && bytes[d] != '\x0D'; d += 32) {
            const int largura = quint8(bytes[d + 16]);
            if (qstricmp(bytes.constData() + d, nome) == 0) {
                // leftJustified with truncation pads a short value with blanks and cuts a long one
                // to the width, so the record length never changes.
                QByteArray v = valor.leftJustified(largura, ' ', true);
                bytes.replace(cabecalho() + r * tamanhoRegistro() + deslocamento, largura, v);
                return;
            }
            deslocamento += largura;
        }
        ADD_FAILURE() << "no field " << nome;
    }
    // The table with n copies of its first record.
    void repetirPrimeiro(int n)
    {
        // The first record is kept, and every record after it is dropped.
        const QByteArray registro = bytes.mid(cabecalho(), tamanhoRegistro());
        bytes.truncate(cabecalho());
        for (int k = 0; k < n; ++k)
            bytes += registro;
        // Appends the end-of-file byte and sets the record count at offset 4 to n.
        bytes += '\x1A';
        inteiro(4, 4, quint32(n));
    }
    void gravar() const
    {
        QFile f(caminho);
        // The table is replaced whole; a short write fails the test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
};

TEST_F(ImportacaoV2, CabecalhoQueNaoCabeNoArquivoERecusadoAntesDeGravar)
{
    const QString pasta = copia(QStringLiteral("base"));
    const QString kemst = acharArquivo(pasta, QStringLiteral("Kemst.dbf"));
    Dbf t(kemst);
    // Announces 2147483647 records, far more than the file holds.
    t.inteiro(4, 4, 2147483647u);
    t.gravar();
    const ResultadoV2 r = importar(pasta);
    EXPECT_FALSE(r.executada);
    ASSERT_EQ(interacao.registros.size(), 1u) << interacao.textos().join(u'\n').toStdString();
    // The message gives the announced count, the record length, the file size and how many whole
    // records fit, and says that nothing was written.
    EXPECT_EQ(interacao.registros[0].texto,
              QStringLiteral("A tabela %1 está danificada: o cabeçalho anuncia 2147483647 registro(s) de 945 bytes, mas o "
                             "arquivo, com 5638 bytes, tem lugar para 4.\rA importação não foi iniciada; nada foi gravado.")
                  .arg(QDir::toNativeSeparators(kemst)));
    for (const char *tabela : {"DECLARANTE", "CONTRIBUINTE", "KEMST"})
        EXPECT_EQ(contar(QString::fromLatin1(tabela)), 0) << tabela;
    // The check runs before the import starts, so forced writes were never turned off and no
    // preventive copy was made.
    EXPECT_TRUE(gravacaoForcada(dm())) << "never turned off";
    EXPECT_FALSE(QFile::exists(CaminhoBanco + QStringLiteral(".old")));

    // other headers that do not describe their file
    const QString arquivo = home() + QStringLiteral("/hostil.dbf");
    // Each case below starts from its own copy of this table and is written to a separate file.
    const Dbf base(acharArquivo(fixtures(QStringLiteral("base")), QStringLiteral("Declaran.dbf")));
    const struct {
        const char *caso;
        std::function<void(Dbf &)> mudar;
    } casos[] = {
        {"shorter than a header", [](Dbf &d) { d.bytes.truncate(20); }},
        {"header longer than the file", [](Dbf &d) { d.inteiro(8, 2, 60000); }},
        {"records of no length", [](Dbf &d) { d.inteiro(10, 2, 0); }},
        {"last record cut short", [](Dbf &d) { d.bytes.chop(20); }},
        {"one record more than the file holds", [](Dbf &d) { d.inteiro(4, 4, d.inteiro(4, 4) + 1); }},
    };
    for (const auto &c : casos) {
        Dbf d = base;
        d.caminho = arquivo;
        c.mudar(d);
        d.gravar();
        EXPECT_THROW(TabelaDbf{arquivo}, ErroLeitura) << c.caso;
    }
    Dbf d = base;
    d.caminho = arquivo;
    // Only the trailing end-of-file byte is dropped; the three records are complete, so the table
    // still opens.
    d.bytes.chop(1); // without the closing end-of-file byte every record is still there
    d.gravar();
    EXPECT_EQ(TabelaDbf(arquivo).registros(), 3);
}

// A table that loses records under the reading (the file cut while it is read): the
// records that cannot be read are counted and said in one message; past the limit the
// step stops instead of reporting record after record.
TEST_F(ImportacaoV2, RegistrosIlegiveisSaoContadosNumaSoMensagem)
{
    // Cuts Anexo1 short once the annex step has opened it but before any record is read, so the
    // reading meets records that are no longer there.
    struct Cortador : ProgressoRegistrado {
        QString arquivo;
        qint64 tamanho = 0;
        bool armado = false;
        void linha(const QString &t) override
        {
            ProgressoRegistrado::linha(t);
            // Armed only by the Anexo 1 line; any later line disarms it.
            armado = t == QStringLiteral("Importando Anexo 1...");
        }
        void passo(qint64 atual, qint64 total) override
        {
            ProgressoRegistrado::passo(atual, total);
            // Fires once, at the step's first report, which comes before any record is read.
            if (armado && atual == 0) { // the table is open, no record read yet
                armado = false;
                QFile::resize(arquivo, tamanho);
            }
        }
    };
    // With 150 records and 140 readable, the 10 unreadable ones are reported in one message. With
    // 400 records and one readable, the 399 unreadable ones pass the limit of 100 and the step
    // fails.
    const struct {
        int registros, legiveis;
        bool falha;
    } casos[] = {{150, 140, false}, {400, 1, true}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.registros);
        // Each case has a folder of its own, because QFile::copy leaves files already in place and
        // a shared copy would keep the previous case's Anexo1.
        const QString pasta = home() + QStringLiteral("/v2/ilegiveis%1").arg(c.registros);
        QDir().mkpath(pasta);
        for (const QString &f : QDir(fixtures(QStringLiteral("base"))).entryList(QDir::Files))
            QFile::copy(fixtures(QStringLiteral("base")) + u'/' + f, pasta + u'/' + f);
        Dbf a(acharArquivo(pasta, QStringLiteral("Anexo1.dbf")));
        a.repetirPrimeiro(c.registros);
        a.gravar();
        Cortador p;
        p.arquivo = a.caminho;
        // The new size is the header plus the readable records exactly, so the rest of the records
        // and the end-of-file byte are gone.
        p.tamanho = a.cabecalho() + qint64(c.legiveis) * a.tamanhoRegistro();
        interacao.registros.clear();
        const ResultadoV2 r = importarV2(pasta, {}, dm(), regras, interacao, p);
        ASSERT_TRUE(r.executada);
        // Only one message speaks of the unreadable records, and there are fewer than ten boxes
        // overall, so no record got a box of its own.
        const QStringList sobreIlegiveis = interacao.textos().filter(QStringLiteral("não puderam ser lidos"));
        ASSERT_EQ(sobreIlegiveis.size(), 1) << interacao.textos().join(u'\n').toStdString();
        EXPECT_LT(interacao.registros.size(), 10u) << "no box per record";
        if (!c.falha) {
            // 150 - 140 = 10 records named in one notice, and the same text is shown and returned.
            EXPECT_EQ(r.ilegiveis, QStringList{QStringLiteral("10 registro(s) de ANEXO1.dbf não puderam ser lidos do arquivo "
                                                              "e não foram importados.")});
            EXPECT_EQ(sobreIlegiveis[0], r.ilegiveis[0]);
        } else {
            EXPECT_TRUE(r.ilegiveis.isEmpty());
            // Past the limit, the annex step fails as a whole and no count of unreadable records
            // is returned.
            EXPECT_EQ(r.falhas
                          .filter(QStringLiteral("Erro ao importar os Anexos da KEM-ST. Erro: Mais de 100 registros de "
                                                 "ANEXO1.dbf não puderam ser lidos do arquivo; a leitura da tabela foi "
                                                 "abandonada."))
                          .size(),
                      1)
                << r.falhas.join(u'\n').toStdString();
            // The annex step was rolled back, so no annex line was counted.
            EXPECT_EQ(r.linhasAnexo, 0) << "the annex step was rolled back";
        }
        // Forced writes are back after the run whether the step failed or not.
        EXPECT_TRUE(gravacaoForcada(dm()));
    }
}

TEST_F(ImportacaoV2, UFDesconhecidaECaracteresDeControleSaoRecusados)
{
    // a taxpayer of the register with an unknown address state: the step fails whole
    {
        const QString pasta = copia(QStringLiteral("base"));
        Dbf s(acharArquivo(pasta, QStringLiteral("Substit.dbf")));
        // Record index 1 is named record 2 in the message. An unknown state fails the whole
        // taxpayer step, and nothing of it is kept.
        s.campo(1, "UF", "ZZ");
        s.gravar();
        OpcoesV2 o;
        o.kemst = false;
        const ResultadoV2 r = importar(pasta, o);
        EXPECT_EQ(r.falhas, QStringList{QStringLiteral("Erro ao importar Cadastro dos Contabilistas. Erro: O campo UF do "
                                                       "registro 2 de substit.dbf não é uma Unidade Federativa conhecida: "
                                                       "\"ZZ\".")});
        EXPECT_EQ(contar(QStringLiteral("CONTRIBUINTE")), 0);
    }
    // taxpayers created from declaration records: an unknown state refuses that record only
    {
        // A folder of its own, since a second copy of the base would land where the first block's
        // edited copy already lies.
        const QString pasta = home() + QStringLiteral("/v2/uf");
        QDir().mkpath(pasta);
        for (const QString &f : QDir(fixtures(QStringLiteral("base"))).entryList(QDir::Files))
            QFile::copy(fixtures(QStringLiteral("base")) + u'/' + f, pasta + u'/' + f);
        Dbf k(acharArquivo(pasta, QStringLiteral("Kemst.dbf")));
        // SUBSUF of the first record and GUF of the second are made unknown; each refuses only its
        // own record.
        k.campo(0, "SUBSUF", "ZZ");
        k.campo(1, "GUF", "QQ");
        k.gravar();
        OpcoesV2 o;
        // Only the declaration step runs, so its own record decides every taxpayer it creates.
        o.declarantes = o.contribuintes = false;
        const ResultadoV2 r = importar(pasta, o);
        QStringList motivos;
        for (const auto &x : r.ignorados)
            motivos << QStringLiteral("%1: %2").arg(x.registro).arg(x.motivo);
        EXPECT_TRUE(motivos.contains(QStringLiteral("1: O campo SUBSUF do registro 1 de Kemst.dbf não é uma Unidade "
                                                    "Federativa conhecida: \"ZZ\".")))
            << motivos.join(u'\n').toStdString();
        EXPECT_TRUE(motivos.contains(QStringLiteral("2: O campo GUF do registro 2 de Kemst.dbf não é uma Unidade Federativa "
                                                    "conhecida: \"QQ\".")))
            << motivos.join(u'\n').toStdString();
        // No negative state code reaches either table from the refused records.
        EXPECT_EQ(texto(QStringLiteral("SELECT COUNT(*) FROM CONTRIBUINTE WHERE UF < 0 OR UFFAV < 0")), QStringLiteral("0"));
        EXPECT_EQ(texto(QStringLiteral("SELECT COUNT(*) FROM KEMST WHERE GUF < 0")), QStringLiteral("0"));
        EXPECT_GT(contar(QStringLiteral("KEMST")), 0) << "the other records are imported";
    }
    // a control character in a text field; line breaks only in the complementary information
    {
        const QString pasta = copia(QStringLiteral("base"));
        Dbf d(acharArquivo(pasta, QStringLiteral("Declaran.dbf")));
        // A control character in NOME fails the whole declarer step, and the message gives its
        // code point.
        d.campo(0, "NOME", QByteArray("Ana\x01Souza"));
        d.gravar();
        Dbf k(acharArquivo(pasta, QStringLiteral("Kemst.dbf")));
        // CR LF is allowed in OBS and stored as written. A line feed in LOCAL refuses only that
        // declaration.
        k.campo(2, "OBS", QByteArray("Linha 1\r\nLinha 2"));
        k.campo(1, "LOCAL", QByteArray("Porto\nAlegre"));
        k.gravar();
        const ResultadoV2 r = importar(pasta);
        ASSERT_FALSE(r.falhas.isEmpty());
        EXPECT_EQ(r.falhas[0], QStringLiteral("Erro ao importar Cadastro de Declarantes. Erro: O campo NOME do registro 1 de "
                                              "DECLARAN.DBF contém um caractere de controle (U+0001), que não pode ser "
                                              "gravado."));
        QStringList motivos;
        for (const auto &x : r.ignorados)
            motivos << x.motivo;
        EXPECT_TRUE(motivos.contains(QStringLiteral("O campo LOCAL do registro 2 de Kemst.dbf contém um caractere de controle "
                                                    "(U+000A), que não pode ser gravado.")))
            << motivos.join(u'\n').toStdString();
        // ASCII_CHAR builds the expected CR LF so the comparison matches the stored bytes exactly.
        EXPECT_EQ(texto(QStringLiteral("SELECT COUNT(*) FROM KEMST WHERE OBSERVACAO = 'Linha 1' || ASCII_CHAR(13) || "
                                       "ASCII_CHAR(10) || 'Linha 2'")),
                  QStringLiteral("1"));
    }
}

// A stop asked in each step (Ctrl+C, kill): the step in progress is taken back, the ones
// before it stay, forced writes come back, and the counts said are the rows stored.
TEST_F(ImportacaoV2, ParadaPedidaEmCadaPassoDesfazSoOPassoEmAndamento)
{
    // Asks the import to stop, as a SIGTERM would, when a chosen status line is shown.
    struct PedeParada : ProgressoRegistrado {
        QString em;
        void linha(const QString &t) override
        {
            ProgressoRegistrado::linha(t);
            if (t == em)
                parada::pedir(SIGTERM);
        }
    };
    // Each case stops at one step and gives the expected start of the undone message and the
    // expected counts; -1 means at least one.
    const struct {
        const char *status, *desfeito;
        int kemst, vencimentos; // -1: some
    } casos[] = {
        {"Importanto Cadastro de Contribuintes...", "o passo Contribuintes foi desfeito", 0, 0},
        {"Importando Vencimentos...", "o passo Vencimentos foi desfeito", -1, 0},
        {"Importando Anexo 2...", "o passo Anexos foi desfeito", -1, -1},
        {"Validando ...", "a validação parou após 0 de", -1, -1},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.status);
        // Each case starts from empty registers and declarations, committed, so the counts below
        // can be matched against the result.
        dm().conexao().executar(QStringLiteral("DELETE FROM KEMST"));
        dm().conexao().executar(QStringLiteral("DELETE FROM CONTRIBUINTE"));
        dm().conexao().executar(QStringLiteral("DELETE FROM DECLARANTE"));
        dm().commit();
        PedeParada p;
        p.em = QString::fromLatin1(c.status);
        // Cleared before and after, so a stop request cannot carry over into the next case or
        // test.
        parada::limpar();
        interacao.registros.clear();
        const ResultadoV2 r = importarV2(copia(QStringLiteral("base")), {}, dm(), regras, interacao, p);
        parada::limpar();
        // The run reports itself as interrupted and names what was undone; no completion box is
        // shown.
        ASSERT_TRUE(r.interrompida);
        EXPECT_TRUE(r.desfeito.startsWith(QString::fromUtf8(c.desfeito))) << r.desfeito.toStdString();
        EXPECT_EQ(p.linhas.last(), QStringLiteral("Importação interrompida."));
        EXPECT_TRUE(interacao.textos().filter(QStringLiteral("Concluída")).isEmpty());
        // what the result counts is what the database holds (it started empty)
        EXPECT_GT(contar(QStringLiteral("DECLARANTE")), 0) << "the first step was committed";
        // The counts returned match the rows the database holds, since every table started empty.
        EXPECT_EQ(contar(QStringLiteral("DECLARANTE")) + contar(QStringLiteral("CONTRIBUINTE")),
                  r.declarantesIncluidos + r.contribuintesIncluidos + r.cadastrosCriados);
        EXPECT_EQ(contar(QStringLiteral("KEMST")), r.guiasIncluidas);
        if (c.kemst >= 0) {
            EXPECT_EQ(r.guiasIncluidas, c.kemst);
        } else {
            EXPECT_GT(r.guiasIncluidas, 0);
        }
        EXPECT_EQ(contar(QStringLiteral("VENCIMENTOS")), r.vencimentos);
        if (c.vencimentos >= 0) {
            EXPECT_EQ(r.vencimentos, c.vencimentos);
        }
        EXPECT_EQ(contar(QStringLiteral("ANEXO1")) + contar(QStringLiteral("ANEXO2")) + contar(QStringLiteral("ANEXO3")),
                  r.linhasAnexo);
        // No declaration is left marked N, so none passes for validated after a stop.
        EXPECT_EQ(texto(QStringLiteral("SELECT COUNT(*) FROM KEMST WHERE INCONSISTENTE = 'N'")), QStringLiteral("0"))
            << "no declaration passes for validated";
        // Forced writes are restored and the preventive copy removed even after a stop.
        EXPECT_TRUE(gravacaoForcada(dm()));
        EXPECT_FALSE(QFile::exists(CaminhoBanco + QStringLiteral(".old")));
    }
}

} // namespace
