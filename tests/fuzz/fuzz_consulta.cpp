// The update service's answer to the version query, from its bytes: the body read as
// the query reads it and the version rule that decides whether an update is offered.
//
// Rules held for every input:
//  - an answer is a version exactly when, without its points, it is made of digits
//    (nothing else ever offers an update);
//  - the rule orders versions: no version is newer than itself, and of two versions at
//    most one is newer than the other.
// Memory: inputs up to 4 KiB (the query refuses a longer body); no allocation above
// 4 MiB (1 KiB per input byte).
#include "apoio_fuzz.h"

#include "update/aplicativos.h"

#include <cstdint>

using namespace kemst;

namespace {

bool soDigitosSemPontos(const QString &t)
{
    QString d = t;
    d.remove(u'.');
    if (d.isEmpty())
        return false;
    for (QChar c : d)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho)
{
    const QByteArray bytes = fuzz::bytes(dados, tamanho);
    const QString resposta = QString::fromUtf8(bytes).trimmed();
    const QString atual = QStringLiteral("3.0.0.1");

    const std::optional<bool> nova = versaoMaisNova(resposta, atual);
    FUZZ_EXIGIR(nova.has_value() == soDigitosSemPontos(resposta), resposta);
    if (!nova)
        return 0;
    FUZZ_EXIGIR(versaoMaisNova(resposta, resposta) == false, resposta);
    const std::optional<bool> inversa = versaoMaisNova(atual, resposta);
    FUZZ_EXIGIR(inversa.has_value() && !(*nova && *inversa), resposta);

    // the answer against itself with a part more, in both orders
    const QString maior = resposta + QStringLiteral(".1");
    FUZZ_EXIGIR(versaoMaisNova(maior, resposta) == true, resposta);
    FUZZ_EXIGIR(versaoMaisNova(resposta, maior) == false, resposta);
    return 0;
}
