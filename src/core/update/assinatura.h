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
    FormatoAntigo,      // a signature of the whole file (not prehashed): it cannot be
                        // checked without holding the whole file in memory
    OutraChave,         // signed with another key
    NaoConfere,         // the file or the trusted comment was changed
    ArquivoIlegivel,
};

// chavePublica: the base64 line of a minisign public key (or the whole ".pub" text).
// assinatura: the text of the ".minisig" file. Only the prehashed ("ED") signature is
// accepted: the file is read in pieces. The trusted comment's signature is checked too,
// and the comment is given back in comentario when the result is Valida.
ResultadoAssinatura verificarAssinatura(const QString &arquivo, const QByteArray &assinatura, const QString &chavePublica,
                                        QByteArray *comentario = nullptr);

// Portuguese reason of a result other than Valida, for the person at the keyboard.
QString motivoAssinatura(ResultadoAssinatura r);

// The product and version named by the publisher's trusted comment
// ("KEM-ST 3.1.4.0 AKEMST3.exe"); false when the comment does not have that form.
bool lerComentarioConfiavel(const QByteArray &comentario, QString *produto, QString *versao);

} // namespace kemst
