#pragma once
// Detached Ed25519 signatures in minisign's format, checked against the publisher's
// public key: an installer is run only when its signature holds.
#include <QByteArray>
#include <QString>

namespace kemst {

enum class ResultadoAssinatura {
    Valida,
    ChaveInvalida,      // the public key is not a minisign Ed25519 key
    AssinaturaInvalida, // the signature file is missing or malformed
    OutraChave,         // signed with another key
    NaoConfere,         // the file or the trusted comment was changed
    ArquivoIlegivel,
};

// chavePublica: the base64 line of a minisign public key (or the whole ".pub" text).
// assinatura: the text of the ".minisig" file. Both the prehashed ("ED") and the
// legacy ("Ed") signatures are accepted; the trusted comment's signature is checked too.
ResultadoAssinatura verificarAssinatura(const QString &arquivo, const QByteArray &assinatura,
                                        const QString &chavePublica);

} // namespace kemst
