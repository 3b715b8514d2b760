/*
 * Reads the stored server password and deciphers it, chooses the password a connection uses, and
 * tries a typed password on a connection of its own.
 */
#include "storage/senha_banco.h"

#include "storage/cifra.h"
#include "storage/configuracoes.h"
#include "storage/firebird.h"

namespace kemst {

QString senhaBancoGravada()
{
    const QString guardada = LerConfigVazio(QStringLiteral("Banco"), QStringLiteral("Senha"));
    // An empty stored value is returned as is, without deciphering.
    return guardada.isEmpty() ? QString() : DecodeStringConfig(chaveCifra(), guardada);
}

QString senhaBancoEfetiva(const QString &digitada)
{
    // the same default senhaBanco() falls back on
    return digitada.isEmpty() ? QStringLiteral("plumvault") : digitada;
}

void testarConexaoComSenha(const QString &caminhoBanco, const QString &digitada)
{
    banco::ParametrosConexao p;
    p.banco = caminhoBanco;
    // An empty typed password is replaced by the default here.
    p.senha = senhaBancoEfetiva(digitada);
    banco::Conexao teste;
    teste.conectar(p);
    teste.desconectar();
}

} // namespace kemst
