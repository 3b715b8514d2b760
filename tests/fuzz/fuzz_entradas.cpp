// The date and amount boxes' readers, from typed text: the date as the boxes store it
// and the amount as the declaration's fields read it.
//
// Rules held for every input:
//  - a date is stored without its "/"; a stored date of eight digits, shown and read
//    again, is the same date;
//  - an amount read is within what the database holds (NUMERIC(18,4)); formatted and
//    read again it is the same amount (to the cent for the two-decimal forms, exactly
//    for the four-decimal one), whichever of the two readers reads it; no rounding
//    carries it beyond that limit.
// Memory: inputs up to 4 KiB; no allocation above 4 MiB (1 KiB per input byte).
#include "apoio_fuzz.h"

#include "declaration/datas.h"
#include "storage/dinheiro.h"

#include <cstdint>

using namespace kemst;

namespace {

bool oitoDigitos(const QString &t)
{
    if (t.size() != 8)
        return false;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

void data(const QString &digitada)
{
    const QString t = dataDigitadaParaTexto(digitada);
    FUZZ_EXIGIR(!t.contains(u'/'), t);
    if (oitoDigitos(t)) {
        const QString exibida = textoParaDataExibida(t);
        FUZZ_EXIGIR(exibida.size() == 10 && exibida[2] == u'/' && exibida[5] == u'/', exibida);
        FUZZ_EXIGIR(dataDigitadaParaTexto(exibida) == t, exibida);
    }
}

void valor(const std::optional<Dinheiro> &v, const QString &texto)
{
    if (!v)
        return;
    constexpr int64_t Limite = 1'000'000'000'000'000'000; // 10^14 reais in 10^-4
    FUZZ_EXIGIR(v->bruto() > -Limite && v->bruto() < Limite, texto);
    const Dinheiro centavos = Dinheiro::deCentavos(v->centavosArredondados());
    FUZZ_EXIGIR(Dinheiro::deTexto(v->paraDecimal()) == v, texto + QStringLiteral(" -> ") + v->paraDecimal());
    FUZZ_EXIGIR(Dinheiro::deDecimal(v->paraDecimal()) == v, texto + QStringLiteral(" -> ") + v->paraDecimal());
    // (the two-decimal forms of the few amounts above 99 999 999 999 999,995 show a
    // fifteenth digit, which no reader takes)
    if (centavos.bruto() > -Limite && centavos.bruto() < Limite) {
        FUZZ_EXIGIR(Dinheiro::deTexto(v->formatado()) == centavos, texto + QStringLiteral(" -> ") + v->formatado());
        FUZZ_EXIGIR(Dinheiro::deTexto(v->paraEdicao()) == centavos, texto + QStringLiteral(" -> ") + v->paraEdicao());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho)
{
    const QByteArray bytes = fuzz::bytes(dados, tamanho);
    // typed text arrives as Unicode; both readings of the bytes reach every character class
    for (const QString &texto : {QString::fromUtf8(bytes), QString::fromLatin1(bytes)}) {
        data(texto);
        valor(Dinheiro::deTexto(texto), texto);
        valor(Dinheiro::deDecimal(texto), texto);
    }
    return 0;
}
