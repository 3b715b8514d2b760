// The installer's detached signature (minisign format) and the publisher's trusted
// comment, from their bytes. Each input is tried as the signature of a fixed file under
// a fixed key, as the key under which a fixed, good signature is checked, and as a
// trusted comment.
//
// Rules held for every input:
//  - every result but a valid one has its reason for the person at the keyboard, and
//    gives back no comment;
//  - a valid signature gives back its trusted comment, a line of the signature text;
//  - no key but the publisher's makes the good signature valid;
//  - a trusted comment that names a product and a version names a version that the
//    version rule can compare.
// Memory: inputs up to 16 KiB; no allocation above 16 MiB (1 KiB per input byte).
#include "apoio_fuzz.h"

#include "update/aplicativos.h"
#include "update/assinatura.h"

#include <cstdint>

using namespace kemst;

namespace {

// A key pair made for these runs with the minisign tool, and what it signed.
constexpr char Chave[] = "untrusted comment: minisign public key D2CFA6C63CA4FDF9\n"
                         "RWT5/aQ8xqbP0qZgPNUeiv+NkIFdHqv95uLFhT0GzF8IeDdKHw11lf+k\n";
constexpr char LinhaChave[] = "RWT5/aQ8xqbP0qZgPNUeiv+NkIFdHqv95uLFhT0GzF8IeDdKHw11lf+k";
constexpr char Assinatura[] =
    "untrusted comment: signature from minisign secret key\n"
    "RUT5/aQ8xqbP0vEVT1ZNEfExZGbDGkbpIQ8ZYaewcwqWRCBxXZpco8SYavPyb+0EEBWFRtjVkTIx7f7/Vcc+/wLu0jq/SlQRhQQ=\n"
    "trusted comment: KEM-ST 3.1.4.0 AKEMST3.exe\n"
    "AS7+L8yqmMWAWc18CX+Q1nOLkTmwYOOqij21vtRY7pniEDNPnIj59zZKdV9PbogKHNvmQGjwfDl76GHS6VoeBg==\n";
constexpr char Assinado[] = "instalador de teste\n";

QString instalador;

const QByteArray Intocado = QByteArrayLiteral("(intocado)");

void regrasDoResultado(ResultadoAssinatura r, const QByteArray &comentario)
{
    if (r == ResultadoAssinatura::Valida) {
        FUZZ_EXIGIR(comentario != Intocado);
    } else {
        FUZZ_EXIGIR(!motivoAssinatura(r).isEmpty());
        FUZZ_EXIGIR(comentario == Intocado);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    instalador = fuzz::escrever(QStringLiteral("instalador"), QByteArray(Assinado));
    // the fixed pieces hold: a run that cannot check the good signature checks nothing
    QByteArray c;
    FUZZ_EXIGIR(verificarAssinatura(instalador, QByteArray(Assinatura), QString::fromLatin1(Chave), &c)
                == ResultadoAssinatura::Valida);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho)
{
    const QByteArray bytes = fuzz::bytes(dados, tamanho);

    // as the signature
    QByteArray comentario = Intocado;
    ResultadoAssinatura r = verificarAssinatura(instalador, bytes, QString::fromLatin1(Chave), &comentario);
    regrasDoResultado(r, comentario);
    if (r == ResultadoAssinatura::Valida) {
        bool linhaDaAssinatura = false;
        for (QByteArray l : bytes.split('\n')) {
            while (l.endsWith('\r'))
                l.chop(1);
            linhaDaAssinatura = linhaDaAssinatura || l == "trusted comment: " + comentario;
        }
        FUZZ_EXIGIR(linhaDaAssinatura, QString::fromUtf8(comentario));
    }

    // as the key
    comentario = Intocado;
    const QString chave = QString::fromUtf8(bytes);
    r = verificarAssinatura(instalador, QByteArray(Assinatura), chave, &comentario);
    regrasDoResultado(r, comentario);
    if (r == ResultadoAssinatura::Valida) {
        bool chaveDoEditor = false;
        for (const QByteArray &l : bytes.split('\n'))
            chaveDoEditor = chaveDoEditor || QByteArray::fromBase64(l.trimmed()) == QByteArray::fromBase64(LinhaChave);
        FUZZ_EXIGIR(chaveDoEditor, chave);
    }

    // as the trusted comment
    QString produto, versao;
    if (lerComentarioConfiavel(bytes, &produto, &versao)) {
        FUZZ_EXIGIR(!produto.isEmpty() && !versao.isEmpty());
        FUZZ_EXIGIR(versaoMaisNova(versao, QStringLiteral("3.0.0.1")).has_value(), versao);
    }
    return 0;
}
