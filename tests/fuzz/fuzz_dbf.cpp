// A dBase table of the version-2 import, from its bytes: the header check, the table's
// opening with its code page, every value of the first records decoded and taken
// through the conversions the import applies.
//
// Rules held for every input:
//  - a table is refused with a message naming it, or opened; an opened table never
//    announces more records than its file holds;
//  - a value is read, or refused with a message naming its record; a value read holds
//    no control character (line breaks only where they are let through) and no blank
//    at either end;
//  - each conversion gives its documented form: a date is empty or eight digits of a
//    real day (DDMMYYYY), an integer and an amount read back as themselves from their
//    own text;
//  - the code page's decoder is always one that exists.
// Memory: inputs up to 64 KiB; no allocation above 64 MiB (1 KiB per input byte).
#include "apoio_fuzz.h"

#include "import/importacao_v2_dbf.h"

#include <QDate>
#include <QStringDecoder>
#include <shapefil.h>

#include <algorithm>
#include <cstdint>

using namespace kemst;
using namespace kemst::importacao::v2;

namespace {

// Enough of a table to reach every kind of field; the reading of a record does not
// depend on how many came before it.
constexpr int MaxRegistros = 64;
constexpr int MaxCampos = 64;

bool semControle(const QString &t, bool quebras)
{
    for (QChar c : t) {
        const char16_t u = c.unicode();
        if ((u < 0x20 || u == 0x7F) && !(quebras && (u == u'\r' || u == u'\n')))
            return false;
    }
    return true;
}

void conversoes(const QString &valor)
{
    const QString data = dataV2(valor);
    FUZZ_EXIGIR(data.isEmpty() || (data.size() == 8 && QDate::fromString(data, QStringLiteral("ddMMyyyy")).isValid()),
                valor + QStringLiteral(" -> ") + data);
    if (const auto n = inteiroV2(valor))
        FUZZ_EXIGIR(inteiroV2(QString::number(*n)) == n, valor);
    if (const auto d = dinheiroV2(valor))
        FUZZ_EXIGIR(dinheiroV2(d->paraDecimal()) == d, valor + QStringLiteral(" -> ") + d->paraDecimal());
    const QString l = logicoV2(valor);
    FUZZ_EXIGIR(l == u"S" || l == u"N");
}

void codigoDePagina(const QByteArray &bytes)
{
    // the text of a .cpg file, or the library's "LDID/nn"
    const QString texto = QString::fromLatin1(bytes.left(24));
    for (const QString &cp : {texto, QStringLiteral("LDID/") + texto}) {
        const QByteArray nome = nomeCodificacao(cp);
        FUZZ_EXIGIR(QStringDecoder(nome.constData()).isValid(), QString::fromLatin1(nome));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::pasta();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho)
{
    const QByteArray bytes = fuzz::bytes(dados, tamanho);
    codigoDePagina(bytes);
    const QString caminho = fuzz::escrever(QStringLiteral("TABELA.DBF"), bytes);

    std::unique_ptr<TabelaDbf> t;
    try {
        t = std::make_unique<TabelaDbf>(caminho);
    } catch (const ErroLeitura &e) {
        FUZZ_EXIGIR(e.texto().contains(QStringLiteral("TABELA.DBF")), e.texto());
        return 0;
    }
    // the header that was accepted: its lengths against the file's
    FUZZ_EXIGIR(tamanho >= 32);
    const auto byte = [&](int k) { return quint64(dados[k]); };
    const quint64 cabecalho = byte(8) | byte(9) << 8;
    const quint64 registro = byte(10) | byte(11) << 8;
    FUZZ_EXIGIR(registro > 0 && cabecalho <= tamanho);
    FUZZ_EXIGIR(t->registros() >= 0 && quint64(t->registros()) <= (tamanho - cabecalho) / registro);

    // the fields by name, as the import asks for them
    DBFHandle h = DBFOpen(caminho.toLocal8Bit().constData(), "rb");
    FUZZ_EXIGIR(h != nullptr);
    const int campos = std::min(DBFGetFieldCount(h), MaxCampos);
    QVector<int> indices;
    for (int k = 0; k < campos; ++k) {
        char nome[XBASE_FLDNAME_LEN_READ + 1] = {};
        DBFGetFieldInfo(h, k, nome, nullptr, nullptr);
        try {
            indices << t->campo(nome);
        } catch (const ErroLeitura &e) {
            // a name the library cannot find again (empty, or repeated after a blank one)
            FUZZ_EXIGIR(!e.texto().isEmpty());
        }
    }
    DBFClose(h);

    for (int r = 0; r < std::min(t->registros(), MaxRegistros); ++r) {
        t->apagado(r);
        for (int c : indices) {
            for (const bool quebras : {false, true}) {
                try {
                    const QString v = t->texto(r, c, quebras);
                    FUZZ_EXIGIR(semControle(v, quebras), v);
                    FUZZ_EXIGIR(v == v.trimmed(), v);
                    conversoes(v);
                } catch (const ErroLeitura &e) {
                    FUZZ_EXIGIR(e.texto().contains(QString::number(r + 1)), e.texto());
                }
            }
        }
    }
    return 0;
}
