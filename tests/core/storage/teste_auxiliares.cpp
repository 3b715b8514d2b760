/*
 * Tests the storage helpers. The pure ones are checked as plain tests: zero and space padding,
 * CNPJ, CPF and CGCTE formats, eight-digit date text, timestamps, the number check, the shared
 * state table and the year list. Helpers that query the database use a fixture with a fresh
 * database, and the finding writer must commit on its own. The client-library tests build an
 * installation folder in temporary directories. They then check that a copy is made beside the
 * programs only when the versions differ, and that the system library is the fallback.
 */
#include "apoio/ambiente_teste.h"
#include "storage/auxiliares.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace kemst;

TEST(Auxiliares, PreenchimentoEFormatos)
{
    // Each case is computed when the array is built and compared in the loop below. Results are
    // shown by the cases themselves: text that is not a number pads to all zeros ("abc" to "000"),
    // and text longer than the width comes back unchanged. "D" pads on the right. CNPJ and CPF are
    // zero-filled before masking ("191" becomes 00.000.000/0001-91). CGCTE is trimmed and
    // zero-filled to ten digits. The date 1899-12-30 gives empty text, like an invalid date, and
    // an invalid timestamp gives "_0".
    const struct {
        QString obtido, esperado;
    } casos[] = {
        {PreencherZeros(QStringLiteral("007"), QStringLiteral("E"), 4), QStringLiteral("0007")},
        {PreencherZeros(QStringLiteral("abc"), QStringLiteral("E"), 3), QStringLiteral("000")},
        {PreencherZeros(QStringLiteral("12345"), QStringLiteral("E"), 3), QStringLiteral("12345")},
        {PreencherZeros(QStringLiteral("7"), QStringLiteral("D"), 3), QStringLiteral("700")},
        {PreencherZeros(QString(), QStringLiteral("E"), 2), QStringLiteral("00")},
        {PreencherEspacos(QStringLiteral("ab"), QStringLiteral("E"), 4), QStringLiteral("  ab")},
        {PreencherEspacos(QStringLiteral("ab"), QStringLiteral("D"), 4), QStringLiteral("ab  ")},
        {PreencherEspacos(QStringLiteral("abcdef"), QStringLiteral("D"), 4), QStringLiteral("abcdef")},
        {FormatarCNPJ(QStringLiteral("191")), QStringLiteral("00.000.000/0001-91")},
        {FormatarCNPJ(QStringLiteral("11222333000181")), QStringLiteral("11.222.333/0001-81")},
        {LimparCNPJ(QStringLiteral("00.000.000/0001-91")), QStringLiteral("00000000000191")},
        {FormatarCPF(QStringLiteral("111.444.777-35")), QStringLiteral("111.444.777-35")},
        {FormatarCPF(QStringLiteral("1234567")), QStringLiteral("000.012.345-67")},
        {FormatarCGCTE(QStringLiteral("096/0012345"), true), QStringLiteral("096/0012345")},
        {FormatarCGCTE(QStringLiteral("096/0012345"), false), QStringLiteral("0960012345")},
        {FormatarCGCTE(QStringLiteral(" 960012345 "), true), QStringLiteral("096/0012345")},
        {AjustarData8(QStringLiteral(" 9032017")), QStringLiteral("09032017")},
        {DataParaTexto(QDate(2017, 3, 9)), QStringLiteral("09032017")},
        {DataParaTexto(QDate(1899, 12, 30)), QString()},
        {DataParaTexto(QDate()), QString()},
        {DataParaTexto(QDate(5, 1, 2)), QStringLiteral("02012005")}, // year 5 is written "20" + "05"
        {DataParaTexto(QDate(17, 1, 10)), QStringLiteral("10010017")}, // four digits, as any year
        {DataParaTexto(QDate(999, 12, 31)), QStringLiteral("31120999")},
        {CarimboDataHora(QDateTime(QDate(2019, 3, 5), QTime(14, 7, 9, 42))), QStringLiteral("_05-03-2019_14-07-09-0042")},
        {CarimboDataHora(QDateTime()), QStringLiteral("_0")},
    };
    for (const auto &c : casos)
        EXPECT_EQ(c.obtido, c.esperado);
    // The comma counts as a decimal separator; empty text is not a number.
    EXPECT_TRUE(EhNumero(QStringLiteral("12")));
    EXPECT_TRUE(EhNumero(QStringLiteral("12,5")));
    EXPECT_FALSE(EhNumero(QStringLiteral("12a")));
    EXPECT_FALSE(EhNumero(QString()));
}

TEST(Auxiliares, TabelaDeEstados)
{
    // carregarEstados replaces a table shared by all callers in the process; the empty load at the
    // end keeps these fake entries out of later tests.
    carregarEstados({{QStringLiteral("AC"), QStringLiteral("12"), {}}, {QStringLiteral("QX"), QStringLiteral("20"), {}},
                     {QStringLiteral("RS"), QStringLiteral("43"), {}}});
    EXPECT_EQ(SiglaDaUF(43), QStringLiteral("RS"));
    EXPECT_EQ(SiglaDaUF(99), QStringLiteral("AC")); // unknown code: the first entry
    EXPECT_EQ(CodigoDaUF(QStringLiteral("QX")), 20);
    // The abbreviation lookup is case-sensitive and returns -1 when nothing matches.
    EXPECT_EQ(CodigoDaUF(QStringLiteral("qx")), -1);
    EXPECT_TRUE(UFValida(20));
    // Only codes in the loaded table are valid.
    EXPECT_FALSE(UFValida(21));
    carregarEstados({});
}

TEST(Auxiliares, ListaDeAnos)
{
    QStringList l;
    ListarAnos(l, nullptr, 2017);
    EXPECT_EQ(l, (QStringList{QStringLiteral("Todos"), QStringLiteral("2017"), QStringLiteral("2016"), QStringLiteral("2015")}));
}

class AuxiliaresBanco : public teste::AmbienteTeste {
protected:
    void SetUp() override
    {
        AmbienteTeste::SetUp();
        usarBanco();
    }
};

TEST_F(AuxiliaresBanco, ListasExistenciasEErros)
{
    TDMKEMST &d = dm();
    Declarante dc;
    dc.cpf = 11144477735;
    dc.dddFone = 51;
    d.declInsert(dc);
    // Two contributors in different states with IEs in reverse order, so the lists below show
    // sorting and one entry per state.
    for (const auto &[uf, ie] : {std::pair{43, QStringLiteral("200")}, std::pair{20, QStringLiteral("100")}}) {
        Contribuinte c;
        c.uffav = uf;
        c.cgcte = ie;
        c.cnpj = 191;
        c.uf = uf;
        d.contInsert(c);
    }
    Declaracao k;
    k.chave = {43, QStringLiteral("200"), 6, 2016};
    k.data = QStringLiteral("01072016");
    k.cpfDeclarante = 11144477735;
    k.cnpjContribuinte = 191;
    d.kemstInsert(k);
    // One annex-1 line with document 999, for the line-existence checks below.
    d.anxInsert(1, {k.chave, QStringLiteral("55"), QStringLiteral("1"), QStringLiteral("999"), QStringLiteral("01062016"), Dinheiro::deReais(1)});
    d.commit();

    QStringList l;
    ASSERT_TRUE(ListarIE(d, l));
    EXPECT_EQ(l, (QStringList{QStringLiteral("Todos"), QStringLiteral("100"), QStringLiteral("200")}));
    ASSERT_TRUE(ListarUF(d, l));
    // Abbreviations come from the fixture's state table: code 20 is QX and 43 is RS.
    EXPECT_EQ(l, (QStringList{QStringLiteral("Todos"), QStringLiteral("QX"), QStringLiteral("RS")}));
    ListaCGCTE lc;
    ASSERT_TRUE(ListarCGCTE(d, lc));
    EXPECT_EQ(lc.cnpjs.value(1), QStringLiteral("00.000.000/0001-91"));

    EXPECT_TRUE(ExisteDeclarante(d, 11144477735));
    EXPECT_TRUE(ExisteContribuinte(d, QStringLiteral("RS"), QStringLiteral("200")));
    // State abbreviations are matched case-sensitively here too.
    EXPECT_FALSE(ExisteContribuinte(d, QStringLiteral("rs"), QStringLiteral("200")));
    EXPECT_TRUE(ExisteDeclaracao(d, QStringLiteral("RS"), 2016, QStringLiteral("200"), 6));
    EXPECT_FALSE(ExisteDeclaracao(d, QStringLiteral("RS"), 2016, QStringLiteral("200"), 7));
    EXPECT_TRUE(TemAnexo1(d, 43, 2016, QStringLiteral("200"), 6));
    EXPECT_FALSE(TemAnexo2(d, 43, 2016, QStringLiteral("200"), 6));
    EXPECT_TRUE(ExisteLinhaAnexo1(d, QStringLiteral("RS"), 2016, QStringLiteral("200"), 6, QStringLiteral("55"), QStringLiteral("999")));
    EXPECT_FALSE(ExisteLinhaAnexo1(d, QStringLiteral("RS"), 2016, QStringLiteral("200"), 6, QStringLiteral("55"), QStringLiteral("998")));

    // findings: inserted in order, one commit; a rollback afterwards keeps them
    ASSERT_TRUE(GravarErros(d, 43, QStringLiteral("200"), 2016, 6,
                            {{404, QStringLiteral("999")}, {301, QString()}, {404, QString(101, u'x')}}));
    // The findings survive this rollback, which shows that GravarErros committed them itself.
    d.rollback();
    const auto erros = d.erroJoin(k.chave);
    ASSERT_EQ(erros.size(), 3);
    // erroJoin returns code 301 before both 404s, so the order is not insertion order.
    EXPECT_EQ(erros[0].codigo, 301);
    EXPECT_EQ(erros[1].msgAdicional, QStringLiteral("999"));
    // The 101-character addendum comes back cut to 100, the width of MSGADICIONAL.
    EXPECT_EQ(erros[2].msgAdicional.size(), 100);
    // The description is joined from the message catalogue.
    EXPECT_FALSE(erros[0].descricao.isEmpty());
    ApagarErros(d, 43, QStringLiteral("200"), 2016, 6);
    d.commit();
    EXPECT_TRUE(d.errosSelect(k.chave).isEmpty());
    // None of these calls showed the user anything.
    EXPECT_TRUE(interacao.registros.empty());
}

TEST(BibliotecaCliente, CopiaQuandoAsVersoesDiferemENaoMexeQuandoIguais)
{
    // inst plays the Firebird installation with its lib folder; prog is the folder of the
    // programs.
    QTemporaryDir inst, prog;
    QDir().mkpath(inst.path() + QStringLiteral("/lib"));
    QFile f(inst.path() + QStringLiteral("/lib/libfbclient.so.3.0.42"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("biblioteca");
    f.close();
    // The .so.2 name is a relative symlink to the versioned file, as in an installation.
    QFile::link(QStringLiteral("libfbclient.so.3.0.42"), inst.path() + QStringLiteral("/lib/libfbclient.so.2"));

    // The third argument is the system library, returned only when no copy can be used; it is
    // never opened here.
    auto r = sincronizarBibliotecaCliente(inst.path(), prog.path(), QStringLiteral("/sistema/libfbclient.so.2"));
    EXPECT_TRUE(r.copiou);
    EXPECT_EQ(r.biblioteca, prog.path() + QStringLiteral("/libfbclient.so.2"));
    // The file holds only a word, so version 3.0.42 can only come from the versioned name the link
    // resolves to, which shows the link was copied along with its target.
    EXPECT_EQ(VersaoArquivo(prog.path() + QStringLiteral("/libfbclient.so.2")), (Versao{3, 0, 42, 0}));
    // The target's modification time lets the second call prove that nothing was rewritten.
    const QDateTime antes = QFileInfo(prog.path() + QStringLiteral("/libfbclient.so.3.0.42")).lastModified();

    r = sincronizarBibliotecaCliente(inst.path(), prog.path(), QStringLiteral("/sistema/libfbclient.so.2"));
    EXPECT_FALSE(r.copiou); // equal versions: untouched
    EXPECT_EQ(QFileInfo(prog.path() + QStringLiteral("/libfbclient.so.3.0.42")).lastModified(), antes);

    // no installation copy and none beside the programs: the system's library
    QTemporaryDir vazio, prog2;
    // Neither an installation copy nor one beside the programs exists.
    r = sincronizarBibliotecaCliente(vazio.path(), prog2.path(), QStringLiteral("/sistema/libfbclient.so.2"));
    EXPECT_FALSE(r.copiou);
    EXPECT_EQ(r.biblioteca, QStringLiteral("/sistema/libfbclient.so.2"));
}

// The version check of the programs' files asks our own programs for their version; each
// answers without a display.
TEST(BibliotecaCliente, ProgramasRespondemAVersao)
{
    // Without DISPLAY, a program that needed a display could not answer, so the check covers
    // answering headless.
    qunsetenv("DISPLAY");
    for (const char *programa : {"ProjetoKemSt", "pRenovo", "kemst"}) {
        SCOPED_TRACE(programa);
        const QString caminho = teste::pastaBin() + u'/' + QString::fromLatin1(programa);
        ASSERT_TRUE(QFileInfo(caminho).isExecutable());
        // Every program must report the same version as this build.
        EXPECT_EQ(VersaoArquivo(caminho), VersaoPrograma());
    }
}
