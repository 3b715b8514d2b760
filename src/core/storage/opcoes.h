#pragma once
// The settings the options dialog edits: read with their fallbacks, the proxy check,
// and the write-back (trimmed texts, the proxy password enciphered).
#include <QString>

namespace kemst {

class Interacao;

struct Opcoes {
    // "Rede"
    QString conexao;               // "Conexao" as stored (empty when absent)
    QString servidor, caminho;     // remote server and path
    // "Backup"
    bool copiaAtiva = true;
    QString quantidade = QStringLiteral("5");
    QString caminhoCP, caminhoCS;
    // "Arquivos"
    QString caminhoGA, caminhoRA;
    // "Proxy"
    bool proxyAtivo = false;
    QString proxyServidor, proxyPorta;
    bool proxyAutenticacao = false;   // "Sim" of "Requer autenticação:"
    QString proxyUsuario, proxySenha; // the password in clear
};

Opcoes lerOpcoes();

// The connection type the dialog offers for a stored "Conexao": "Remota", "Terminal" or
// "Local" (anything else).
QString tipoConexao(const QString &conexao);

// The proxy's fields are filled when it is on (user and password only when it needs
// authentication).
bool proxyCompleto(const Opcoes &o);

// Writes every value but the connection (texts trimmed, password enciphered). A failed
// write shows its message through i and the next value is still written.
void gravarOpcoes(const Opcoes &o, Interacao *i = nullptr);
// Writes the connection: "Local" or "Terminal" with empty server and path, or "Remota"
// with the server and path as typed.
void gravarConexao(const QString &tipo, const QString &servidor, const QString &caminho, Interacao *i = nullptr);

} // namespace kemst
