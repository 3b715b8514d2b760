// Tests write their expected texts as plain UTF-8 literals.
#undef QT_NO_CAST_FROM_ASCII
#undef QT_NO_CAST_TO_ASCII
// Layout and content checks of the own-system file: every message family, both early
// stops, line ends and code page.
#include "core/import/apoio_arquivo.h"

#include "storage/auxiliares.h"
#include "comum/identificadores.h"
#include "storage/interacao.h"
#include "storage/texto1252.h"
#include "import/lugar_mensagem.h"

#include <gtest/gtest.h>

using namespace kemst;
using namespace kemst::importacao;
using kemst::teste::linhasFixture;
using kemst::teste::trocar;

namespace {

// Prepares the process once and loads the states the checks know. QX (20) is the state with the
// one-A4-line rule.
class Verificacao : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        teste::prepararProcesso(); // DllInscE32 from the programs' folder
        carregarEstados({{QStringLiteral("RS"), QStringLiteral("43"), QStringLiteral("Rio Grande do Sul")},
                         {QStringLiteral("SP"), QStringLiteral("35"), QStringLiteral("São Paulo")},
                         {QStringLiteral("QX"), QStringLiteral("20"), QStringLiteral("QX")}});
    }
};

// Builds a message with the "Linha n: " prefix that the checks use.
QString L(int n, const QString &resto) { return QStringLiteral("Linha %1: ").arg(n) + resto; }

TEST_F(Verificacao, FixtureIsAcceptedByBothChecks)
{
    const QStringList l = linhasFixture();
    // The fixture has eight records: one "A0" of 1031 characters with six annex lines, then one
    // "A0" of 865 characters.
    ASSERT_EQ(l.size(), 8);
    const ResultadoLayout r = verificarLayout(l);
    EXPECT_TRUE(r.aprovado()) << r.mensagens.join(u'\n').toStdString();
    InteracaoRoteirizada i;
    const ResultadoConteudo c = verificarConteudo(l, &i);
    EXPECT_TRUE(c.mensagens.isEmpty()) << c.mensagens.join(u'\n').toStdString();
    EXPECT_TRUE(i.registros.empty());
}

TEST_F(Verificacao, LinesEndAtCrLfLfOrCrAndBytesAreWindows1252)
{
    // CR LF, LF and CR each end one line. A final line end adds no empty line, but two line ends
    // in a row do.
    EXPECT_EQ(dividirLinhas("A\r\nB\nC\rD"), (QStringList{"A", "B", "C", "D"}));
    EXPECT_EQ(dividirLinhas("A\r\n\r\nB\r\n"), (QStringList{"A", "", "B"}));
    // LF followed by CR is two line ends, with an empty line between them, not one CR LF.
    EXPECT_EQ(dividirLinhas("A\n\rB"), (QStringList{"A", "", "B"}));
    // Single bytes are decoded as Windows-1252, not as UTF-8.
    EXPECT_EQ(dividirLinhas(QByteArray("Observa\xe7\xe3o")), QStringList{QStringLiteral("Observação")});
    // the same file with LF or CR only gives the same lines
    const QByteArray crlf = teste::bytesFixture(QStringLiteral("import/sistema_proprio.txt"));
    // The same bytes with CR LF turned into LF only or CR only must give the fixture's lines.
    QByteArray lf = crlf, cr = crlf;
    lf.replace("\r\n", "\n");
    cr.replace("\r\n", "\r");
    EXPECT_EQ(dividirLinhas(lf), linhasFixture());
    EXPECT_EQ(dividirLinhas(cr), linhasFixture());
}

// A named edit of a fresh copy of the fixture, and the messages expected, in order.
struct CasoLayout {
    const char *nome;
    std::function<void(QStringList &)> editar;
    QStringList esperado;
};

TEST_F(Verificacao, LayoutMessages)
{
    const QString ident = QStringLiteral("Linha 1: Identificação inválida, o arquivo deve iniciar com A0KST03. Verifique o "
                                         "Layout do Arquivo da KEM-ST Versão 3.");
    const std::vector<CasoLayout> casos = {
        {"wrong identification", [](QStringList &l) { l[0] = trocar(l[0], 3, QStringLiteral("KST04")); }, {ident}},
        {"byte-order mark", [](QStringList &l) { l[0] = QStringLiteral("ï»¿") + l[0]; }, {ident}},
        {"empty file", [](QStringList &l) { l.clear(); }, {ident}},
        {"A0 of 866, A1 of 54, A2 of 56, A3 of 47, A4 of 47",
         [](QStringList &l) {
             l[7] += u' ';
             l[1].chop(1);
             l[3] += u'0';
             l[4] += u'0';
             l[5].chop(1);
         },
         {L(2, "A1 deveria conter 55 caracteres, mas contém 54"), L(4, "A2 deveria conter 55 caracteres, mas contém 56"),
          L(5, "A3 deveria conter 46 caracteres, mas contém 47"), L(6, "A4 deveria conter 48 caracteres, mas contém 47"),
          L(8, "A0 deveria conter 865 ou 1031 caracteres, mas contém 866")}},
        {"unknown and empty lines are skipped but counted",
         [](QStringList &l) {
             l.insert(1, QString());
             l.insert(2, QStringLiteral("ZZ qualquer"));
             l.insert(3, QStringLiteral("a1 minúsculo"));
             l[4].chop(1);
         },
         {L(5, "A1 deveria conter 55 caracteres, mas contém 54")}},
        {"Annex I sum one centavo off passes", [](QStringList &l) { l[1] = trocar(l[1], 41, QStringLiteral("000000000003001")); }, {}},
        {"Annex I sum two centavos off",
         [](QStringList &l) { l[1] = trocar(l[1], 41, QStringLiteral("000000000003002")); },
         {L(1, "Valor do campo ICMS de devoluções de Mercadorias no Registro A0 difere da soma dos Valores do ICMS-ST de "
               "devolução dos Registros A1. Valor no Registro A0: R$ 50,00. Valor do somatório dos Registros A1: R$ 50,02.")}},
        {"Annex II sum",
         [](QStringList &l) { l[3] = trocar(l[3], 41, QStringLiteral("000000123456789")); },
         {L(1, "Valor do campo ICMS de ressarcimentos no Registro A0 difere da soma dos Valores do ICMS-ST de ressarcimento "
               "dos Registros A2. Valor no Registro A0: R$ 10,00. Valor do somatório dos Registros A2: R$ 1.234.567,89.")}},
        {"EC 87/15 totals and the three counts",
         [](QStringList &l) {
             l[0] = trocar(l[0], 1002, QStringLiteral("000000000000702"));
             l[0] = trocar(l[0], 1017, QStringLiteral("000000000000148"));
             l[0] = trocar(l[0], 833, QStringLiteral("000003000002000000"));
         },
         {L(1, "Valor do campo Total do ICMS Devido à UF de Destino no Registro A0 difere da soma dos Valores do ICMS dos "
               "Registros A4. Valor no Registro A0: R$ 7,02. Valor do somatório dos Registros A4: R$ 7,00."),
          L(1, "Valor do campo Total ICMS FCP no Registro A0 difere da soma dos Valores ICMS FCP dos Registros A4. Valor no "
               "Registro A0: R$ 1,48. Valor do somatório dos Registros A4: R$ 1,50."),
          L(1, "Quantidade de Total de Linhas do Anexo I do Registro A0 difere do total de linhas de Anexo I, Registros A1."),
          L(1, "Quantidade de Total de Linhas do Anexo II do Registro A0 difere do total de linhas de Anexo II, Registros A2."),
          L(1, "Quantidade de Total de Linhas do Anexo III do Registro A0 difere do total de linhas de Anexo III, Registros "
               "A3.")}},
        {"QX with two A4 lines", [](QStringList &l) { l[0] = trocar(l[0], 168, QStringLiteral("QX")); },
         {L(1, "Para o estado do QX a Quantidade de Total de Linhas do Anexo EC 87/15 deve ser igual a 1.")}},
        {"QX with no A4 line passes",
         [](QStringList &l) {
             // 30 zeros clear both EC 87/15 totals. Removing index 6 before index 5 keeps the
             // second index valid.
             l[0] = trocar(l[0], 168, QStringLiteral("QX"));
             l[0] = trocar(l[0], 1002, QString(30, u'0'));
             l.removeAt(6);
             l.removeAt(5);
         },
         {}},
        {"sums that no 64-bit integer holds are reported, never wrapped to the A0 value",
         [](QStringList &l) {
             // 18 447 lines of 999 999 999 999 999 centavos: modulo 2^64 the sum is the A0 value
             l[0] = trocar(trocar(l[0], 275, QStringLiteral("255926290429937")), 833, QStringLiteral("018447"));
             // The two A1 lines are replaced by 18 447 copies of one line. With the count field
             // set to match, only the sum can differ.
             const QString a1 = trocar(l[1], 41, QStringLiteral("999999999999999"));
             l.removeAt(2);
             l.removeAt(1);
             for (int k = 0; k < 18447; ++k)
                 l.insert(1, a1);
         },
         {L(1, "Valor do campo ICMS de devoluções de Mercadorias no Registro A0 difere da soma dos Valores do ICMS-ST de "
               "devolução dos Registros A1. Valor no Registro A0: R$ 2.559.262.904.299,37. Valor do somatório dos Registros "
               "A1: R$ 184.469.999.999.999.815,53.")}},
        {"865 record: its totals count as zero",
         [](QStringList &l) { l.insert(8, QStringLiteral("A4") + QString(8, u' ') + QStringLiteral("000000000000002")
                                              + QString(8, u' ') + QString(15, u'0')); },
         {L(8, "Valor do campo Total do ICMS Devido à UF de Destino no Registro A0 difere da soma dos Valores do ICMS dos "
               "Registros A4. Valor no Registro A0: R$ 0,00. Valor do somatório dos Registros A4: R$ 0,02.")}},
    };
    // Every case must give messages and never stop with a conversion failure.
    for (const auto &c : casos) {
        QStringList l = linhasFixture();
        c.editar(l);
        const ResultadoLayout r = verificarLayout(l);
        EXPECT_FALSE(r.falhaConversao) << c.nome;
        EXPECT_EQ(r.mensagens, c.esperado) << c.nome << "\n" << r.mensagens.join(u'\n').toStdString();
    }
}

TEST_F(Verificacao, MessagesStopAtTheLimitAndCountTheRest)
{
    QStringList l = linhasFixture();
    for (int k = 0; k < LimiteMensagens + 250; ++k)
        l << QStringLiteral("A1");
    ResultadoLayout r = verificarLayout(l);
    ASSERT_EQ(r.mensagens.size(), LimiteMensagens + 1);
    EXPECT_EQ(r.mensagens[0], L(9, "A1 deveria conter 55 caracteres, mas contém 2"));
    EXPECT_EQ(r.mensagens.last(), QStringLiteral("Mais 250 mensagem(ns) não mostrada(s). Corrija as anteriores e verifique o "
                                                 "arquivo novamente."));

    // 1 200 Annex II lines of the last declaration with a zero invoice number
    l = linhasFixture();
    for (int k = 0; k < 1200; ++k)
        l << trocar(linhasFixture()[3], 3, QStringLiteral("0000000000000"));
    l[7] = trocar(l[7], 839, QStringLiteral("001200"));
    l[7] = trocar(l[7], 290, QStringLiteral("000000001200000"));
    ASSERT_TRUE(verificarLayout(l).aprovado());
    // With no interaction object, 1 200 findings (one per line) leave 200 past the limit.
    const ResultadoConteudo c = verificarConteudo(l, nullptr);
    ASSERT_EQ(c.mensagens.size(), LimiteMensagens + 1);
    EXPECT_EQ(c.mensagens.last(), QStringLiteral("Mais 200 mensagem(ns) não mostrada(s). Corrija as anteriores e verifique o "
                                                 "arquivo novamente."));
}

TEST_F(Verificacao, OnlyRecordsAreKeptAndEveryLineIsCounted)
{
    // a file of bare line ends keeps nothing but its count
    const RegistrosArquivo vazio(QByteArray(1000000, '\n'));
    EXPECT_EQ(vazio.totalLinhas(), 1000000);
    EXPECT_EQ(vazio.totalRegistros(), 0);
    EXPECT_EQ(verificarLayout(vazio).mensagens,
              QStringList{QStringLiteral("Linha 1: Identificação inválida, o arquivo deve iniciar com A0KST03. Verifique o "
                                         "Layout do Arquivo da KEM-ST Versão 3.")});
    // records keep their physical line numbers across CR, LF and CR LF, and their bytes
    QByteArray b = teste::bytesFixture(QStringLiteral("import/sistema_proprio.txt"));
    b.insert(b.indexOf("\r\nA1") + 2, QByteArray("\n\r\r\nZZ\na1\n"));
    const RegistrosArquivo r(b);
    EXPECT_EQ(r.totalLinhas(), 13);
    EXPECT_EQ(r.totalRegistros(), 8);
    QVector<qint64> numeros;
    QStringList textos;
    r.paraCada([&](const RegistrosArquivo::Registro &reg) {
        numeros << reg.numero;
        textos << reg.texto();
    });
    EXPECT_EQ(numeros, (QVector<qint64>{1, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(textos, linhasFixture());
    QStringList l = linhasFixture();
    l[2].chop(1);
    l.insert(1, QStringLiteral("ZZ"));
    EXPECT_EQ(verificarLayout(RegistrosArquivo(paraWin1252(l.join(u'\n')))).mensagens,
              QStringList{L(4, "A1 deveria conter 55 caracteres, mas contém 54")});
}

TEST_F(Verificacao, LayoutStopsWhenAFigureIsNotANumber)
{
    QStringList l = linhasFixture();
    l[2] = trocar(l[2], 41, QStringLiteral("00000000000200X"));
    l[0] = trocar(l[0], 833, QStringLiteral("000009")); // a count finding that is never reported
    const ResultadoLayout r = verificarLayout(l);
    EXPECT_TRUE(r.mensagens.isEmpty());
    ASSERT_TRUE(r.falhaConversao);
    // The failure names the line, the text, the field's positions and the record type.
    EXPECT_EQ(*r.falhaConversao, QStringLiteral("Erro ao ler o arquivo de importação. Linha 3: o texto '00000000000200X' das "
                                                 "posições 41 a 55 do registro A1 não é um número válido."));
}

struct CasoConteudo {
    const char *nome;
    std::function<void(QStringList &)> editar;
    QStringList esperado;
};

TEST_F(Verificacao, ContentMessages)
{
    // Returns an edit that replaces the text at 1-based position pos of line idx.
    auto a0 = [](int idx, int pos, const char16_t *v) {
        return [=](QStringList &l) { l[idx] = trocar(l[idx], pos, QString::fromUtf16(v)); };
    };
    const QString gt0Mes = L(8, "O valor do campo deve ser maior do que zero. Campo: Mês de Referência");
    const QString faixaMes = L(8, "O campo Mês do Período de Referência deve ser um mês válido, entre 01 e 12.");
    const QString alfaCpf = L(8, "Campo numérico com dados alfa-numéricos. Campo: CPF do Declarante");
    const std::vector<CasoConteudo> casos = {
        {"month 13", a0(7, 8, u"13"), {faixaMes}},
        {"month 00", a0(7, 8, u"00"), {gt0Mes, faixaMes}},
        {"month 00 on line 1 is listed twice",
         a0(0, 8, u"00"),
         {L(1, "O valor do campo deve ser maior do que zero. Campo: Mês de Referência"),
          L(1, "O valor do campo deve ser maior do que zero. Campo: Mês de Referência"),
          L(1, "O campo Mês do Período de Referência deve ser um mês válido, entre 01 e 12.")}},
        {"year 1998", a0(7, 10, u"1998"), {L(8, "O campo Ano do Período de Referência deve ser maior do que 1999.")}},
        {"year 2061", a0(7, 10, u"2061"), {L(8, "O campo Ano do Período de Referência não é um ano válido.")}},
        {"years 1999 and 2060 pass",
         [](QStringList &l) {
             l[7] = trocar(l[7], 10, QStringLiteral("1999"));
             l[0] = trocar(l[0], 10, QStringLiteral("2060"));
         },
         {}},
        {"unknown state",
         a0(7, 168, u"XX"),
         {L(8, "A UF XX não é uma Unidade Federativa válida."),
          L(8, "A Inscrição Estadual 110042490114 não é válida para Unidade Federativa XX.")}},
        {"registration of another state", a0(7, 14, u"2243658792    "),
         {L(8, "A Inscrição Estadual 2243658792 não é válida para Unidade Federativa SP.")}},
        {"flag s passes, X is refused", [](QStringList &l) {
             l[7] = trocar(l[7], 28, QStringLiteral("s"));
             l[7] = trocar(l[7], 825, QStringLiteral("x"));
         },
         {L(8, "Campo possui caractere inválido, deve ser preenchido com S ou N. Campo: Distribuidor de combustíveis ou TRR "
               "com operações para a UF favorecida")}},
        {"dates: blank passes, 31 February, letters, a quote",
         [](QStringList &l) {
             l[7] = trocar(l[7], 30, QStringLiteral("        "));
             l[7] = trocar(l[7], 53, QStringLiteral("20170231"));
             l[7] = trocar(l[7], 76, QStringLiteral("2017a101"));
             l[7] = trocar(l[7], 99, QStringLiteral("2017'101"));
         },
         {L(8, "Situação: Campo de data inválido - '20170231'. Campo: 2ª Data do vencimento do ICMS-ST"),
          L(8, "Campo numérico de data com dados alfa-numéricos - '2017a101'. Campo: 3ª Data do vencimento do ICMS-ST"),
          L(8, "Campo numérico de data com dados alfa-numéricos - '2017''101'. Campo: 4ª Data do vencimento do ICMS-ST")}},
        {"amount ending in a blank, amount with a minus",
         [](QStringList &l) {
             l[7] = trocar(l[7], 170, QStringLiteral("00000000000012 "));
             l[7] = trocar(l[7], 185, QStringLiteral("-00000000000012"));
         },
         {L(8, "Campo numérico com dados alfa-numéricos. Campo: Valor dos produtos"),
          L(8, "Campo numérico não pode possuir valor negativo. Campo: Valor do IPI")}},
        {"CNPJ check digits, CNPJ zero",
         [](QStringList &l) {
             l[7] = trocar(l[7], 395, QStringLiteral("11444777000162"));
             l[0] = trocar(l[0], 395, QStringLiteral("00000000000000"));
         },
         ValidaCNPJ(QStringLiteral("00000000000000"))
             ? QStringList{L(1, "O valor do campo deve ser maior do que zero. Campo: CNPJ Contribuinte"),
                           L(8, "CNPJ inválido. Campo: CNPJ Contribuinte")}
             : QStringList{L(1, "O valor do campo deve ser maior do que zero. Campo: CNPJ Contribuinte"),
                           L(1, "CNPJ inválido. Campo: CNPJ Contribuinte"), L(8, "CNPJ inválido. Campo: CNPJ Contribuinte")}},
        {"CPF with a letter is reported by both checks", a0(7, 455, u"1114447773X"), {alfaCpf, alfaCpf, alfaCpf, alfaCpf}},
        {"CPF check digits", a0(7, 455, u"11144477736"), {L(8, "CPF inválido. Campo: CPF do Declarante")}},
        {"filling date zero", a0(7, 632, u"00000000"),
         {L(8, "O valor do campo deve ser maior do que zero. Campo: Data de preenchimento")}},
        {"extension unchecked when 866 is blank",
         [](QStringList &l) {
             l[0] = trocar(l[0], 866, QStringLiteral(" "));
             l[0] = trocar(l[0], 957, QStringLiteral("abc"));
         },
         {}},
        {"Ampara amounts of a 1031 record are read by the due dates even with 866 blank",
         [](QStringList &l) {
             l[0] = trocar(l[0], 866, QStringLiteral(" "));
             l[0] = trocar(l[0], 867, QStringLiteral("abc"));
             l[0] = trocar(l[0], 942, QStringLiteral("-"));
         },
         {L(1, "Campo numérico com dados alfa-numéricos. Campo: 1º Valor do ICMS-ST Ampara do vencimento"),
          L(1, "Campo numérico não pode possuir valor negativo. Campo: 6º Valor do ICMS-ST Ampara do vencimento")}},
        {"dates hold eight digits: no sign, no blank",
         [](QStringList &l) {
             l[7] = trocar(l[7], 30, QStringLiteral("-2010101"));
             l[7] = trocar(l[7], 53, QStringLiteral("+2010101"));
             l[7] = trocar(l[7], 76, QStringLiteral(" 2010101"));
             l[5] = trocar(l[5], 26, QStringLiteral("-0170101"));
         },
         {L(6, "Situação: Campo de data inválido - '-0170101'. Campo: Data de Vencimento FCP"),
          L(8, "Situação: Campo de data inválido - '-2010101'. Campo: 1ª Data do vencimento do ICMS-ST"),
          L(8, "Situação: Campo de data inválido - '+2010101'. Campo: 2ª Data do vencimento do ICMS-ST"),
          L(8, "Situação: Campo de data inválido - ' 2010101'. Campo: 3ª Data do vencimento do ICMS-ST")}},
        {"the five bytes Windows-1252 leaves undefined, in text fields",
         [](QStringList &l) {
             l[7] = trocar(l[7], 409, QString(QChar(0x81)));
             l[7] = trocar(l[7], 602, QString(QChar(0x8D)));
             l[7] = trocar(l[7], 700, QString(QChar(0x8F)));
             l[1] = trocar(l[1], 16, QString(QChar(0x90)));
             l[4] = trocar(l[4], 16, QString(QChar(0x9D)));
         },
         {L(2, "Campo possui caractere inválido, inexistente na página de código Windows-1252 (byte 0x90). Campo: Série da "
               "nota fiscal"),
          L(5, "Campo possui caractere inválido, inexistente na página de código Windows-1252 (byte 0x9D). Campo: Inscrição "
               "Estadual"),
          L(8, "Campo possui caractere inválido, inexistente na página de código Windows-1252 (byte 0x81). Campo: Nome do "
               "Declarante"),
          L(8, "Campo possui caractere inválido, inexistente na página de código Windows-1252 (byte 0x8D). Campo: Local"),
          L(8, "Campo possui caractere inválido, inexistente na página de código Windows-1252 (byte 0x8F). Campo: "
               "Informações complementares")}},
        {"control characters (NUL included) in text fields",
         [](QStringList &l) {
             l[7] = trocar(l[7], 409, QString(QChar(0x00)));
             l[7] = trocar(l[7], 602, QString(QChar(0x1B)));
             l[7] = trocar(l[7], 700, QString(QChar(0x7F)));
             l[1] = trocar(l[1], 16, QString(QChar(0x09)));
         },
         {L(2, "Campo possui caractere de controle (byte 0x09), que não pode ser gravado. Campo: Série da nota fiscal"),
          L(8, "Campo possui caractere de controle (byte 0x00), que não pode ser gravado. Campo: Nome do Declarante"),
          L(8, "Campo possui caractere de controle (byte 0x1B), que não pode ser gravado. Campo: Local"),
          L(8, "Campo possui caractere de controle (byte 0x7F), que não pode ser gravado. Campo: Informações "
               "complementares")}},
        {"extension checked when 866 is set",
         [](QStringList &l) {
             l[0] = trocar(l[0], 866, QStringLiteral("X"));
             l[0] = trocar(l[0], 867, QStringLiteral("abc"));
         },
         {L(1, "Campo possui caractere inválido, deve ser preenchido com S ou N. Campo: EC Nº 87/15 com Movimento"),
          L(1, "Campo numérico com dados alfa-numéricos. Campo: 1º Valor do ICMS-ST Ampara do vencimento")}},
        {"annex fields",
         [](QStringList &l) {
             l[1] = trocar(l[1], 3, QStringLiteral("0000000000000"));
             l[3] = trocar(l[3], 33, QStringLiteral("0000000A"));
             l[4] = trocar(l[4], 17, QStringLiteral("-"));
             l[5] = trocar(l[5], 3, QStringLiteral("20171301"));
             l[6] = trocar(l[6], 34, QStringLiteral("-"));
         },
         {L(2, "O valor do campo deve ser maior do que zero. Campo: Número da nota fiscal"),
          L(4, "Campo numérico com dados alfa-numéricos. Campo: Data de emissão da nota fiscal"),
          L(4, "Campo numérico com dados alfa-numéricos. Campo: Data de emissão da nota fiscal"),
          L(5, "Campo numérico não pode possuir valor negativo. Campo: Base de cálculo"),
          L(6, "Situação: Campo de data inválido - '20171301'. Campo: Data de vencimento do ICMS Devido à UF de Destino"),
          L(7, "Campo numérico não pode possuir valor negativo. Campo: Valor do ICMS FCP ")}},
    };
    // Each edit must pass the layout check before the content check runs.
    for (const auto &c : casos) {
        QStringList l = linhasFixture();
        c.editar(l);
        ASSERT_TRUE(verificarLayout(l).aprovado()) << c.nome;
        InteracaoRoteirizada i;
        const ResultadoConteudo r = verificarConteudo(l, &i);
        EXPECT_FALSE(r.interrompida) << c.nome;
        EXPECT_EQ(r.mensagens, c.esperado) << c.nome << "\n" << r.mensagens.join(u'\n').toStdString();
    }
}

TEST_F(Verificacao, ContentStopsWhenThePeriodCannotBeRead)
{
    QStringList l = linhasFixture();
    // A month with a letter cannot be read, so the content check stops. The finding at 170 comes
    // after the stop and is never reported.
    l[7] = trocar(l[7], 8, QStringLiteral("0a"));
    l[7] = trocar(l[7], 170, QStringLiteral("X")); // after the stop: never reported
    InteracaoRoteirizada i;
    const ResultadoConteudo r = verificarConteudo(l, &i);
    EXPECT_TRUE(r.interrompida);
    const QString alfa = L(8, "Campo numérico com dados alfa-numéricos. Campo: Mês de Referência");
    EXPECT_EQ(r.mensagens, (QStringList{alfa, alfa}));
    ASSERT_EQ(i.registros.size(), 1u);
    EXPECT_EQ(i.registros[0].titulo, QStringLiteral("Erro"));
    EXPECT_EQ(i.registros[0].icone, Icone::Erro);
    // One error dialog repeats the read error once for each of the two findings.
    EXPECT_EQ(i.registros[0].texto, QStringLiteral("Não foi possível completar a transação. (S4)\r\rErro: '0a' não é um valor "
                                                   "inteiro válido\r\rErro: '0a' não é um valor inteiro válido"));
}

TEST_F(Verificacao, FieldCheckRules)
{
    struct Caso {
        const char16_t *valor;
        registro::Verificacao v;
        int mensagens;
    };
    using V = registro::Verificacao;
    // The number of messages expected for each value and kind of check. Fourteen zeros pass as a
    // date, and so do a valid leap day and the all-zero date. A zero year with a real month and
    // day fails, as does any sign or blank.
    const Caso casos[] = {
        {u"000000000000001", V::N, 0},   {u" 00000000000001", V::N, 1},   {u"abc", V::N, 1},
        {u"000000000000000", V::NMaiorQueZero, 1}, {u"abc", V::NMaiorQueZero, 2}, {u"-1", V::NMaiorQueZero, 1},
        {u"52998224725", V::NCpf, 0},    {u"52998224726", V::NCpf, 1},   {u"11222333000181", V::NCnpj, 0},
        {u"S", V::B, 0}, {u"n", V::B, 0}, {u" ", V::B, 1},                {u"00000000", V::D, 0},
        {u"20160229", V::D, 0},          {u"20150229", V::D, 1},          {u"-2010101", V::D, 1},
        {u"+2010101", V::D, 1},          {u" 2010101", V::D, 1},          {u"00000101", V::D, 1},
    };
    for (const Caso &c : casos) {
        QStringList m;
        verificarCampo(m, 1, QStringView(c.valor), QStringLiteral("X"), c.v);
        EXPECT_EQ(m.size(), c.mensagens) << QString::fromUtf16(c.valor).toStdString() << " " << int(c.v);
    }
}

} // namespace

// Each message of the checks is placed: its line, the record type of that line, the field
// it names (as the record tables name it) and the declaration ("A0" line) the line
// belongs to, whatever the form of the sentence.
TEST(LugarMensagem, CadaFormaDeMensagemApontaLinhaRegistroCampoEKemSt)
{
    QStringList l = linhasFixture();
    l.insert(2, QStringLiteral("ZZ linha ignorada")); // lines after it move one down
    const RegistrosArquivo arquivo(l);
    const QString valorA1 = QStringLiteral("Valor do somatório");
    const struct {
        QString mensagem;
        std::optional<qint64> linha;
        const char *registro;
        const char *campo;
        const char *uf;
        std::optional<int> mes;
        qint64 linhaA0;
    } casos[] = {
        {L(4, "Campo numérico com dados alfa-numéricos. Campo: Data de emissão da nota fiscal"), 4, "A1",
         "Data de emissão da nota fiscal", "RS", 1, 1},
        {L(7, "Campo numérico de data com dados alfa-numéricos - '2017AB01'. Campo: Data de Vencimento FCP"), 7, "A4",
         "Data de Vencimento FCP", "RS", 1, 1},
        {L(8, "Campo numérico não pode possuir valor negativo. Campo: Valor do ICMS FCP "), 8, "A4", "Valor do ICMS FCP ", "RS",
         1, 1},
        {L(9, "A UF XX não é uma Unidade Federativa válida."), 9, "A0", "UF Favorecida", "SP", 12, 9},
        {L(9, "A Inscrição Estadual 1 não é válida para Unidade Federativa SP."), 9, "A0", "Inscrição Estadual", "SP", 12, 9},
        {L(9, "O campo Mês do Período de Referência deve ser um mês válido, entre 01 e 12."), 9, "A0", "Mês de Referência", "SP",
         12, 9},
        {L(1, "O campo Ano do Período de Referência não é um ano válido."), 1, "A0", "Ano de Referência", "RS", 1, 1},
        {L(1, "Valor do campo ICMS de devoluções de Mercadorias no Registro A0 difere da soma. ") + valorA1, 1, "A0",
         "ICMS de devoluções de Mercadorias", "RS", 1, 1},
        {L(1, "Valor do campo Total ICMS FCP no Registro A0 difere da soma dos Valores ICMS FCP dos Registros A4."), 1, "A0",
         "Total ICMS Ampara", "RS", 1, 1},
        {L(1, "Quantidade de Total de Linhas do Anexo I do Registro A0 difere do total de linhas de Anexo I, Registros A1."), 1,
         "A0", "", "RS", 1, 1},
        {L(5, "A2 deveria conter 55 caracteres, mas contém 56"), 5, "A2", "", "RS", 1, 1},
        {QStringLiteral("Erro ao ler o arquivo de importação. Linha 4: o texto '00000000000200X' das posições 33 a 40 do "
                        "registro A1 não é um número válido."),
         4, "A1", "Data de emissão da nota fiscal", "RS", 1, 1},
        // a line that is no record: no record type, no declaration
        {L(3, "qualquer coisa"), 3, "", "", nullptr, std::nullopt, 0},
        // about the whole file
        {mensagemExcedentes(5), std::nullopt, "", "", nullptr, std::nullopt, 0},
    };
    QStringList mensagens;
    for (const auto &c : casos)
        mensagens << c.mensagem;
    const QVector<LugarMensagem> lugares = localizarMensagens(arquivo, mensagens);
    // One place per message, in the same order.
    ASSERT_EQ(lugares.size(), mensagens.size());
    for (qsizetype k = 0; k < lugares.size(); ++k) {
        const auto &c = casos[k];
        const LugarMensagem &g = lugares[k];
        SCOPED_TRACE(c.mensagem.toStdString());
        EXPECT_EQ(g.linha, c.linha);
        EXPECT_EQ(g.registro, QString::fromUtf8(c.registro));
        EXPECT_EQ(g.campo, QString::fromUtf8(c.campo));
        // A declaration is found only for lines that fall under an "A0" record.
        ASSERT_EQ(g.chave.has_value(), c.uf != nullptr);
        if (!g.chave)
            continue;
        EXPECT_EQ(g.chave->uf, QString::fromUtf8(c.uf));
        EXPECT_EQ(g.chave->mes, c.mes);
        EXPECT_EQ(g.chave->linha, c.linhaA0);
    }
    // the period is taken only when it is made of digits
    QStringList semPeriodo = linhasFixture();
    // A month of "1 " is not made of digits, so no month is taken. The year and registration still
    // are.
    semPeriodo[7] = trocar(semPeriodo[7], 8, QStringLiteral("1 "));
    const auto l8 = localizarMensagens(RegistrosArquivo(semPeriodo), {L(8, "x")});
    ASSERT_TRUE(l8[0].chave);
    EXPECT_EQ(l8[0].chave->mes, std::nullopt);
    EXPECT_EQ(l8[0].chave->ano, 2015);
    EXPECT_EQ(l8[0].chave->inscricao, QStringLiteral("110042490114"));
}
