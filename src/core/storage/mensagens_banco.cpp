/*
 * Turns an engine error into the Portuguese message the user reads. classificarFalha sorts an
 * error code and its text into a kind of connection failure. localDoBanco splits the connection
 * string into server and database. mensagemFalhaConexao builds the message from that kind and that
 * split, and appends the engine's own text. textoErroBanco chains these steps and falls back to
 * the engine's text when the kind is Outra; mensagemConexaoRestabelecida reuses the same split for
 * the notice that a connection is back.
 */
#include "storage/mensagens_banco.h"

#include <ibase.h>
#include <iberror.h>

namespace kemst {

FalhaDeConexao classificarFalha(int codigo, const QString &texto)
{
    // A broken connection first: its text may come under the network's general code.
    static const char16_t *const perdida[] = {
        u"Error writing data to the connection",
        u"Error reading data from the connection",
        u"connection lost",
        u"Connection shutdown",
        u"connection shutdown",
        u"Connection lost to database",
    };
    // These codes always mean a broken connection, whatever the text says, so they are decided
    // before anything else.
    switch (codigo) {
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_conn_lost:
    case isc_lost_db_connection:
    case isc_att_shutdown:
    case isc_net_server_shutdown:
    case isc_shutdown: return FalhaDeConexao::ConexaoPerdida;
    default: break;
    }
    for (const char16_t *t : perdida)
        if (texto.contains(QString::fromUtf16(t), Qt::CaseInsensitive))
            return FalhaDeConexao::ConexaoPerdida;
    switch (codigo) {
    case isc_login: return FalhaDeConexao::SenhaRecusada;
    case isc_network_error:
    case isc_net_connect_err:
    case isc_net_lookup_err:
    case isc_net_connect_listen_err: return FalhaDeConexao::ServidorInacessivel;
    case isc_io_open_err: return FalhaDeConexao::BancoInexistente;
    // A generic I/O error counts as a missing database only when the text names the open step
    // ("open" or CreateFile). Any other I/O error returns Outra here, so the text checks below are
    // never reached for it.
    case isc_io_error:
        // only the opening of the file: a read or write error is something else
        if (texto.contains(QStringLiteral("\"open\"")) || texto.contains(QStringLiteral("CreateFile")))
            return FalhaDeConexao::BancoInexistente;
        return FalhaDeConexao::Outra;
    default: break;
    }
    // errors raised without a code carry only their text
    if (texto.startsWith(QStringLiteral("Your user name and password are not defined")))
        return FalhaDeConexao::SenhaRecusada;
    if (texto.startsWith(QStringLiteral("Unable to complete network request")))
        return FalhaDeConexao::ServidorInacessivel;
    if (texto.startsWith(QStringLiteral("I/O error during \"open\"")))
        return FalhaDeConexao::BancoInexistente;
    return FalhaDeConexao::Outra;
}

LocalDoBanco localDoBanco(const QString &caminhoBanco)
{
    // a host is at least two characters before the first ':' (one is a drive letter)
    const qsizetype i = caminhoBanco.indexOf(u':');
    // Example: "srv/3050:/dados/k.fdb" has its colon at 8, so the server is "srv/3050" and the
    // database is "/dados/k.fdb". "C:\dados\k.fdb" has its colon at 1, so it stays local. A prefix
    // that starts with '/' or '.', or holds a backslash, is a path that happens to contain a
    // colon, so it is also local.
    if (i >= 2) {
        const QString host = caminhoBanco.left(i);
        if (!host.startsWith(u'/') && !host.startsWith(u'.') && !host.contains(u'\\'))
            return {host, caminhoBanco.mid(i + 1)};
    }
    return {QString(), caminhoBanco};
}

QString mensagemFalhaConexao(FalhaDeConexao falha, const QString &caminhoBanco, const QString &textoMotor)
{
    const LocalDoBanco l = localDoBanco(caminhoBanco);
    // A local file reads "deste computador" and a remote server gets quotes, so one sentence
    // template fits both cases.
    const QString servidor = l.servidor.isEmpty() ? QStringLiteral("deste computador") : QStringLiteral("\"%1\"").arg(l.servidor);
    const QString banco = QStringLiteral("\"%1\"").arg(l.banco);
    QString texto;
    switch (falha) {
    // The empty result is how textoErroBanco learns that the error is not a connection failure, so
    // no detail is appended here.
    case FalhaDeConexao::Outra: return {};
    case FalhaDeConexao::SenhaRecusada:
        texto = QStringLiteral("O servidor %1 recusou a senha do Banco de Dados %2.\rInforme a senha do Banco de Dados "
                               "em Opções, Configurações de Rede (ou com \"kemst senha-banco\").")
                    .arg(servidor, banco);
        break;
    case FalhaDeConexao::ServidorInacessivel:
        texto = QStringLiteral("Não foi possível conectar ao servidor %1 para abrir o Banco de Dados %2.\rVerifique se o "
                               "servidor está ligado e acessível pela rede, se o Firebird está ativo nele e se o nome e "
                               "a porta do servidor estão corretos.")
                    .arg(servidor, banco);
        break;
    case FalhaDeConexao::BancoInexistente:
        texto = l.servidor.isEmpty()
                    ? QStringLiteral("O Banco de Dados %1 não foi encontrado neste computador ou não pôde ser aberto.").arg(banco)
                    : QStringLiteral("O Banco de Dados %1 não foi encontrado no servidor %2 ou não pôde ser aberto.\r"
                                     "Verifique o caminho do Banco de Dados no servidor em Opções, Configurações de Rede.")
                          .arg(banco, servidor);
        break;
    case FalhaDeConexao::ConexaoPerdida:
        texto = QStringLiteral("A conexão com o servidor %1 (Banco de Dados %2) foi perdida.\rA operação em andamento "
                               "não foi concluída. Tente novamente.")
                    .arg(servidor, banco);
        break;
    }
    // '\r' separates the lines of every message, and the engine's text follows after a blank line
    // as the detail.
    return texto + QStringLiteral("\r\rDetalhe: ") + textoMotor;
}

QString mensagemConexaoRestabelecida(const QString &caminhoBanco)
{
    const LocalDoBanco l = localDoBanco(caminhoBanco);
    if (l.servidor.isEmpty())
        return QStringLiteral("A conexão com o Banco de Dados \"%1\" foi restabelecida.").arg(l.banco);
    return QStringLiteral("A conexão com o servidor \"%1\" (Banco de Dados \"%2\") foi restabelecida.").arg(l.servidor, l.banco);
}

QString textoErroBanco(const banco::ErroBanco &e, const QString &caminhoBanco)
{
    const QString m = mensagemFalhaConexao(classificarFalha(e.codigo(), e.texto()), caminhoBanco, e.texto());
    // An empty message means the kind was Outra, and then the raw engine text is shown instead.
    return m.isEmpty() ? e.texto() : m;
}

} // namespace kemst
