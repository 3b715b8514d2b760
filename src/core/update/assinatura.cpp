/*
 * Checks a downloaded installer against a detached minisign signature with libsodium and reads the
 * product and version from its trusted comment. verificarAssinatura parses the public key and the
 * four signature lines, then hashes the file with BLAKE2b-512. It verifies that hash, then the
 * global signature that binds the trusted comment. motivoAssinatura turns each outcome into a
 * Portuguese message, and lerComentarioConfiavel splits the comment returned.
 */
#include "update/assinatura.h"

#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <sodium.h>

#include <array>
#include <cstring>

namespace kemst {

namespace {

constexpr int TamanhoId = 8;

struct Chave {
    std::array<unsigned char, TamanhoId> id;
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk;
};

// The base64 lines of a minisign file, comments left out.
QList<QByteArray> linhas(const QByteArray &texto)
{
    QList<QByteArray> l;
    // Lines are split on LF with any trailing CR removed, and blank lines at the end are dropped
    // so a final newline does not count as a fifth line.
    for (QByteArray s : texto.split('\n')) {
        while (s.endsWith('\r'))
            s.chop(1);
        l << s;
    }
    while (!l.isEmpty() && l.last().trimmed().isEmpty())
        l.removeLast();
    return l;
}

QByteArray base64Estrito(const QByteArray &s)
{
    // Any character outside base64 makes the decoding fail and gives an empty array, which then
    // fails the callers' size checks.
    auto r = QByteArray::fromBase64Encoding(s.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    return r ? *r : QByteArray();
}

bool lerChave(const QString &texto, Chave &c)
{
    QByteArray linha;
    // The last non-blank line that is not an untrusted comment is taken as the key.
    for (const QByteArray &l : linhas(texto.toUtf8()))
        if (!l.trimmed().isEmpty() && !l.startsWith("untrusted comment:"))
            linha = l;
    const QByteArray b = base64Estrito(linha);
    // The key line decodes to 42 bytes: the "Ed" algorithm tag, the 8-byte key id and the 32-byte
    // Ed25519 key.
    if (b.size() != 2 + TamanhoId + int(crypto_sign_PUBLICKEYBYTES) || !b.startsWith("Ed"))
        return false;
    std::memcpy(c.id.data(), b.constData() + 2, TamanhoId);
    std::memcpy(c.pk.data(), b.constData() + 2 + TamanhoId, crypto_sign_PUBLICKEYBYTES);
    return true;
}

bool iniciarSodium()
{
    // The static makes sodium_init run once per process; its result is kept for later calls.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

// BLAKE2b-512 of the file, read in pieces.
bool resumoArquivo(QFile &f, std::array<unsigned char, crypto_generichash_BYTES_MAX> &saida)
{
    crypto_generichash_state st;
    crypto_generichash_init(&st, nullptr, 0, saida.size());
    // 64 KiB blocks keep memory fixed whatever the installer's size; a read error fails the hash.
    QByteArray bloco(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = f.read(bloco.data(), bloco.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        crypto_generichash_update(&st, reinterpret_cast<const unsigned char *>(bloco.constData()), quint64(n));
    }
    crypto_generichash_final(&st, saida.data(), saida.size());
    return true;
}

} // namespace

ResultadoAssinatura verificarAssinatura(const QString &arquivo, const QByteArray &assinatura, const QString &chavePublica,
                                        QByteArray *comentarioConfiavel)
{
    if (!iniciarSodium())
        return ResultadoAssinatura::ChaveInvalida;
    Chave chave;
    if (!lerChave(chavePublica, chave))
        return ResultadoAssinatura::ChaveInvalida;

    // untrusted comment, signature, "trusted comment: ...", global signature
    const QList<QByteArray> l = linhas(assinatura);
    if (l.size() != 4 || !l[0].startsWith("untrusted comment:") || !l[2].startsWith("trusted comment: "))
        return ResultadoAssinatura::AssinaturaInvalida;
    const QByteArray sig = base64Estrito(l[1]);
    const QByteArray global = base64Estrito(l[3]);
    const QByteArray comentario = l[2].mid(int(std::strlen("trusted comment: ")));
    // The signature line decodes to 74 bytes (tag, key id, 64-byte signature) and the global
    // signature to 64.
    if (sig.size() != 2 + TamanhoId + int(crypto_sign_BYTES) || global.size() != int(crypto_sign_BYTES))
        return ResultadoAssinatura::AssinaturaInvalida;
    // The "Ed" tag marks a signature of the file itself; only "ED", a signature of the file's
    // BLAKE2b-512 hash, is accepted.
    if (sig.startsWith("Ed"))
        return ResultadoAssinatura::FormatoAntigo;
    if (!sig.startsWith("ED"))
        return ResultadoAssinatura::AssinaturaInvalida;
    // The key id is compared before the file is opened, so a signature from another key is
    // reported without reading the installer.
    if (std::memcmp(sig.constData() + 2, chave.id.data(), TamanhoId) != 0)
        return ResultadoAssinatura::OutraChave;
    const auto *assin = reinterpret_cast<const unsigned char *>(sig.constData() + 2 + TamanhoId);

    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return ResultadoAssinatura::ArquivoIlegivel;
    std::array<unsigned char, crypto_generichash_BYTES_MAX> resumo;
    if (!resumoArquivo(f, resumo))
        return ResultadoAssinatura::ArquivoIlegivel;
    if (crypto_sign_verify_detached(assin, resumo.data(), resumo.size(), chave.pk.data()) != 0)
        return ResultadoAssinatura::NaoConfere;

    // the trusted comment is bound to the signature
    QByteArray assinadoGlobal(reinterpret_cast<const char *>(assin), int(crypto_sign_BYTES));
    assinadoGlobal += comentario;
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(global.constData()),
                                    reinterpret_cast<const unsigned char *>(assinadoGlobal.constData()),
                                    quint64(assinadoGlobal.size()), chave.pk.data()) != 0)
        return ResultadoAssinatura::NaoConfere;
    if (comentarioConfiavel)
        *comentarioConfiavel = comentario;
    return ResultadoAssinatura::Valida;
}

QString motivoAssinatura(ResultadoAssinatura r)
{
    switch (r) {
    case ResultadoAssinatura::Valida: return QString();
    case ResultadoAssinatura::ChaveInvalida: return QStringLiteral("A chave pública do editor configurada não é válida.");
    case ResultadoAssinatura::AssinaturaInvalida:
        return QStringLiteral("A assinatura do instalador está ausente ou mal formada.");
    case ResultadoAssinatura::FormatoAntigo:
        return QStringLiteral("A assinatura do instalador está num formato antigo, que não é aceito.");
    case ResultadoAssinatura::OutraChave:
        return QStringLiteral("O instalador foi assinado com outra chave, não com a do editor.");
    case ResultadoAssinatura::NaoConfere:
        return QStringLiteral("A assinatura do instalador não confere: o arquivo ou a sua descrição foi alterado.");
    case ResultadoAssinatura::ArquivoIlegivel: return QStringLiteral("O instalador recebido não pôde ser lido.");
    }
    // Reached only for a value outside the listed enumerators.
    return QString();
}

bool lerComentarioConfiavel(const QByteArray &comentario, QString *produto, QString *versao)
{
    static const QRegularExpression forma(QStringLiteral("^(\\S+) ([0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+)(?: .*)?$"));
    const QRegularExpressionMatch m = forma.match(QString::fromUtf8(comentario).trimmed());
    if (!m.hasMatch())
        return false;
    if (produto)
        *produto = m.captured(1);
    if (versao)
        *versao = m.captured(2);
    return true;
}

} // namespace kemst
