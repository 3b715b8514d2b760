#pragma once
// What the user reads when the database cannot be reached: the failures of a connection
// said in Portuguese, naming the server and the database, with the engine's own text
// as the detail.
#include "storage/firebird.h"

#include <QString>

namespace kemst {

enum class FalhaDeConexao {
    Outra, // not a connection failure: the engine's text is what the user reads
    SenhaRecusada, // user name or password refused by the server
    ServidorInacessivel, // nobody answers at that address and port
    BancoInexistente, // the server (or this computer) has no such database file
    ConexaoPerdida, // the connection broke off while in use
};

// The kind of failure of an engine error (its first code and its text).
FalhaDeConexao classificarFalha(int codigo, const QString &texto);

// Server and database of a connection string ("host[/port]:path" or a local file).
struct LocalDoBanco {
    QString servidor; // empty for a file of this computer
    QString banco;
};
LocalDoBanco localDoBanco(const QString &caminhoBanco);

// The Portuguese message of a connection failure of caminhoBanco; empty when the error
// is not one of them.
QString mensagemFalhaConexao(FalhaDeConexao falha, const QString &caminhoBanco, const QString &textoMotor);

// What the user is told once a connection that broke was opened again.
QString mensagemConexaoRestabelecida(const QString &caminhoBanco);

// What to show for a database error: the message above when the error is a connection
// failure, else the engine's text.
QString textoErroBanco(const banco::ErroBanco &e, const QString &caminhoBanco);

} // namespace kemst
