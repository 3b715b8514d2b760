// DllInscE32 opened the way the programs open it, checked against registration numbers
// published by the states (SINTEGRA examples and numbers confirmed on the states' own
// registers) and against numbers built for the branches of each state's rule.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Consiste = int32_t (*)(const char *, const char *);

class InscricaoEstadual : public ::testing::Test {
protected:
    // RTLD_NOW resolves every undefined symbol at load time, so a library with an unresolved
    // dependency fails here rather than at its first call. RTLD_LOCAL keeps its symbols out of
    // later global lookups. An ASSERT failing here only returns from this function, which is why
    // consiste_ can still be null when the tests start.
    static void SetUpTestSuite()
    {
        biblioteca_ = dlopen(KEMST_DLLINSC, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(biblioteca_, nullptr) << dlerror();
        // dlsym returns void*, and the cast treats the exported symbol as Consiste: two C strings
        // in and a 32-bit code out. Every test reads 0 as valid and anything else as refused.
        consiste_ = reinterpret_cast<Consiste>(dlsym(biblioteca_, "ConsisteInscricaoEstadual"));
        ASSERT_NE(consiste_, nullptr) << dlerror();
    }
    // Both pointers go back to null so that a second run of the suite in the same process starts
    // clean instead of reusing a closed handle.
    static void TearDownTestSuite()
    {
        if (biblioteca_ != nullptr)
            dlclose(biblioteca_);
        biblioteca_ = nullptr;
        consiste_ = nullptr;
    }
    // Checked again for each test, so a failed suite setup stops the test here instead of calling
    // through a null pointer.
    void SetUp() override { ASSERT_NE(consiste_, nullptr); }

    // c_str points into numero, which must outlive the call. A temporary string built from a
    // literal lives until the end of the full expression, which covers the call.
    static int32_t consiste(const std::string &numero, const char *sigla)
    {
        return consiste_(numero.c_str(), sigla);
    }

    // Inline static members need no definition outside the class. They are shared by every test of
    // the suite, and TearDownTestSuite resets them.
    static inline void *biblioteca_ = nullptr;
    static inline Consiste consiste_ = nullptr;
};

// One valid number together with the indexes of its check digits, so
// RecusaQualquerOutroDigitoVerificador knows which characters to change.
struct Valida {
    const char *sigla;
    const char *numero;
    std::vector<int> verificadores; // positions (from 0) of the check digits
    // Used only in failure messages, to tell which row of the table broke.
    const char *origem;
};

// Each number below is valid; the comment says where it comes from or which branch of
// the rule it reaches.
const std::vector<Valida> &validas()
{
    // Built on the first call and kept for the rest of the program. The acceptance test and the
    // mutation test both walk this same table.
    static const std::vector<Valida> v = {
        {"AC", "0100482300112", {11, 12}, "SINTEGRA example"},
        {"AL", "240000048", {8}, "SINTEGRA example"},
        {"AP", "030123459", {8}, "SINTEGRA example, range p=5"},
        {"AP", "030000020", {8}, "range p=5: 11 becomes d=0"},
        {"AP", "030170011", {8}, "range p=9"},
        {"AP", "030170071", {8}, "range p=9: 11 becomes d=1"},
        {"AP", "030190231", {8}, "from 03019023: p=0"},
        {"AM", "999999990", {8}, "SINTEGRA example"},
        {"AM", "053343050", {8}, "registered number"},
        {"BA", "12345663", {6, 7}, "SINTEGRA example, 8 digits modulus 10"},
        {"BA", "61234557", {6, 7}, "SINTEGRA example, 8 digits modulus 11"},
        {"BA", "100000306", {7, 8}, "SINTEGRA example, 9 digits modulus 10"},
        {"BA", "077028884", {7, 8}, "registered number, 9 digits modulus 11"},
        {"CE", "060000015", {8}, "SINTEGRA example"},
        {"DF", "0730000100109", {11, 12}, "SINTEGRA example"},
        {"DF", "0759713000214", {11, 12}, "registered number"},
        {"ES", "999999990", {8}, "SINTEGRA example"},
        {"GO", "109876547", {8}, "SINTEGRA example"},
        {"GO", "101153600", {8}, "registered number"},
        {"GO", "110000013", {8}, "prefix 11"},
        {"GO", "153456787", {8}, "prefix 15"},
        {"GO", "101031051", {8}, "remainder 1 inside 10103105-10119997 gives 1"},
        {"GO", "101200030", {8}, "remainder 1 outside that range gives 0"},
        {"MA", "120000385", {8}, "SINTEGRA example"},
        {"MT", "00130000019", {10}, "SINTEGRA example"},
        {"MT", "130000019", {8}, "the same number as issued, without the leading zeros"},
        {"MT", "13000000010", {10}, "11 digits, no leading zero"},
        {"MS", "283115947", {8}, "modulus 11"},
        {"MS", "280000014", {8}, "prefix 28"},
        {"MG", "0623079040081", {11, 12}, "SINTEGRA example"},
        {"MG", "7029855470002", {11, 12}, "registered number"},
        {"PA", "159999995", {8}, "SINTEGRA example"},
        {"PA", "151234566", {8}, "prefix 15"},
        {"PB", "060000015", {8}, "SINTEGRA example"},
        {"PR", "1234567850", {8, 9}, "SINTEGRA example"},
        {"PR", "9025821693", {8, 9}, "registered number"},
        {"PE", "032141840", {7, 8}, "SINTEGRA example, current 9 digits"},
        {"PE", "18100100000049", {13}, "SINTEGRA example, former 14 digits"},
        {"PE", "18115003378427", {13}, "registered number, former 14 digits"},
        {"PE", "18183103381526", {13}, "registered number, former 14 digits"},
        {"PI", "012345679", {8}, "SINTEGRA example"},
        {"RJ", "99999993", {7}, "SINTEGRA example"},
        {"RN", "200400401", {8}, "SINTEGRA example, 9 digits"},
        {"RN", "2000400400", {9}, "SINTEGRA example, 10 digits"},
        {"RS", "2243658792", {9}, "SINTEGRA example"},
        {"RS", "4680001479", {9}, "registered number (municipality code 468)"},
        {"RO", "00000000625213", {13}, "SINTEGRA example"},
        {"RO", "00000000000141", {13}, "remainder 0: 11 less 10 gives 1"},
        {"RR", "240066281", {8}, "SINTEGRA example"},
        {"SC", "251040852", {8}, "SINTEGRA example"},
        {"SP", "110042490114", {8, 11}, "SINTEGRA example (first digit from remainder 10)"},
        {"SE", "271234563", {8}, "SINTEGRA example"},
        {"TO", "290227836", {8}, "current 9 digits"},
        {"TO", "29010227836", {10}, "SINTEGRA example, former 11 digits"},
        {"QX", "9000000012", {9}, "home state"},
        {"QX", "9001234564", {9}, "home state"},
        {"QX", "1234567897", {9}, "home state"},
    };
    return v;
}

// Each entry must return exactly 0. The message carries abbreviation, number and source so that a
// failing row can be found.
TEST_F(InscricaoEstadual, AceitaNumerosValidosDeCadaEstado)
{
    for (const Valida &c : validas())
        EXPECT_EQ(consiste(c.numero, c.sigla), 0) << c.sigla << " " << c.numero << " (" << c.origem << ")";
}

// Checks the table, not the library. Each of the 28 abbreviations must appear at least once, so
// that the acceptance and mutation tests reach every state.
TEST_F(InscricaoEstadual, CobreTodasAsUnidadesDaFederacao)
{
    const char *ufs[] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                         "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO", "QX"};
    for (const char *uf : ufs) {
        bool tem = false;
        for (const Valida &c : validas())
            tem = tem || std::string(c.sigla) == uf;
        EXPECT_TRUE(tem) << uf << " has no valid example";
    }
}

// For each check-digit position, the nine other digits are tried one at a time. For example, AC
// "0100482300112" has positions 11 and 12, which gives 9 + 9 = 18 calls, each expected to be
// refused.
TEST_F(InscricaoEstadual, RecusaQualquerOutroDigitoVerificador)
{
    for (const Valida &c : validas()) {
        for (int pos : c.verificadores) {
            // Copied fresh for each position, so a change at one check digit never carries over to
            // the next position.
            std::string numero = c.numero;
            for (char d = '0'; d <= '9'; ++d) {
                // The original digit is skipped because AceitaNumerosValidosDeCadaEstado already
                // expects it to pass.
                if (d == c.numero[pos])
                    continue;
                // Overwritten on every pass, so numero differs from the valid number only at pos,
                // and any other check digit keeps its valid value.
                numero[pos] = d;
                EXPECT_NE(consiste(numero, c.sigla), 0) << c.sigla << " " << numero << " (from " << c.numero << ")";
            }
        }
    }
}

// Covers blanks, punctuation, letters, wrong lengths and wrong prefixes. Each row must get a
// nonzero result, and its reason is printed when it does not.
TEST_F(InscricaoEstadual, RecusaFormatosForaDaRegra)
{
    struct Caso {
        const char *sigla;
        const char *numero;
        const char *motivo;
    };
    const Caso casos[] = {
        {"SP", "P011004243002", "rural producer: carries a letter"},
        {"SP", "P-01100424.3/002", "rural producer as printed"},
        {"SP", "110.042.490.114", "punctuation is not removed"},
        {"SP", "110042490114 ", "trailing blank"},
        {"SP", " 110042490114", "leading blank"},
        {"SP", "", "empty"},
        {"SP", "11004249011", "one digit missing"},
        {"SP", "1100424901140", "one digit too many"},
        {"AC", "010048237", "former 9-digit series"},
        {"AC", "0200482300112", "prefix other than 01"},
        {"AL", "250000048", "prefix other than 24"},
        {"AP", "040123459", "prefix other than 03"},
        {"GO", "129876547", "prefix 12 is not issued"},
        {"MA", "130000385", "prefix other than 12"},
        {"RN", "210400401", "prefix other than 20"},
        {"RR", "250066281", "prefix other than 24"},
        {"TO", "29040227836", "kind of taxpayer 04 does not exist"},
        {"MT", "13000019", "8 digits"},
        {"PE", "0321418400", "10 digits"},
        {"RO", "101625213", "former 9-digit series"},
        {"BA", "1234566", "7 digits"},
        {"QX", "900000001", "9 digits"},
        {"QX", "90000000120", "11 digits"},
        {"MG", "062.307.904/0081", "punctuation is not removed"},
        {"MG", "0623079040O81", "letter O for zero"},
    };
    for (const Caso &c : casos)
        EXPECT_NE(consiste(c.numero, c.sigla), 0) << c.sigla << " \"" << c.numero << "\": " << c.motivo;
}

// The states whose authority publishes a fixed prefix: numbers with right check digits
// and another prefix are refused.
TEST_F(InscricaoEstadual, PrefixosPublicadosPorEstado)
{
    struct Caso {
        const char *sigla;
        const char *numero;
        bool valida;
    };
    // Each row states its expected outcome, so one loop checks both acceptance and refusal of the
    // published prefixes.
    const Caso casos[] = {
        // PA: 15
        {"PA", "150000014", true},  {"PA", "159999995", true},  {"PA", "149999992", false},
        {"PA", "169999998", false}, {"PA", "283115947", false}, {"PA", "750000015", false},
        {"PA", "051234564", false},
        // MS: 28
        {"MS", "283115947", true},  {"MS", "280000014", true},  {"MS", "293115940", false},
        {"MS", "503115940", false}, {"MS", "150000014", false}, {"MS", "103115943", false},
        // GO: 10, 11 and 15
        {"GO", "109876547", true},  {"GO", "110000013", true},  {"GO", "150000014", true},
        {"GO", "129876542", false}, {"GO", "160000017", false}, {"GO", "200245210", false},
        {"GO", "290000017", false}, {"GO", "090000013", false},
    };
    // Comparing "== 0" with the flag makes a wrong acceptance and a wrong refusal fail the same
    // way.
    for (const Caso &c : casos)
        EXPECT_EQ(consiste(c.numero, c.sigla) == 0, c.valida) << c.sigla << " " << c.numero;
}

TEST_F(InscricaoEstadual, SiglaDesconhecidaOuArgumentoNuloNaoValida)
{
    // An unknown abbreviation, an empty one and one longer than two letters are each refused, even
    // with a number valid for SP.
    EXPECT_NE(consiste("110042490114", "XX"), 0);
    EXPECT_NE(consiste("110042490114", ""), 0);
    EXPECT_NE(consiste("110042490114", "SPX"), 0);
    // consiste_ is called directly here because the wrapper builds a std::string and cannot pass a
    // null pointer through.
    EXPECT_NE(consiste_(nullptr, "SP"), 0);
    EXPECT_NE(consiste_("110042490114", nullptr), 0);
    // Lowercase "sp" must give 0, the same as "SP".
    EXPECT_EQ(consiste("110042490114", "sp"), 0) << "the abbreviation is read without regard to case";
}

TEST_F(InscricaoEstadual, ExportaApenasOPontoDeEntrada)
{
    // These two mangled C++ names must not resolve through dlsym on the loaded handle. The tests
    // only ever call ConsisteInscricaoEstadual, the symbol resolved in SetUpTestSuite.
    EXPECT_EQ(dlsym(biblioteca_, "_ZN5kemst9inscricao15validaPorEstadoESt17basic_string_viewIcSt11char_traitsIcEES4_"),
              nullptr);
    EXPECT_EQ(dlsym(biblioteca_, "_ZN5kemst9inscricao11ufConhecidaESt17basic_string_viewIcSt11char_traitsIcEE"),
              nullptr);
}

} // namespace
