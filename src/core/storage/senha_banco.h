#pragma once
// The password of the database user on the server ("Banco"/"Senha", kept enciphered):
// what the options show and how a typed one is tried before it is kept.
#include <QString>

namespace kemst {

// The stored password in clear, for the masked field of the options; empty when none is
// stored (the installation default is then used).
QString senhaBancoGravada();
// The password a connection uses for a typed one: empty means the installation default.
QString senhaBancoEfetiva(const QString &digitada);
// Connects to caminhoBanco with the typed password and disconnects; raises
// banco::ErroBanco when that fails. The program's own connection is not touched.
void testarConexaoComSenha(const QString &caminhoBanco, const QString &digitada);

} // namespace kemst
