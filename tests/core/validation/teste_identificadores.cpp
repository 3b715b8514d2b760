// The identifier checks: CNPJ, CPF, e-mail, stored date, and the state registration
// through the checker library.
#include "comum/identificadores.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using namespace kemst;

TEST(ValidaCNPJ, DigitosVerificadoresComOuSemPontuacao)
{
    struct Caso {
        const char16_t *texto;
        bool valido;
    };
    const Caso casos[] = {
        {u"11.222.333/0001-81", true},
        {u"11222333000181", true},
        {u"11.222.333/000181", true},   // points and slash, no hyphen
        {u"1-1.2/22333000.181", true},  // separators removed wherever they stand
        {u"00.079.190/0000-01", true},  // first check digit 0 (remainder below 2)
        {u"00000000000000", true},      // repeated digits pass when the digits fit
        {u"11.222.333/0001-82", false}, // last digit changed
        {u"11.222.333/0001-91", false}, // first check digit changed
        {u"11222333000181 ", false},    // a blank is not removed: 15 characters
        {u" 11222333000181", false},
        {u"1122233300018", false},      // 13 digits
        {u"112223330001811", false},    // 15 digits
        {u"11.222.333/0001-8A", false}, // a letter is refused, not an error
        {u"1122233300018A", false},
        {u"", false},
    };
    for (const Caso &c : casos) {
        const QString texto = QString::fromUtf16(c.texto);
        EXPECT_EQ(ValidaCNPJ(texto), c.valido) << texto.toStdString();
    }
}

TEST(ValidaCPF, DigitosVerificadoresComOuSemPontuacao)
{
    struct Caso {
        const char16_t *texto;
        bool valido;
    };
    const Caso casos[] = {
        {u"529.982.247-25", true},
        {u"52998224725", true},
        {u"529982247-25", true},     // hyphen alone
        {u"100.000.001-08", true},   // first check digit 0
        {u"000.000.000-00", true},   // repeated digits pass when the digits fit
        {u"11111111111", true},
        {u"529.982.247-26", false},  // last digit changed
        {u"529.982.247-35", false},  // first check digit changed
        {u"529/982/247/25", false},  // slashes are not removed
        {u"5299822472", false},      // 10 digits
        {u"529982247250", false},    // 12 digits
        {u"52998224725 ", false},    // trailing blank
        {u"52998224", false},        // base shorter than 9
        {u"5299822A725", false},     // letter in the base
        {u"-.-", false},             // nothing left
        {u"", false},
    };
    for (const Caso &c : casos) {
        const QString texto = QString::fromUtf16(c.texto);
        EXPECT_EQ(ValidaCPF(texto), c.valido) << texto.toStdString();
    }
}

TEST(ValidaEmail, PadraoDoSistema)
{
    struct Caso {
        const char16_t *texto;
        bool valido;
        const char *porque;
    };
    const Caso casos[] = {
        {u"fulano@empresa.com.br", true, "ordinary address"},
        {u"abc@empresa.com", true, "three-character local part"},
        {u"jose.silva_1-x@empresa-sul.com", true, "points, underscore, hyphen in the local part"},
        {u"ab@empresa.com", false, "local part of two characters"},
        {u"1abc@empresa.com", false, "local part beginning with a digit"},
        {u"_abc@empresa.com", false, "local part beginning with a symbol"},
        {u"abc@e.com", false, "first domain label of one character"},
        {u"abc@em.com", true, "first domain label of two characters"},
        {u"abc@empresa.com.", false, "ends with a point"},
        {u"abc@empresa.abcdefg", true, "last label of seven letters"},
        {u"abc@empresa.abcdefgh", false, "last label of eight letters"},
        {u"abc@empresa..com", true, "two points before the last label"},
        {u"abc@empresa.com ", true, "trailing blank is the last character"},
        {u"abc@empresa", false, "no point in the domain"},
        {u"abcempresa.com", false, "no @"},
        {u"abc@@empresa.com", false, "two @"},
        {u"a[b]]c@empresa.com", true, "[ inside the class and ] after it are literal"},
        {u"abc@empresa.com\nx", false, "a line break does not end the text"},
        {u"", false, "empty"},
    };
    for (const Caso &c : casos) {
        const QString texto = QString::fromUtf16(c.texto);
        EXPECT_EQ(ValidaEmail(texto), c.valido) << texto.toStdString() << ": " << c.porque;
    }
}

TEST(ValidaData, DataRealENormalizacao)
{
    struct Caso {
        const char16_t *entrada;
        bool valida;
        const char16_t *normalizada;
    };
    const Caso casos[] = {
        {u"29022016", true, u"29022016"},   // leap year
        {u"29022015", false, u"29022015"},
        {u"31042016", false, u"31042016"},  // April has 30 days
        {u"30042016", true, u"30042016"},
        {u"29021900", false, u"29021900"},  // century not divisible by 400
        {u"29022000", true, u"29022000"},
        {u"31129999", true, u"31129999"},
        {u"01010000", false, u"01010000"},  // year 0
        {u"00012016", false, u"00012016"},
        {u"01132016", false, u"01132016"},
        {u"", false, u"00000000"},
        {u"   ", false, u"00000000"},
        {u" 01012000 ", true, u"01012000"}, // blanks around are removed
        {u"2902016", true, u"29020016"},    // 7 characters: year "016" filled to 0016
        {u"1a022016", false, u"00022016"},  // a part that is not a number becomes zeros
        {u"0102", false, u"01020000"},      // missing year
        {u"010220161", true, u"01022016"},  // characters after the eighth are left out
    };
    for (const Caso &c : casos) {
        QString texto = QString::fromUtf16(c.entrada);
        const QString entrada = texto;
        EXPECT_EQ(ValidaData(texto), c.valida) << entrada.toStdString();
        EXPECT_EQ(texto, QString::fromUtf16(c.normalizada)) << entrada.toStdString();
    }
}

// One test, in this order, because the library once loaded stays loaded for the process.
TEST(ValidaInscricaoEstadual, CarregaABibliotecaUmaVezEErraSemEla)
{
    QTemporaryDir vazia;
    ASSERT_TRUE(vazia.isValid());

    // Missing library: the error carries the user's message, even for an empty number.
    qputenv("KEMST_PLUGINS", vazia.path().toLocal8Bit());
    try {
        ValidaInscricaoEstadual(QString(), QStringLiteral("SP"));
        ADD_FAILURE() << "no error without the library";
    } catch (const ErroCargaInscricao &e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral(u"Não foi possível carregar a DLL de validação das Inscrições Estaduais."));
        EXPECT_STREQ(e.what(), "Não foi possível carregar a DLL de validação das Inscrições Estaduais.");
    }
    EXPECT_THROW(ValidaInscricaoEstadual(QStringLiteral("110042490114"), QStringLiteral("SP")), std::runtime_error);

    // With the library in place the answer is the library's, number passed as given.
    qputenv("KEMST_PLUGINS", QByteArrayLiteral(KEMST_TEST_BIN));
    EXPECT_TRUE(ValidaInscricaoEstadual(QStringLiteral("110042490114"), QStringLiteral("SP")));
    EXPECT_FALSE(ValidaInscricaoEstadual(QStringLiteral("110042490115"), QStringLiteral("SP")));
    EXPECT_FALSE(ValidaInscricaoEstadual(QStringLiteral("110.042.490.114"), QStringLiteral("SP")));
    EXPECT_TRUE(ValidaInscricaoEstadual(QStringLiteral("0623079040081"), QStringLiteral("MG")));
    EXPECT_FALSE(ValidaInscricaoEstadual(QStringLiteral("0623079040081"), QStringLiteral("SP")));
    EXPECT_TRUE(ValidaInscricaoEstadual(QStringLiteral("9000000012"), QStringLiteral("QX")));
    EXPECT_FALSE(ValidaInscricaoEstadual(QString(), QStringLiteral("SP")));
    EXPECT_FALSE(ValidaInscricaoEstadual(QStringLiteral(u"11004249011\u00e9"), QStringLiteral("SP")));

    // Loaded once and kept: pointing elsewhere later changes nothing.
    qputenv("KEMST_PLUGINS", vazia.path().toLocal8Bit());
    EXPECT_TRUE(ValidaInscricaoEstadual(QStringLiteral("110042490114"), QStringLiteral("SP")));
}

} // namespace
