// Tests write their expected texts as plain UTF-8 literals.
#undef QT_NO_CAST_FROM_ASCII
#undef QT_NO_CAST_TO_ASCII
// Transmission texts, export file and generation on the real engine, against fixtures
// made apart from the program's writer.
#include "../import/apoio_arquivo.h"
#include "../import/apoio_banco.h"

#include "storage/auxiliares.h"
#include "storage/configuracoes.h"
#include "storage/pastas.h"
#include "transmission/exportacao_guias.h"
#include "transmission/geracao_arquivos.h"
#include "import/importacao_sistema_proprio.h"
#include "declaration/lista_declaracoes.h"
#include "platform/nome_arquivo.h"
#include "platform/pedido_parada.h"
#include "layouts/registro_fixo.h"
#include "validation/regras.h"
#include "validation/regras_validacao.h"
#include "storage/texto1252.h"
#include "transmission/texto_guia.h"

#include <QDir>
#include <QLibrary>
#include <QMap>
#include <QThread>
#include <gtest/gtest.h>
#include <csignal>

using namespace kemst;

namespace {

// The import of the fixture keeps every declaration consistent whatever the rules say.
class SemAchados : public RegrasValidacao {
public:
    // Each of the three checks returns an empty list of findings, so the import raises nothing.
    // The generation's gate still runs the system's own rules: GatePreventsEveryFile depends on
    // that.
    TArrayOfCodErros consisteContribuinte(const QString &, const QString &) override { return {}; }
    TArrayOfCodErros consisteDeclarante(const QString &) override { return {}; }
    TArrayOfCodErros consisteGuia(const ChaveDeclaracao &) override { return {}; }
};

// Base fixture for these tests. Each test starts from a fresh environment on the real database.
// importarFixture loads the two sample declarations. texto renders one of them as the exact bytes
// a file would hold. rs() and sp() are the keys of those two declarations.
class Transmissao : public teste::AmbienteTeste {
protected:
    void SetUp() override
    {
        AmbienteTeste::SetUp();
        usarBanco();
        dm();
    }
    void importarFixture()
    {
        ProgressoNulo p;
        // A failed import stops the test at once, because every later expectation reads the
        // imported rows; r.falha carries the reason into the failure message.
        const auto r = importacao::importarArquivo(teste::pastaFixtures() + QStringLiteral("/import/sistema_proprio.txt"), dm(),
                                                   regras, interacao, p);
        ASSERT_TRUE(r.importado()) << r.falha.toStdString();
        // The import's own messages are cleared so that each test's checks on interacao see only
        // what the code under test said.
        interacao.registros.clear();
    }
    QByteArray texto(const ChaveDeclaracao &c, FormaTexto f)
    {
        // The guide's data is read back from the database and turned into records. Only the
        // transmission form sets the join's flag. The result is converted to Windows-1252, so the
        // comparison with the fixture files is byte for byte.
        return paraWin1252(juntarLinhas(registrosDaGuia(*lerDadosGuia(dm(), c), f), f == FormaTexto::Transmissao));
    }
    ChaveDeclaracao rs() const { return {43, QStringLiteral("2243658792"), 1, 2017}; }
    ChaveDeclaracao sp() const { return {35, QStringLiteral("110042490114"), 12, 2015}; }

    SemAchados regras;
};

TEST_F(Transmissao, TransmissionTextsAreByteExact)
{
    importarFixture();
    EXPECT_EQ(texto(rs(), FormaTexto::Transmissao), teste::bytesFixture(QStringLiteral("transmission/envio_rs_012017.txt")));
    EXPECT_EQ(texto(sp(), FormaTexto::Transmissao), teste::bytesFixture(QStringLiteral("transmission/envio_sp_122015.txt")));
}

TEST_F(Transmissao, ExportIsByteExactAndRoundTrips)
{
    importarFixture();
    // ProgressoRegistrado keeps every progress line, so the last one can be checked after the run.
    ProgressoRegistrado p;
    ExportacaoGuias e(dm(), interacao, p);
    // The clock is fixed, milliseconds included, so the file name is predictable: 05:06:07.089 on
    // 04/03/2017 gives the expected ...04-03-2017_05-06-07-0089.TXT.
    const QDateTime momento(QDate(2017, 3, 4), QTime(5, 6, 7, 89));
    e.agora = [&] { return momento; };
    const auto lista = listarGuias(dm(), {});
    QDir().mkpath(home() + QStringLiteral("/saida"));
    // The folder text ends in a space, while the expected path just below has none. The exporter
    // is thus expected to trim the folder text before writing.
    const auto r = e.exportar(lista, home() + QStringLiteral("/saida "));
    ASSERT_TRUE(r.gravado) << interacao.textos().join(u'\n').toStdString();
    EXPECT_EQ(r.arquivo, home() + QStringLiteral("/saida/KEMST03_04-03-2017_05-06-07-0089.TXT"));
    QFile f(r.arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray primeiro = f.readAll();
    EXPECT_EQ(primeiro, teste::bytesFixture(QStringLiteral("transmission/exportacao.txt")));
    ASSERT_EQ(r.exportadas.size(), 2);
    // The export date of each declaration is the fixed moment written as day, month and year with
    // no separators.
    EXPECT_EQ(r.exportadas[0].data, QStringLiteral("04032017"));
    EXPECT_EQ(interacao.textos().last(), QStringLiteral("O Arquivo foi gerado no caminho:\r") + r.arquivo);
    EXPECT_EQ(p.linhas.last(), QStringLiteral("Exportação Concluída"));

    // into an empty database and out again: the same file
    fecharDm();
    // A new environment database receives the exported file, so the second export can only
    // reproduce the first from what the file itself holds.
    usarBanco();
    ProgressoNulo nulo;
    ASSERT_TRUE(importacao::importarArquivo(r.arquivo, dm(), regras, interacao, nulo).importado());
    ExportacaoGuias e2(dm(), interacao, p);
    // One second later the second file gets a different name, yet its bytes must equal the first
    // file's bytes. The moment is not part of the content.
    e2.agora = [&] { return momento.addSecs(1); };
    const auto r2 = e2.exportar(listarGuias(dm(), {}), home() + QStringLiteral("/saida"));
    QFile f2(r2.arquivo);
    ASSERT_TRUE(f2.open(QIODevice::ReadOnly));
    EXPECT_EQ(f2.readAll(), primeiro);
}

TEST_F(Transmissao, RecordRules)
{
    DadosGuia g;
    g.guia.chave = {43, QStringLiteral("1"), 12, 2015};
    // A single annex line of one centavo. The transmission form writes the annex record only from
    // 2016 on; the export always writes it.
    g.anexoEC87 = {{1, g.guia.chave, QStringLiteral("10012016"), Dinheiro::deCentavos(1), QString(), Dinheiro()}};
    g.declarante = Declarante{};
    // A 60-character name and a 90-character e-mail are longer than their fields, so the
    // expectations below show them cut to 46 and 80 characters.
    g.declarante->nome = QString(60, u'N');
    g.declarante->email = QString(90, u'e');
    // line breaks as the editor stores them (LF), as other systems write them (CR LF) and CR
    g.guia.observacao = QStringLiteral("  primeiro\r\nsegundo\nterceiro\rquarto\n\n");
    EXPECT_EQ(registrosDaGuia(g, FormaTexto::Transmissao).size(), 1) << "no A4 before 2016";
    EXPECT_EQ(registrosDaGuia(g, FormaTexto::Exportacao).size(), 2) << "the export writes every line";
    g.guia.chave.gano = 2016;
    g.guia.chave.gmes = 1;
    const QStringList l = registrosDaGuia(g, FormaTexto::Transmissao);
    ASSERT_EQ(l.size(), 2);
    // The whole annex line is spelled out, so a shift of any field breaks the test; the two runs
    // of zeros are fields left zero-filled.
    EXPECT_EQ(l[1], QStringLiteral("A4KST0320160110000000000000001") + QString(8, u'0') + QString(15, u'0'));
    EXPECT_EQ(l[0].mid(408, 46), QString(46, u'N'));
    EXPECT_EQ(l[0].mid(521, 80), QString(80, u'e'));
    EXPECT_EQ(l[0].size(), 1031);
    // The note loses its leading spaces and trailing breaks, each CR LF, LF or lone CR becomes one
    // space, and the text is padded to its 185 characters.
    EXPECT_EQ(l[0].mid(639, 185), QStringLiteral("primeiro segundo terceiro quarto").leftJustified(185));
    const QStringList exportado = registrosDaGuia(g, FormaTexto::Exportacao);
    EXPECT_EQ(exportado[0].mid(639, 185), QStringLiteral("primeiro segundo terceiro quarto").leftJustified(185));
    // the export is read back by the import's own checks: one A0 line, no broken record
    const QStringList lidas = importacao::dividirLinhas(paraWin1252(juntarLinhas(exportado, false)));
    EXPECT_EQ(lidas.size(), 2);
    EXPECT_EQ(lidas[0].size(), 1031);
    // a line break in any other text field is refused, never written as a broken record
    DadosGuia quebrado = g;
    quebrado.guia.local = QStringLiteral("Porto\nAlegre");
    // The place text holds a line feed, and only the note is cleaned of breaks, so the record
    // builder throws rather than write a split record.
    EXPECT_THROW(registrosDaGuia(quebrado, FormaTexto::Exportacao), registro::ErroCampo);
    // Two more fields of the main line are expected as runs of zeros at their fixed places and
    // widths.
    EXPECT_EQ(l[0].mid(29, 138), QString(138, u'0'));
    EXPECT_EQ(l[0].mid(866, 90), QString(90, u'0'));

    // an amount without room in its field is refused, never written wrong
    g.guia.produtos = Dinheiro::deCentavos(-1);
    // Rules for the products amount: a negative amount of one centavo is refused, and so are ten
    // trillion reais. 999999999999999 centavos, fifteen nines, fills the 15-digit field exactly
    // and is written as is.
    EXPECT_THROW(registrosDaGuia(g, FormaTexto::Transmissao), registro::ErroCampo);
    g.guia.produtos = Dinheiro::deReais(10000000000000LL);
    EXPECT_THROW(registrosDaGuia(g, FormaTexto::Exportacao), registro::ErroCampo);
    g.guia.produtos = Dinheiro::deCentavos(999999999999999LL);
    EXPECT_EQ(registrosDaGuia(g, FormaTexto::Transmissao)[0].mid(169, 15), QStringLiteral("999999999999999"));
}

TEST_F(Transmissao, FilterUsesParametersAndKeepsTheOrder)
{
    importarFixture();
    FiltroGuias f;
    EXPECT_EQ(listarGuias(dm(), f).size(), 2);
    EXPECT_EQ(listarGuias(dm(), f)[0].chave, rs()) << "newest period first";
    // The quoted text reaches the query as a plain value, so it matches no registration and the
    // list is empty instead of widening.
    f.inscricao = QStringLiteral("' OR '1'='1");
    EXPECT_TRUE(listarGuias(dm(), f).isEmpty());
    f = {};
    // Leaving out the rectified ones drops one of the two fixture declarations.
    f.retificadasSim = false;
    EXPECT_EQ(listarGuias(dm(), f).size(), 1);

    // "Geradas": the import leaves DATAGERADA without a value, an emptied stamp is an
    // empty text; both are "not generated" in every list (the main list included)
    dm().conexao().executar(QStringLiteral("UPDATE KEMST SET DATAGERADA = '' WHERE GUF = 35"));
    struct Caso {
        bool sim, nao;
        int esperadas;
    };
    // Only "Não" lists both declarations. Only "Sim" lists none, since neither is generated yet.
    // With both flags off nothing is listed. The main list must agree with listarGuias in each
    // case.
    for (const Caso c : {Caso{false, true, 2}, Caso{true, false, 0}, Caso{false, false, 0}}) {
        f = {};
        f.geradasSim = c.sim;
        f.geradasNao = c.nao;
        EXPECT_EQ(listarGuias(dm(), f).size(), c.esperadas) << c.sim << c.nao;
        EXPECT_EQ(LerListaDeclaracoes(dm(), f, {}).size(), c.esperadas) << c.sim << c.nao;
    }
    // Once RS carries a generation date, hiding the not-generated ones leaves only RS, and hiding
    // the generated ones leaves only SP, in both lists.
    dm().updateGeradas(rs(), QStringLiteral("20022017"));
    f = {};
    f.geradasNao = false;
    ASSERT_EQ(listarGuias(dm(), f).size(), 1);
    EXPECT_EQ(listarGuias(dm(), f)[0].chave, rs());
    f = {};
    f.geradasSim = false;
    ASSERT_EQ(LerListaDeclaracoes(dm(), f, {}).size(), 1);
    EXPECT_EQ(LerListaDeclaracoes(dm(), f, {})[0].chave, sp());
    // A range that starts in month 3 and ends in month 2 comes back from ajustarMeses as 5 to 5
    // for 2015 with the flag set.
    int de = 3, ate = 2;
    ajustarMeses(2015, de, ate, true);
    EXPECT_EQ(de, 5);
    EXPECT_EQ(ate, 5);
}

TEST_F(Transmissao, ReceiptText)
{
    const Comprovante c = textoComprovante(QStringLiteral("QX"), QStringLiteral("9000000012"), 3, 2017, QStringLiteral("http://x"));
    const QString t = c.inicio + c.guia + c.fim;
    // The three parts are joined before splitting, so the count covers the whole receipt: 19 lines
    // each ended by CR LF leave one empty piece after the last.
    const QStringList l = t.split(QStringLiteral("\r\n"));
    ASSERT_EQ(l.size(), 20); // 19 lines, each ended by CR LF
    EXPECT_EQ(l[1], QStringLiteral("segurança quanto a entrega de sua Guia Informativa,  recomendamos     "));
    // The link line is indented by 21 spaces.
    EXPECT_EQ(l[7], QString(21, u' ') + QStringLiteral("http://x"));
    EXPECT_EQ(l[11], QStringLiteral("INSCRIÇÃO           REFERÊNCIA"));
    // The registration is shown as given, and the period as a two-digit month with the year, so
    // month 3 is written "03/2017".
    EXPECT_EQ(l[13], QStringLiteral("9000000012          03/2017"));
    EXPECT_EQ(l[16], QStringLiteral("Comprovante de transmissão representativo de 1 (uma) KEM-ST (sem valor"));
    EXPECT_TRUE(l[19].isEmpty());
    // An RS receipt splits into 16 pieces, four fewer than the QX one, so the length of the
    // receipt depends on the state.
    const Comprovante rs = textoComprovante(QStringLiteral("RS"), QStringLiteral("1"), 1, 2017, QStringLiteral("http://x"));
    EXPECT_EQ((rs.inicio + rs.guia + rs.fim).split(QStringLiteral("\r\n")).size(), 16) << "four lines fewer";
}

// ------------------------------------------------------------------ generation

class Geracao : public Transmissao {
protected:
    // The fixture's declarations as the generation's gate passes them: the RS one gets a
    // single due date paying its amount to pay in place of its two (one of them empty).
    void importarConsistentes()
    {
        importarFixture();
        // The declaration and its first due date are read before the due dates are deleted; the
        // single new due date reuses that date and protected amount and pays the declaration's
        // whole amount to collect.
        const Declaracao d = *dm().kemstSelect(rs());
        const Vencimento v = dm().vencSelect(rs()).first();
        dm().vencDelete(rs());
        dm().vencInsert({rs(), v.dataVencimento, d.recolher, v.valorAmpara});
        // The new due date is committed before the check, so ConsisteGuia sees it. The commit
        // after the loop ends whatever the check left open, and each test starts from committed
        // rows.
        dm().commit();
        for (const ChaveDeclaracao &k : {rs(), sp()})
            ASSERT_TRUE(ConsisteGuia(dm(), k).isEmpty()) << k.gcgcte.toStdString();
        dm().commit();
    }
    ResultadoGeracao gerar(const QVector<EntradaGuia> &e)
    {
        // Every test that calls gerar uses the same fixed clock. That makes the file names and the
        // generation date "20022017" predictable.
        GeracaoArquivos g(dm(), interacao, progresso);
        g.agora = [] { return QDateTime(QDate(2017, 2, 20), QTime(10, 0)); };
        // iniciar is replaced so that no real transmission program runs: each start is recorded in
        // iniciados and reported as successful.
        g.iniciar = [&](const QString &a, QString *) {
            iniciados << a;
            return true;
        };
        return g.gerar(e, destino());
    }
    // The destination folder is created on each call, so a test can list or compare it before
    // anything is generated.
    QString destino() { QDir().mkpath(home() + QStringLiteral("/destino")); return home() + QStringLiteral("/destino"); }
    QStringList iniciados;
    ProgressoRegistrado progresso;
};

TEST_F(Geracao, GatePreventsEveryFile)
{
    // The gate runs the system's declaration rules, whatever rules the import used: the
    // second of two checked declarations has lost its place of signature (finding 312).
    importarConsistentes();
    // Clearing the place of signature is what makes the SP declaration fail the gate's rules.
    Declaracao d = *dm().kemstSelect(sp());
    d.local.clear();
    dm().kemstUpdate(d);
    dm().errosInsert(sp(), 206, {}); // an older finding stays beside the new ones
    dm().commit();
    const auto r = gerar(listarGuias(dm(), {}));
    // A refused gate asks for the screen to reload and produces no file at all, not even for RS,
    // which passes its checks.
    EXPECT_TRUE(r.recarregar);
    EXPECT_EQ(r.geradas, 0);
    EXPECT_EQ(interacao.textos(), QStringList{QStringLiteral("Foram encontradas guias inconsistentes.\rA tela de geração será "
                                                             "recarregada .")});
    dm().rollback(); // what follows reads what the generation committed
    // The new finding is stored next to the older one, and SP is marked inconsistent; RS gets
    // neither a mark, a finding nor a generation date.
    EXPECT_EQ(dm().kemstSelect(sp())->inconsistente, QStringLiteral("S"));
    QVector<int> codigos;
    for (const ErroGravado &e : dm().errosSelect(sp()))
        codigos << e.codigo;
    EXPECT_TRUE(codigos.contains(206) && codigos.contains(312)) << codigos.size();
    EXPECT_EQ(dm().kemstSelect(rs())->inconsistente, QStringLiteral("N")) << "the first declaration is not marked";
    EXPECT_EQ(dm().errosConta(rs()), 0);
    EXPECT_TRUE(dm().kemstSelect(rs())->dataGerada.isEmpty());
    EXPECT_TRUE(QDir(destino()).entryList(QDir::Files).isEmpty());
    // Nothing was generated, and the work folder is gone as well, so the refused run leaves no
    // trace on disk.
    EXPECT_FALSE(QDir(home() + QStringLiteral("/Arquivos/Temp")).exists());
}

// The plain texts of the declarations in the work folder are for this user's eyes only,
// while the run lasts.
TEST_F(Geracao, WorkFilesArePrivate)
{
    importarConsistentes();
    // The spy is called at each progress step during the run. It inspects the work folder and its
    // files while they exist: the folder may carry owner and user bits only, and its files only
    // read and write bits. Any other bit adds the name to abertos.
    class Espiao : public Progresso {
    public:
        explicit Espiao(QString pasta) : pasta_(std::move(pasta)) {}
        void linha(const QString &) override {}
        void passo(qint64, qint64) override
        {
            const QFileInfo p(pasta_);
            if (!p.isDir())
                return;
            // Each sighting is counted, so the test can tell that the folder and its files were
            // really inspected and not simply absent.
            ++vistos;
            if ((p.permissions()
                 & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
                     | QFile::ExeUser))
                != 0)
                abertos << pasta_;
            for (const QFileInfo &f : QDir(pasta_).entryInfoList(QDir::Files | QDir::Hidden)) {
                ++vistos;
                if ((f.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser)) != 0)
                    abertos << f.fileName();
            }
        }
        int vistos = 0;
        QStringList abertos;

    private:
        QString pasta_;
    } espiao(home() + QStringLiteral("/Arquivos/Temp"));
    // Answering "No" to the transmit question keeps the real start from running, since iniciar is
    // not replaced here.
    interacao.responder(false);
    GeracaoArquivos g(dm(), interacao, espiao);
    g.agora = [] { return QDateTime(QDate(2017, 2, 20), QTime(10, 0)); };
    ASSERT_TRUE(g.gerar(listarGuias(dm(), {}), destino()).concluida) << interacao.textos().join(u'\n').toStdString();
    // At least four sightings: the folder and its texts, seen during the run.
    EXPECT_GE(espiao.vistos, 4) << "the work folder and its texts were seen during the run";
    EXPECT_EQ(espiao.abertos, QStringList());
}

TEST_F(Geracao, SealedFileDateAndQuestion)
{
    importarConsistentes();
    // Answering "Sim" makes the run call iniciar once after the question.
    interacao.responder(true);
    const auto r = gerar(listarGuias(dm(), {}));
    ASSERT_TRUE(r.concluida) << interacao.textos().join(u'\n').toStdString();
    ASSERT_EQ(r.arquivos.size(), 2);
    EXPECT_EQ(dm().kemstSelect(rs())->dataGerada, QStringLiteral("20022017"));
    EXPECT_FALSE(QDir(home() + QStringLiteral("/Arquivos/Temp")).exists()) << "the work folder never outlives a run";
    EXPECT_EQ(interacao.registros.back().texto,
              QStringLiteral("Os Arquivos gerados estão no caminho ") + destino()
                  + QStringLiteral(".\r\rEstes arquivos deverão ser transmitidos pelo QXD, que gravará o recibo nos mesmos.\r\r"
                                   "Deseja transmitir para a TESORIA de destino desta KEM-ST agora?"));
    // The recorded start received an empty text, not the path of either file.
    EXPECT_EQ(iniciados, QStringList{QString()});
    EXPECT_TRUE(QFileInfo(r.arquivos[0]).fileName().startsWith(QStringLiteral("KST03_012017_2243658792_20-02-2017_10-00-00-")));

    // the container holds the exact text and verifies with the key
    QLibrary lib(arquivoBibliotecaMidia());
    ASSERT_TRUE(lib.load());
    using Verificar = int (*)(const char *, const char *, char *);
    auto verificar = reinterpret_cast<Verificar>(lib.resolve("VerificarMidiaQxd"));
    ASSERT_TRUE(verificar);
    char erro[256] = {};
    EXPECT_EQ(verificar(QFile::encodeName(r.arquivos[0]).constData(), "QXD-KEMST03-CHAVE1", erro), 0) << erro;
    EXPECT_EQ(verificar(QFile::encodeName(r.arquivos[0]).constData(), "QXD-KEMST03-CHAVE2", erro), 1);
}

// Here iniciar is left as it is, so the real start runs on a machine without the transmission
// program.
TEST_F(Geracao, SimSemOProgramaDeTransmissaoDizPorQue)
{
    // no transmission program on this machine: "Sim" does not end in silence
    importarConsistentes();
    interacao.responder(true);
    GeracaoArquivos g(dm(), interacao, progresso);
    g.agora = [] { return QDateTime(QDate(2017, 2, 20), QTime(10, 0)); };
    const auto r = g.gerar(listarGuias(dm(), {}), destino());
    ASSERT_TRUE(r.concluida) << interacao.textos().join(u'\n').toStdString();
    ASSERT_GE(interacao.registros.size(), 2u);
    // The question comes second to last and is followed by a warning saying why nothing started.
    EXPECT_TRUE(interacao.registros[interacao.registros.size() - 2].foiPergunta);
    EXPECT_EQ(interacao.registros.back().icone, Icone::Aviso);
    EXPECT_TRUE(interacao.registros.back().texto.startsWith(
        QStringLiteral("O programa de transmissão QXD não está instalado neste computador")))
        << interacao.registros.back().texto.toStdString();
}

TEST_F(Geracao, FilesOfTheSameMomentGetDistinctNames)
{
    // The clock stands still: the same declaration generated twice, and twice within one
    // run, never replaces a file; the later names move the stamp on by a millisecond.
    importarConsistentes();
    // The same RS entry is generated once, then twice in one run, all under the same fixed clock.
    const QVector<EntradaGuia> uma = {listarGuias(dm(), {})[0]};
    ASSERT_TRUE(gerar(uma).concluida) << interacao.textos().join(u'\n').toStdString();
    const auto r = gerar({uma[0], uma[0]});
    ASSERT_TRUE(r.concluida) << interacao.textos().join(u'\n').toStdString();
    const QString raiz = QStringLiteral("KST03_012017_2243658792_20-02-2017_10-00-00-");
    const QStringList esperados = {raiz + QStringLiteral("0000.QXD"), raiz + QStringLiteral("0001.QXD"),
                                   raiz + QStringLiteral("0002.QXD")};
    // The three files sit side by side with the last part of the stamp at 0000, 0001 and 0002. The
    // second run returns only its own two.
    EXPECT_EQ(QDir(destino()).entryList(QDir::Files, QDir::Name), esperados);
    EXPECT_EQ(r.arquivos, (QStringList{destino() + u'/' + esperados[1], destino() + u'/' + esperados[2]}));
    // each file is whole: its own text and receipt, sealed with the key
    QLibrary lib(arquivoBibliotecaMidia());
    ASSERT_TRUE(lib.load());
    using Verificar = int (*)(const char *, const char *, char *);
    auto verificar = reinterpret_cast<Verificar>(lib.resolve("VerificarMidiaQxd"));
    ASSERT_TRUE(verificar);
    // Each of the three files must verify on its own with the key, so none of them was overwritten
    // or left half-written.
    for (const QString &a : esperados) {
        char erro[256] = {};
        EXPECT_EQ(verificar(QFile::encodeName(destino() + u'/' + a).constData(), "QXD-KEMST03-CHAVE1", erro), 0) << erro;
    }
}

TEST_F(Geracao, CurrentMonthIsRefusedAndNothingMeansInterrupted)
{
    importarConsistentes();
    QVector<EntradaGuia> e = listarGuias(dm(), {});
    GeracaoArquivos g(dm(), interacao, progresso);
    // A clock set in 12/2015 makes the SP period the current month, so its file is refused.
    // Nothing is generated, and the run counts as interrupted rather than concluded.
    g.agora = [] { return QDateTime(QDate(2015, 12, 1), QTime(10, 0)); };
    const auto r = g.gerar(e, destino());
    EXPECT_EQ(r.geradas, 0);
    // Two messages are expected; the second names the refused period.
    ASSERT_EQ(interacao.registros.size(), 2u);
    EXPECT_EQ(interacao.registros[1].texto,
              QStringLiteral("A transmissão é permitida apenas para guias de períodos anteriores ao mês atual.\rO arquivo "
                             "refererente a KEM-ST do período 12/2015 não será gerado."));
    EXPECT_EQ(progresso.linhas.last(), QStringLiteral("Geração Interrompida."));
}

// A stop asked during the run (Ctrl+C, kill) ends it between two declarations: the file
// being made is finished and marked, the rest are not started, and the run is not said
// to be concluded.
TEST_F(Geracao, AStopEndsTheRunBetweenTwoDeclarations)
{
    importarConsistentes();
    const QVector<EntradaGuia> duas = listarGuias(dm(), {});
    ASSERT_EQ(duas.size(), 2);
    GeracaoArquivos g(dm(), interacao, progresso);
    // The second read of the clock is the file name of the first declaration. A stop is asked at
    // that moment, so the run must finish that file and then halt before the second.
    int chamadas = 0;
    // read once for the run's date, then once for each declaration's file name
    g.agora = [&] {
        if (++chamadas == 2)
            parada::pedir(SIGTERM);
        return QDateTime(QDate(2017, 2, 20), QTime(10, 0));
    };
    g.iniciar = [&](const QString &a, QString *) {
        iniciados << a;
        return true;
    };
    // The stop request is cleared before and after the run, so no request left over affects this
    // run or any later test.
    parada::limpar();
    const auto r = g.gerar(duas, destino());
    parada::limpar();
    EXPECT_TRUE(r.interrompida);
    EXPECT_FALSE(r.concluida);
    // One file generated and marked, one declaration not started, and no transmit question, since
    // the run did not conclude.
    EXPECT_EQ(r.geradas, 1);
    EXPECT_EQ(r.naoIniciadas, 1);
    ASSERT_EQ(r.arquivos.size(), 1);
    EXPECT_EQ(QDir(destino()).entryList(QDir::Files), QStringList{QFileInfo(r.arquivos[0]).fileName()});
    // The test's open transaction is rolled back first, so the reads below see what the generation
    // committed.
    dm().rollback();
    EXPECT_EQ(dm().kemstSelect(duas[0].chave)->dataGerada, QStringLiteral("20022017")) << "the file made is marked";
    EXPECT_TRUE(dm().kemstSelect(duas[1].chave)->dataGerada.isEmpty());
    EXPECT_TRUE(iniciados.isEmpty()) << "no question about transmitting";
    EXPECT_EQ(progresso.linhas.last(), QStringLiteral("Geração Interrompida."));
    EXPECT_FALSE(QDir(home() + QStringLiteral("/Arquivos/Temp")).exists());
}

TEST(NomeArquivo, SoCaracteresSegurosFormamUmaParte)
{
    // Each case pairs an input with the expected part of a file name. Slashes, backslashes,
    // colons, control characters and non-ASCII letters each become '_'. A leading dot becomes '_'.
    // Digits, inner dots and hyphens are kept. An empty input gives a single '_'.
    const struct {
        const char16_t *texto, *parte;
    } casos[] = {
        {u"2243658792", u"2243658792"},
        {u"a/b", u"a_b"},
        {u"../x", u"_._x"},
        {u"..", u"_."},
        {u"", u"_"},
        {u"a\\b:c", u"a_b_c"},
        {u"São João", u"S_o_Jo_o"},
        {u"x\x01y", u"x_y"},
        {u".oculto", u"_oculto"},
        {u"12.345-6", u"12.345-6"},
    };
    for (const auto &c : casos) {
        const QString parte = parteNomeArquivo(QString::fromUtf16(c.texto));
        EXPECT_EQ(parte, QString::fromUtf16(c.parte)) << QString::fromUtf16(c.texto).toStdString();
        // Whatever the input, the part must hold no path separator and must not start with a dot.
        EXPECT_FALSE(parte.contains(u'/') || parte.contains(u'\\') || parte.startsWith(u'.'));
    }
}

// A registration taken from another program's tables ("../x") names no folder.
TEST_F(Geracao, ARegistrationNeverNamesAFolder)
{
    importarConsistentes();
    // The RS contributor, declaration and due dates are copied under the registration "../x", so a
    // generated name would walk out of the destination folder if that text were used as is.
    Contribuinte c = *dm().contSelect(43, rs().gcgcte);
    c.cgcte = QStringLiteral("../x");
    dm().contInsert(c);
    Declaracao d = *dm().kemstSelect(rs());
    d.chave.gcgcte = c.cgcte;
    dm().kemstInsert(d);
    for (Vencimento v : dm().vencSelect(rs())) {
        v.chave = d.chave;
        dm().vencInsert(v);
    }
    dm().commit();
    GeracaoArquivos g(dm(), interacao, progresso);
    g.agora = [] { return QDateTime(QDate(2017, 2, 20), QTime(10, 0)); };
    g.iniciar = [](const QString &, QString *) { return true; };
    // The gate is replaced by one that always passes, so the copied declaration is generated
    // whatever its findings.
    g.liberada = [](TDMKEMST &, const ChaveDeclaracao &, Interacao *) { return true; };
    FiltroGuias so;
    const QVector<EntradaGuia> todas = listarGuias(dm(), so);
    QVector<EntradaGuia> alvo;
    for (const EntradaGuia &e : todas)
        if (e.chave.gcgcte == c.cgcte)
            alvo << e;
    ASSERT_EQ(alvo.size(), 1);
    const auto r = g.gerar(alvo, destino());
    ASSERT_EQ(r.arquivos.size(), 1) << interacao.textos().join(u'\n').toStdString();
    // The file stays directly in the destination folder, and its name carries the registration as
    // "_._x".
    EXPECT_EQ(QFileInfo(r.arquivos[0]).absolutePath(), QFileInfo(destino()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(r.arquivos[0]).fileName().startsWith(QStringLiteral("KST03_012017__._x_")));
}

TEST_F(Geracao, MissingLibraryAndLibraryFailureMarkTheRun)
{
    importarConsistentes();
    const QVector<EntradaGuia> uma = {listarGuias(dm(), {})[0]};
    // a library with a wrong access text answers 1 with its reason
    ASSERT_TRUE(GravarConfig(QStringLiteral("Transmissao"), QStringLiteral("TextoAcesso"), QStringLiteral("curto"), &interacao)
                || CriarConfig(QStringLiteral("Transmissao"), QStringLiteral("TextoAcesso"), QStringLiteral("curto"), &interacao));
    auto r = gerar(uma);
    EXPECT_TRUE(r.falhou);
    EXPECT_TRUE(interacao.textos().contains(QStringLiteral("O texto de acesso deve ter 10 caracteres imprimíveis.")))
        << interacao.textos().join(u'\n').toStdString();
    // A run with no file leaves no generation date, so the declaration is still listed as not
    // generated.
    EXPECT_TRUE(dm().kemstSelect(rs())->dataGerada.isEmpty()) << "no file, no generation date";
    FiltroGuias naoGeradas;
    naoGeradas.geradasSim = false;
    EXPECT_EQ(listarGuias(dm(), naoGeradas).size(), 2) << "still listed under \"Geradas: Não\"";

    interacao.registros.clear();
    // The plugin folder is pointed at the test home, where no media library exists, so loading
    // fails. Afterwards the process is prepared again and the plugin folder goes back to the
    // binaries folder, so later tests find the library.
    qputenv("KEMST_PLUGINS", QFile::encodeName(home()));
    r = gerar(uma);
    teste::prepararProcesso();
    qputenv("KEMST_PLUGINS", QFile::encodeName(teste::pastaBin()));
    EXPECT_TRUE(r.falhou);
    EXPECT_TRUE(interacao.textos().contains(
        QStringLiteral("Problemas ao tentar carregar GeraMidiaQxd.dll - Não foi possível gerar o arquivo!")));
    EXPECT_EQ(progresso.linhas.last(), QStringLiteral("Geração Interrompida."));
}

// The database refuses to mark the second declaration as generated (a lost
// connection, a lock): its transmission file is removed with it, while the first one,
// marked, keeps its file.
TEST_F(Geracao, AFileWhoseDeclarationCannotBeMarkedIsRemoved)
{
    importarConsistentes();
    // The exception is created and committed first, because the trigger refers to it by name.
    dm().conexao().executar(QStringLiteral("CREATE EXCEPTION E_MARCA_RECUSADA 'marca recusada'"));
    dm().commit();
    // The trigger refuses only a change to the SP generation date. Every other update of KEMST
    // goes through, RS marking included.
    dm().conexao().executar(QStringLiteral("CREATE TRIGGER T_MARCA_RECUSADA FOR KEMST BEFORE UPDATE AS BEGIN "
                                           "IF (NEW.GUF = 35 AND NEW.DATAGERADA IS DISTINCT FROM OLD.DATAGERADA) THEN "
                                           "EXCEPTION E_MARCA_RECUSADA; END"));
    dm().commit();
    QVector<EntradaGuia> duas;
    // The entries are collected RS first and SP second, so the refused mark comes after a
    // successful one.
    for (const ChaveDeclaracao &k : {rs(), sp()})
        for (const EntradaGuia &e : listarGuias(dm(), {}))
            if (e.chave.guf == k.guf)
                duas << e;
    ASSERT_EQ(duas.size(), 2);
    const auto r = gerar(duas);
    EXPECT_FALSE(r.concluida);
    EXPECT_EQ(r.geradas, 1);
    ASSERT_EQ(r.arquivos.size(), 1);
    EXPECT_EQ(QDir(destino()).entryList(QDir::Files), QStringList{QFileInfo(r.arquivos[0]).fileName()})
        << "only the marked declaration's file";
    // The file kept belongs to RS. The SP file was made, then removed when its mark failed, and
    // the database error text reaches the user.
    EXPECT_TRUE(QFileInfo(r.arquivos[0]).fileName().contains(rs().gcgcte));
    EXPECT_TRUE(interacao.textos().join(u'\n').contains(QStringLiteral("marca recusada")))
        << interacao.textos().join(u'\n').toStdString();
    EXPECT_EQ(progresso.linhas.last(), QStringLiteral("Geração Interrompida."));
    dm().rollback();
    EXPECT_EQ(dm().kemstSelect(rs())->dataGerada, QStringLiteral("20022017"));
    EXPECT_TRUE(dm().kemstSelect(sp())->dataGerada.isEmpty());
    EXPECT_TRUE(iniciados.isEmpty());
    EXPECT_FALSE(QDir(home() + QStringLiteral("/Arquivos/Temp")).exists());
}

TEST_F(Geracao, TransmissionProgramFromBrumdalIni)
{
    // absent: "Sim" says why nothing starts
    QString motivo;
    // With no settings file the start fails, and the reason tells the user the program is not
    // installed.
    EXPECT_FALSE(iniciarTransmissor(QString(), &motivo)) << "no settings file";
    EXPECT_TRUE(motivo.startsWith(QStringLiteral("O programa de transmissão QXD não está instalado neste computador")))
        << motivo.toStdString();
    const QString pasta = home() + QStringLiteral("/Brumdal");
    QDir().mkpath(pasta);
    QFile ini(pastaWindows() + QStringLiteral("/brumdal.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The settings file names an installation folder that does not yet hold the program, so the
    // reason now gives the exact path that was looked for.
    ini.write("[INSTALACAO]\r\nDIRETORIO=" + QFile::encodeName(pasta) + "\r\n");
    ini.close();
    EXPECT_FALSE(iniciarTransmissor(QString(), &motivo)) << "no QXD.EXE";
    EXPECT_EQ(motivo, QStringLiteral("O programa de transmissão QXD não foi encontrado em ") + pasta
                          + QStringLiteral("/QXD.EXE.\r\rO arquivo gerado não foi transmitido: transmita-o pelo QXD quando o "
                                           "programa estiver instalado."));
    const QString saida = home() + QStringLiteral("/argumentos.txt");
    QFile exe(pasta + QStringLiteral("/QXD.EXE"));
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    // A shell script stands as QXD.EXE. It writes each argument it receives followed by '|', so
    // the test can read back exactly what it was started with.
    exe.write("#!/bin/sh\nprintf '%s|' \"$@\" > '" + QFile::encodeName(saida) + "'\n");
    exe.close();
    exe.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(iniciarTransmissor(QStringLiteral("/tmp/a b.QXD")));
    // The program runs apart from the test, so the test waits up to 100 times 20 ms for the output
    // file, then 50 ms more so the write can finish.
    for (int k = 0; k < 100 && !QFile::exists(saida); ++k)
        QThread::msleep(20);
    QThread::msleep(50);
    QFile s(saida);
    ASSERT_TRUE(s.open(QIODevice::ReadOnly));
    // A path with a space arrives as a single argument.
    EXPECT_EQ(s.readAll(), QByteArray("/tmp/a b.QXD|"));
}

TEST_F(Geracao, GateStoresEachFindingOnce)
{
    // The amount to pay differs from the due dates (findings 325 and 361); an earlier run
    // left 325 stored: after the refused run each finding is held once.
    importarConsistentes();
    Declaracao d = *dm().kemstSelect(rs());
    // One centavo more makes the amount to collect differ from the due dates. The 325 stored
    // beforehand sits beside the findings of the new run.
    d.recolher = d.recolher + Dinheiro::deCentavos(1);
    dm().kemstUpdate(d);
    dm().errosInsert(rs(), 325, {});
    dm().commit();
    const auto r = gerar(listarGuias(dm(), {}));
    EXPECT_TRUE(r.recarregar);
    dm().rollback();
    QMap<int, int> vezes;
    for (const ErroGravado &e : dm().errosSelect(rs()))
        ++vezes[e.codigo];
    // After the refused run, 325 and 361 are each held once, and no other code appears twice.
    EXPECT_EQ(vezes.value(325), 1);
    EXPECT_EQ(vezes.value(361), 1);
    for (auto it = vezes.begin(); it != vezes.end(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key();
}

TEST_F(Transmissao, RegistrationsInMessagesFollowTheirState)
{
    struct Caso {
        const char *uf, *ie, *esperado;
    };
    // QX registrations are written in their slashed form, and one already in that form is kept. RS
    // loses its surrounding spaces. The SP and MG texts come back unchanged.
    const Caso casos[] = {
        {"QX", "960012345", "096/0012345"}, {"QX", "096/0012345", "096/0012345"}, {"SP", "110123453002", "110123453002"},
        {"RS", " 2243658792 ", "2243658792"}, {"MG", "0623079040081", "0623079040081"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(FormatarInscricaoDaUF(QString::fromUtf8(c.uf), QString::fromUtf8(c.ie)), QString::fromUtf8(c.esperado))
            << c.uf << ' ' << c.ie;
}

TEST_F(Geracao, LeftOutDeclarationsAreNamedAndCounted)
{
    // The SP declaration holds an amount without room in its field: export and generation
    // leave it out, name it the way SP writes its registrations, say how many are missing,
    // and kemst ends with status 2.
    importarConsistentes();
    Declaracao d = *dm().kemstSelect(sp());
    // Ten trillion reais is the same amount that RecordRules shows to be refused by its field.
    d.produtos = Dinheiro::deReais(10000000000000LL);
    dm().kemstUpdate(d);
    dm().commit();
    const QString umaExportacao = QStringLiteral("1 KEM-ST selecionada não foi exportada: há valores que não cabem no arquivo.");

    ProgressoRegistrado p;
    ExportacaoGuias e(dm(), interacao, p);
    const auto x = e.exportar(listarGuias(dm(), {}), destino());
    ASSERT_TRUE(x.gravado);
    EXPECT_EQ(x.deixadas, 1);
    // Exactly two messages: the one naming the declaration left out, with the registration as SP
    // writes it, and the closing message, which adds how many were not exported.
    ASSERT_EQ(interacao.registros.size(), 2u) << interacao.textos().join(u'\n').toStdString();
    EXPECT_TRUE(interacao.registros[0].texto.startsWith(
        QStringLiteral("A KEM-ST da IE 110042490114 do período 12/2015 não foi exportada.\r\r")))
        << interacao.registros[0].texto.toStdString();
    EXPECT_EQ(interacao.registros[1].texto,
              QStringLiteral("O Arquivo foi gerado no caminho:\r") + x.arquivo + QStringLiteral("\r\r") + umaExportacao);
    EXPECT_EQ(p.linhas.last(), umaExportacao);

    interacao.registros.clear();
    GeracaoArquivos g(dm(), interacao, progresso);
    g.agora = [] { return QDateTime(QDate(2017, 2, 20), QTime(10, 0)); };
    g.iniciar = [](const QString &, QString *) { return true; };
    // The gate is replaced so that the amount reaches the record builder. The declaration is left
    // out there rather than stopped by the rules.
    g.liberada = [](TDMKEMST &, const ChaveDeclaracao &, Interacao *) { return true; };
    const auto r = g.gerar(listarGuias(dm(), {}), destino());
    EXPECT_EQ(r.geradas, 1);
    EXPECT_EQ(r.deixadas, 1);
    const QStringList textos = interacao.textos();
    ASSERT_GE(textos.size(), 3) << textos.join(u'\n').toStdString();
    EXPECT_TRUE(textos[0].startsWith(QStringLiteral("O arquivo da KEM-ST da IE 110042490114 do período 12/2015 não será gerado.")))
        << textos[0].toStdString();
    EXPECT_EQ(textos[1], QStringLiteral("1 KEM-ST selecionada não foi gerada: há valores que não cabem no arquivo."));
    // The declaration left out gets no generation date, so it still counts as not generated.
    EXPECT_TRUE(dm().kemstSelect(sp())->dataGerada.isEmpty());

    // kemst: the file is written, the count is said, the status is not 0
    const auto s = kemst({QStringLiteral("exportar"), QStringLiteral("--destino"), destino()});
    EXPECT_EQ(s.codigo, 2) << s.out.toStdString() << s.err.toStdString();
    EXPECT_TRUE((s.out + s.err).contains(umaExportacao)) << s.out.toStdString() << s.err.toStdString();
}

} // namespace
