/*
 * Tests the fixed-point money type and the Windows-1252 conversion. Dinheiro keeps an integer
 * "bruto" with four decimal places: one real is 10000. Parsing accepts a comma or a lone point as
 * the decimal mark and points as thousands groups, and rounds to four places with halves going to
 * the even digit. It refuses malformed text and amounts whose rounding needs a fifteenth integer
 * digit. Sums are exact, and three formats render the amount. The code-page functions must agree
 * with Qt's decoder byte by byte and report characters they cannot encode.
 */
#include "storage/dinheiro.h"
#include "storage/texto1252.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

using kemst::Dinheiro;

TEST(Dinheiro, LeituraDeTextos)
{
    // The rounding cases trace like this: 0,00005 is 0.5 units and rounds to the even 0, 0,00015
    // rounds to 2, 0,00025 rounds to 2, and 0,000251 is past the half so it rounds to 3. The last
    // half of 99999999999999,99995 would round up to a fifteenth integer digit, so parsing fails.
    const struct {
        const char16_t *texto;
        std::optional<int64_t> bruto;
    } casos[] = {
        {u"1.234,56", 12345600},   {u"1234,56", 12345600},  {u"1234.56", 12345600},  {u"-3", -30000},
        {u" 7,5 ", 75000},         {u"0,00005", 0},         {u"0,00015", 2},         {u"0,00025", 2},
        {u"0,000251", 3},          {u"-0,00015", -2},       {u"12.345.678,9", 123456789000},
        {u",5", 5000},             {u"", std::nullopt},     {u"abc", std::nullopt},  {u"1,2,3", std::nullopt},
        {u"12.34,00", std::nullopt}, {u"1.2.3", std::nullopt}, {u"999999999999999", std::nullopt},
        // the largest amount, and one whose rounding would carry into a fifteenth digit
        {u"99999999999999,99994", 999999999999999999}, {u"-99999999999999,9999", -999999999999999999},
        {u"99999999999999,99995", std::nullopt},       {u"-99999999999999.99996", std::nullopt},
    };
    for (const auto &c : casos) {
        const auto d = Dinheiro::deTexto(QString::fromUtf16(c.texto));
        // ASSERT, so a missing value stops the loop before it is dereferenced.
        ASSERT_EQ(d.has_value(), c.bruto.has_value()) << QString::fromUtf16(c.texto).toStdString();
        if (d) {
            EXPECT_EQ(d->bruto(), *c.bruto) << QString::fromUtf16(c.texto).toStdString();
        }
    }
}

TEST(Dinheiro, SomasExatasEFormatos)
{
    // 0.1 + 0.2 is exactly 0.3 here, and a thousand centavos add up exactly
    Dinheiro s;
    for (int k = 0; k < 1000; ++k)
        s += *Dinheiro::deTexto(QStringLiteral("0,01"));
    // 1000 × 100 units is 100000, exactly 10 reais; no binary fractions are involved.
    EXPECT_EQ(s, Dinheiro::deReais(10));
    EXPECT_EQ(*Dinheiro::deTexto(QStringLiteral("0,1")) + *Dinheiro::deTexto(QStringLiteral("0,2")),
              *Dinheiro::deTexto(QStringLiteral("0,3")));
    // 12345678901 is 1234567.8901, shown with two places; the next case, .8951, rounds up to .90.
    EXPECT_EQ(Dinheiro::deBruto(12345678901).formatado(), QStringLiteral("1.234.567,89"));
    EXPECT_EQ(Dinheiro::deBruto(12345678951).formatado(), QStringLiteral("1.234.567,90"));
    EXPECT_EQ(Dinheiro::deBruto(-5000).formatado(), QStringLiteral("-0,50"));
    // Edit form drops the thousands points; paraDecimal below uses a point and all four places.
    EXPECT_EQ(Dinheiro::deBruto(12345600).paraEdicao(), QStringLiteral("1234,56"));
    EXPECT_EQ(Dinheiro::deBruto(-12345).paraDecimal(), QStringLiteral("-1.2345"));
    EXPECT_EQ(Dinheiro().formatado(), QStringLiteral("0,00"));
}

TEST(Texto1252, IgualAoDecodificadorDoQt)
{
    QStringDecoder dec("windows-1252");
    ASSERT_TRUE(dec.isValid());
    // Every byte must decode as Qt does and encode back to itself with ok set.
    for (int b = 0; b < 256; ++b) {
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)
            continue; // undefined in the code page; we keep them as C1 controls
        const QByteArray um(1, char(b));
        const QString nosso = kemst::deWin1252(um);
        EXPECT_EQ(nosso, dec.decode(um)) << b;
        bool ok = false;
        EXPECT_EQ(kemst::paraWin1252(nosso, &ok), um) << b;
        EXPECT_TRUE(ok);
    }
}

TEST(Texto1252, RecusaCaracteresFora)
{
    bool ok = true;
    // Every character here, including the euro sign, has a byte in the code page.
    EXPECT_EQ(kemst::paraWin1252(QStringLiteral("ação €"), &ok), QByteArray("a\xE7\xE3o \x80"));
    EXPECT_TRUE(ok);
    // U+0100 has no byte: it becomes '?' and ok turns false.
    EXPECT_EQ(kemst::paraWin1252(QStringLiteral("a\u0100b"), &ok), QByteArray("a?b"));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(kemst::cabeEmWin1252(QStringLiteral("\u4e2d")));
    // Returns the first character that cannot be encoded.
    EXPECT_EQ(kemst::primeiroForaDeWin1252(QStringLiteral("ok\u2603x")), QChar(0x2603));
}
