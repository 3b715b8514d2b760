/*
 * Reads and writes the settings of the options dialog through LerConfig and GravarConfig, in the
 * sections "Rede", "Backup", "Arquivos" and "Proxy". lerOpcoes fills an Opcoes, with a fallback
 * for each missing value. gravarOpcoes writes back everything except the connection, which
 * gravarConexao writes on its own. The proxy password is deciphered on read and enciphered on
 * write with the same chaveCifra() key, so it stays in clear only in memory.
 */
#include "storage/opcoes.h"

#include "storage/cifra.h"
#include "storage/configuracoes.h"

namespace kemst {

namespace {

// Turns the UTF-16 literals into QStrings, so every call site can pass plain u"..." section and
// key names.
QString ler(const char16_t *secao, const char16_t *nome, const QString &padrao = QString())
{
    return LerConfig(QString::fromUtf16(secao), QString::fromUtf16(nome), padrao);
}

void gravar(const char16_t *secao, const char16_t *nome, const QString &valor, Interacao *i)
{
    GravarConfig(QString::fromUtf16(secao), QString::fromUtf16(nome), valor, i);
}

} // namespace

QString tipoConexao(const QString &conexao)
{
    // Any other stored value, including an empty or missing one, is offered as "Local".
    if (conexao == u"Remota" || conexao == u"Terminal")
        return conexao;
    return QStringLiteral("Local");
}

Opcoes lerOpcoes()
{
    Opcoes o;
    o.conexao = ler(u"Rede", u"Conexao");
    o.servidor = ler(u"Rede", u"Servidor");
    o.caminho = ler(u"Rede", u"Caminho");
    // A missing key still means copies are on: only the exact text "Nao" turns them off. The
    // proxy, by contrast, is on only for the exact text "Sim".
    o.copiaAtiva = ler(u"Backup", u"Ativo") != u"Nao";
    o.quantidade = ler(u"Backup", u"Quantidade", QStringLiteral("5"));
    o.caminhoCP = LerPasta(QStringLiteral("Backup"), QStringLiteral("CaminhoCP"));
    o.caminhoCS = LerPasta(QStringLiteral("Backup"), QStringLiteral("CaminhoCS"));
    o.caminhoGA = LerPasta(QStringLiteral("Arquivos"), QStringLiteral("CaminhoGA"));
    o.caminhoRA = LerPasta(QStringLiteral("Arquivos"), QStringLiteral("CaminhoRA"));
    o.proxyAtivo = ler(u"Proxy", u"Ativo") == u"Sim";
    // The authentication flag is stored as "0" for required; gravarOpcoes writes "0" or "-1" to
    // match.
    o.proxyAutenticacao = ler(u"Proxy", u"Autenticacao") == u"0";
    o.proxyServidor = ler(u"Proxy", u"Servidor");
    o.proxyPorta = ler(u"Proxy", u"Porta");
    o.proxyUsuario = ler(u"Proxy", u"User");
    o.proxySenha = DecodeStringConfig(chaveCifra(), ler(u"Proxy", u"Pass"));
    return o;
}

bool proxyCompleto(const Opcoes &o)
{
    // A proxy that is off needs no fields, so it always counts as complete.
    if (!o.proxyAtivo)
        return true;
    if (o.proxyServidor.trimmed().isEmpty() || o.proxyPorta.trimmed().isEmpty())
        return false;
    if (o.proxyAutenticacao && (o.proxyUsuario.trimmed().isEmpty() || o.proxySenha.trimmed().isEmpty()))
        return false;
    return true;
}

void gravarOpcoes(const Opcoes &o, Interacao *i)
{
    gravar(u"Proxy", u"Ativo", o.proxyAtivo ? QStringLiteral("Sim") : QStringLiteral("Nao"), i);
    gravar(u"Proxy", u"Servidor", o.proxyServidor.trimmed(), i);
    gravar(u"Proxy", u"Porta", o.proxyPorta.trimmed(), i);
    gravar(u"Proxy", u"Autenticacao", o.proxyAutenticacao ? QStringLiteral("0") : QStringLiteral("-1"), i);
    gravar(u"Proxy", u"User", o.proxyUsuario.trimmed(), i);
    // never in the clear
    gravar(u"Proxy", u"Pass", EncodeStringConfig(chaveCifra(), o.proxySenha.trimmed()), i);
    gravar(u"Backup", u"Ativo", o.copiaAtiva ? QStringLiteral("Sim") : QStringLiteral("Nao"), i);
    gravar(u"Backup", u"Quantidade", o.quantidade.trimmed(), i);
    gravar(u"Backup", u"CaminhoCP", pastaParaGravar(o.caminhoCP.trimmed()), i);
    gravar(u"Backup", u"CaminhoCS", pastaParaGravar(o.caminhoCS.trimmed()), i);
    gravar(u"Arquivos", u"CaminhoGA", pastaParaGravar(o.caminhoGA.trimmed()), i);
    gravar(u"Arquivos", u"CaminhoRA", pastaParaGravar(o.caminhoRA.trimmed()), i);
}

void gravarConexao(const QString &tipo, const QString &servidor, const QString &caminho, Interacao *i)
{
    // Only "Remota" keeps the server and path; "Local", "Terminal" and anything else are stored
    // with both empty. The type is compared as given, and tipoConexao maps any unknown value to
    // "Local".
    const bool remota = tipo == u"Remota";
    gravar(u"Rede", u"Conexao", tipoConexao(tipo), i);
    gravar(u"Rede", u"Servidor", remota ? servidor.trimmed() : QString(), i);
    gravar(u"Rede", u"Caminho", remota ? caminho.trimmed() : QString(), i);
}

} // namespace kemst
