/*
 * Makes single HTTP GET requests to the update service and turns each outcome into a situation, a
 * status and a Portuguese cause. ConfiguracaoRede::lerConfig gathers the proxy and extra-authority
 * settings from the configuration. requisitarSite runs one request in a local event loop and
 * streams the body into memory or into a device, under size, idle-time and total-time limits.
 * ConsultarSite uses it either for the version query, keeping the body as text, or for the
 * installer download into "TempFile". It then maps each situation to the text, message and cause
 * that it hands back.
 */
#include "update/consulta_site.h"

#include "update/aplicativos.h"
#include "storage/cifra.h"
#include "storage/configuracoes.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>

#include <chrono>

namespace kemst {

ConfiguracaoRede ConfiguracaoRede::lerConfig()
{
    ConfiguracaoRede r;
    const QString p = QStringLiteral("Proxy");
    // Only the exact text "Sim" turns the proxy on; any other value, empty included, leaves it
    // off.
    r.proxyAtivo = LerConfigVazio(p, QStringLiteral("Ativo")) == u"Sim";
    r.proxyServidor = LerConfigVazio(p, QStringLiteral("Servidor")).trimmed();
    bool ok = false;
    const uint porta = LerConfigVazio(p, QStringLiteral("Porta")).trimmed().toUInt(&ok, 10);
    // A port that is not a base-10 number or is above 65535 becomes 0: "8080" gives 8080, while
    // "70000" and "80a" give 0.
    r.proxyPorta = ok && porta <= 65535 ? quint16(porta) : 0;
    r.proxyUsuario = LerConfigVazio(p, QStringLiteral("User"));
    // The stored password is enciphered and is deciphered here with chaveCifra(), so
    // ConfiguracaoRede holds it in clear.
    r.proxySenha = DecodeStringConfig(chaveCifra(), LerConfigVazio(p, QStringLiteral("Pass")));
    r.certificadosAdicionais = kemst::certificadosAdicionais();
    return r;
}

namespace {

QString motivoSsl(const QList<QSslError> &erros)
{
    QStringList l;
    for (const QSslError &e : erros) {
        QString t;
        switch (e.error()) {
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::CertificateUntrusted:
        case QSslError::UnableToVerifyFirstCertificate: t = QStringLiteral("não foi emitido por uma autoridade confiável"); break;
        case QSslError::HostNameMismatch: t = QStringLiteral("não pertence ao endereço consultado"); break;
        case QSslError::CertificateExpired: t = QStringLiteral("está vencido"); break;
        case QSslError::CertificateNotYetValid: t = QStringLiteral("ainda não é válido (confira a data do computador)"); break;
        case QSslError::CertificateRevoked: t = QStringLiteral("foi revogado"); break;
        default: t = QStringLiteral("não pôde ser verificado (%1)").arg(e.errorString()); break;
        }
        // Several chain errors can map to the same phrase, such as a self-signed certificate that
        // is also untrusted. Each phrase is therefore listed once, in the order first met.
        if (!l.contains(t))
            l << t;
    }
    return QStringLiteral("O certificado do site foi recusado: ") + l.join(QStringLiteral("; ")) + u'.';
}

// Picks the sentence from the reply's error code. The host is named only for a refused connection
// and an unknown address; the network layer's own text is added for TLS, proxy and other failures.
QString motivoRede(const QNetworkReply &resp, const QUrl &url)
{
    switch (resp.error()) {
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("O servidor %1 recusou a conexão.").arg(url.host());
    case QNetworkReply::HostNotFoundError: return QStringLiteral("O endereço %1 não foi encontrado.").arg(url.host());
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: return QStringLiteral("O site não respondeu a tempo.");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("O servidor fechou a conexão antes de terminar a resposta.");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("A conexão segura com o site não pôde ser estabelecida (%1).").arg(resp.errorString());
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyTimeoutError:
        return QStringLiteral("O proxy configurado não pôde ser usado (%1).").arg(resp.errorString());
    default: return QStringLiteral("Falha na comunicação com o site (%1).").arg(resp.errorString());
    }
}

// Whole megabytes, rounded: 104857600 bytes gives "100".
QString megabytes(qint64 bytes) { return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 0); }

} // namespace

RespostaSite requisitarSite(const QUrl &url, const ConfiguracaoRede &rede, const OpcoesRequisicao &op)
{
    RespostaSite r;
    QNetworkAccessManager nam;
    if (rede.proxyAtivo)
        nam.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, rede.proxyServidor, rede.proxyPorta, rede.proxyUsuario,
                                   rede.proxySenha));
    else
        nam.setProxy(QNetworkProxy::NoProxy);

    QNetworkRequest req(url);
    req.setRawHeader("Accept", "text/html, */*");
    req.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    req.setRawHeader("Connection", "close");
    // This is an idle limit: it fails the transfer only when no byte arrives for that long,
    // however long the whole download takes. The whole duration is bounded separately by
    // limiteTotal.
    req.setTransferTimeout(op.tempoLimiteMs);
    // only adds authorities: the server's certificate is always verified
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    if (!rede.certificadosAdicionais.isEmpty()) {
        // A PEM file that cannot be read, or holds no certificate, adds nothing, and the default
        // authorities are used alone.
        const auto extras = QSslCertificate::fromPath(rede.certificadosAdicionais, QSsl::Pem);
        if (!extras.isEmpty())
            ssl.addCaCertificates(extras);
    }
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    req.setSslConfiguration(ssl);

    QNetworkReply *resp = nam.get(req);
    // the socket is read no further ahead than this: what is held in memory stays bounded
    // whatever the server sends, and the ceiling is judged on what was really taken
    resp->setReadBufferSize(1024 * 1024);
    // These flags are set by the handlers below and decide the situation and cause after the loop,
    // because an abort alone does not tell why it happened.
    bool escritaFalhou = false;
    bool interrompida = false;
    bool grandeDemais = false;
    bool tempoEsgotado = false;
    QList<QSslError> errosSsl;
    QString erroEscrita;
    // The status reads 0 until the response headers have arrived.
    auto status = [&] { return resp->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };
    qint64 totalRecebido = 0;
    auto ler = [&] {
        // Bytes are read even when they are discarded. The reply's buffer is capped at 1 MB, so
        // bytes left unread would keep the socket from being read further.
        const QByteArray dados = resp->readAll();
        // Bodies of non-200 answers are dropped, and after a write failure or an exceeded ceiling
        // nothing more is kept.
        if (status() != 200 || escritaFalhou || grandeDemais)
            return;
        // an announced length above the ceiling is refused before anything is kept
        const qint64 anunciado = resp->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        totalRecebido += dados.size();
        // A negative limiteCorpo means no ceiling. Example with limiteCorpo 100: chunks of 60 and
        // 50 bytes reach a total of 110 on the second call, which aborts before those 50 bytes are
        // written. A Content-Length of 500 aborts on the first chunk.
        if (op.limiteCorpo >= 0 && (totalRecebido > op.limiteCorpo || anunciado > op.limiteCorpo)) {
            grandeDemais = true;
            resp->abort();
            return;
        }
        if (op.destino) {
            if (op.destino->write(dados) != dados.size()) {
                escritaFalhou = true;
                const auto *arquivo = qobject_cast<QFileDevice *>(op.destino);
                // A full disk is told apart by QFileDevice::ResourceError and named as such; other
                // devices and errors give the device's own text.
                erroEscrita = arquivo && arquivo->error() == QFileDevice::ResourceError
                                  ? QStringLiteral("não há espaço livre no disco: ") + op.destino->errorString()
                                  : op.destino->errorString();
                resp->abort();
            }
        } else {
            r.corpo += dados;
        }
    };
    // Only the last list of TLS errors is kept. The errors are not ignored, so the request fails
    // and this list supplies the cause.
    QObject::connect(resp, &QNetworkReply::sslErrors, resp, [&](const QList<QSslError> &e) { errosSsl = e; });
    QEventLoop laco;
    QObject::connect(resp, &QNetworkReply::readyRead, &laco, ler);
    // Progress is passed on only while the status is 200, so the bytes of an error page never move
    // the caller's progress.
    if (op.progresso)
        QObject::connect(resp, &QNetworkReply::downloadProgress, &laco, [&](qint64 recebidos, qint64 total) {
            if (status() == 200)
                op.progresso(recebidos, total);
        });
    QObject::connect(resp, &QNetworkReply::finished, &laco, &QEventLoop::quit);
    QTimer vigia;
    if (op.interromper) {
        // The callback is polled every 100 ms. interrompida keeps a second true answer from
        // aborting again and marks the outcome as stopped by the caller.
        vigia.setInterval(100);
        QObject::connect(&vigia, &QTimer::timeout, &laco, [&] {
            if (!interrompida && op.interromper()) {
                interrompida = true;
                resp->abort();
            }
        });
        vigia.start();
    }
    QTimer limiteTotal;
    // A zero or negative tempoTotalMs leaves the whole transfer unbounded in time.
    if (op.tempoTotalMs > 0) {
        limiteTotal.setSingleShot(true);
        limiteTotal.setInterval(std::chrono::milliseconds(op.tempoTotalMs));
        QObject::connect(&limiteTotal, &QTimer::timeout, &laco, [&] {
            tempoEsgotado = true;
            resp->abort();
        });
        limiteTotal.start();
    }
    // A reply that has already finished will not emit finished again, so exec could wait for a
    // signal that already came.
    if (!resp->isFinished())
        laco.exec();
    // Both timers are stopped before the final read, so neither can poll or abort once the loop
    // has ended.
    vigia.stop();
    limiteTotal.stop();
    // Takes the bytes that arrived after the last readyRead, so the body is complete before the
    // outcome is judged.
    ler();

    const int st = status();
    r.detalhe = resp->errorString();
    // Interruption outranks every status, so a stop after a 200 answer still reads as
    // Interrompida.
    if (interrompida) {
        r.situacao = RespostaSite::Situacao::Interrompida;
    } else if (st == 200) {
        r.status = 200;
        r.textoStatus = QString::fromLatin1(resp->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
        // A 200 answer becomes FalhaAposResposta when the body was cut by the ceiling, by a write
        // error or by a network error such as an idle or total timeout.
        r.situacao = escritaFalhou || grandeDemais || resp->error() != QNetworkReply::NoError
                         ? RespostaSite::Situacao::FalhaAposResposta
                         : RespostaSite::Situacao::Sucesso;
    } else if (st > 0) {
        // Any other HTTP status, 404 or 500 for instance, is reported with its reason phrase and
        // no body.
        r.situacao = RespostaSite::Situacao::Status;
        r.status = st;
        r.textoStatus = QString::fromLatin1(resp->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    } else if (resp->error() == QNetworkReply::ProxyAuthenticationRequiredError) {
        // the proxy refused the tunnel before any answer of the site
        r.situacao = RespostaSite::Situacao::Status;
        r.status = 407;
        r.textoStatus = QStringLiteral("Proxy Authentication Required");
    } else {
        // There was no status and no proxy refusal: no connection, a refused certificate, or a
        // timeout before the headers.
        r.situacao = RespostaSite::Situacao::SemResposta;
    }
    // Only a full success keeps the body. The cause below is chosen by priority: interruption,
    // ceiling (in MB from 1 MB up, in bytes below that), total time, write error, TLS errors, HTTP
    // status, then the reply's error. Example: a tempoTotalMs of 600000 is told as 10 minutes.
    if (r.situacao != RespostaSite::Situacao::Sucesso)
        r.corpo.clear();

    // the cause, for the person at the keyboard
    if (r.situacao == RespostaSite::Situacao::Interrompida)
        r.motivo = QStringLiteral("A transferência foi interrompida a pedido.");
    else if (grandeDemais && op.limiteCorpo >= 1024 * 1024)
        r.motivo = QStringLiteral("O arquivo recebido passou de %1 MB, mais do que qualquer instalador; a transferência "
                                  "foi interrompida.")
                       .arg(megabytes(op.limiteCorpo));
    else if (grandeDemais)
        r.motivo = QStringLiteral("A resposta do site passou de %1 bytes, mais do que o esperado; a transferência foi "
                                  "interrompida.")
                       .arg(op.limiteCorpo);
    else if (tempoEsgotado)
        r.motivo = QStringLiteral("A transferência não terminou em %1 minutos e foi interrompida.")
                       .arg(QString::number(double(op.tempoTotalMs) / 60000.0, 'f', 0));
    else if (escritaFalhou)
        r.motivo = QStringLiteral("Não foi possível gravar o arquivo recebido (%1).").arg(erroEscrita);
    else if (!errosSsl.isEmpty())
        r.motivo = motivoSsl(errosSsl);
    else if (r.situacao == RespostaSite::Situacao::Status)
        r.motivo = QStringLiteral("O site respondeu %1 %2.").arg(QString::number(r.status), r.textoStatus);
    else if (r.situacao != RespostaSite::Situacao::Sucesso)
        r.motivo = motivoRede(*resp, url);
    return r;
}

QString mensagemFalhaSite(const RespostaSite &r)
{
    // Lines are separated by carriage returns alone.
    const QString inicio = QStringLiteral("Ocorreu um erro ao tentar acessar o site da TESORIA.\r");
    switch (r.situacao) {
    // The cause is added after a blank line only when there is one.
    case RespostaSite::Situacao::SemResposta:
        return inicio + QStringLiteral("A conexão com a Internet não foi detectada ou não está funcionando corretamente.")
               + (r.motivo.isEmpty() ? QString() : QStringLiteral("\r\rMotivo: ") + r.motivo);
    case RespostaSite::Situacao::Status:
        // requisitarSite also sets 407 when the proxy refused the tunnel, so both cases get the
        // proxy advice.
        if (r.status == 407)
            return inicio +
                   QStringLiteral("Sua rede possui proxy e este requer autenticação. Consulte o Administrador da rede.");
        return inicio + QStringLiteral("Erro: ") + QString::number(r.status) + u'\r' + QStringLiteral("Mensagem: ") +
               r.textoStatus;
    // Success, a failure after a 200 answer and an interruption build no "Atenção" text; their
    // cause stays in motivo.
    default:
        return QString();
    }
}

ResultadoConsulta ConsultarSite(const QString &aplicativo, bool consulta, const ConfiguracaoRede &rede,
                                const OpcoesRequisicao &op)
{
    ResultadoConsulta res;
    RespostaSite r;
    if (consulta) {
        // The query always keeps its body in memory, whatever destination the caller passed.
        OpcoesRequisicao o = op;
        o.destino = nullptr;
        // The query URL is the configured base with the application identifier appended.
        r = requisitarSite(QUrl(DadosAplicativo(aplicativo, QStringLiteral("cSiteQuery")) + aplicativo), rede, o);
        if (r.situacao == RespostaSite::Situacao::Sucesso)
            res.texto = QString::fromUtf8(r.corpo);
    } else {
        const QString caminho = arquivoExecutavel(QStringLiteral("TempFile"));
        QFile arquivo(caminho);
        // A file left by an earlier download is removed first; Truncate then starts from an empty
        // file.
        QFile::remove(caminho);
        OpcoesRequisicao o = op;
        o.destino = &arquivo;
        if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            // nothing could be received: as a transfer that failed
            r.situacao = RespostaSite::Situacao::FalhaAposResposta;
            r.motivo = QStringLiteral("Não foi possível criar o arquivo %1 (%2).").arg(caminho, arquivo.errorString());
        } else {
            r = requisitarSite(QUrl(DadosAplicativo(aplicativo, QStringLiteral("cDirectDonwload"))), rede, o);
            // Flushing can still fail on the last buffered bytes. That failure turns only a
            // success into a failure and keeps any earlier cause.
            if (!arquivo.flush() && r.situacao == RespostaSite::Situacao::Sucesso) {
                r.situacao = RespostaSite::Situacao::FalhaAposResposta;
                r.motivo = QStringLiteral("Não foi possível gravar o arquivo recebido (%1).").arg(arquivo.errorString());
            }
            arquivo.close();
        }
        // A failed download leaves no partial file behind.
        if (r.situacao == RespostaSite::Situacao::Sucesso)
            res.texto = caminho;
        else
            QFile::remove(caminho);
    }
    res.motivo = r.motivo;
    res.interrompida = r.situacao == RespostaSite::Situacao::Interrompida;
    switch (r.situacao) {
    case RespostaSite::Situacao::Sucesso:
        break;
    case RespostaSite::Situacao::SemResposta:
    case RespostaSite::Situacao::Status:
        // "0" marks a request that got no 200 answer; these two situations also carry the message
        // from mensagemFalhaSite.
        res.texto = QStringLiteral("0");
        res.mensagem = mensagemFalhaSite(r);
        break;
    case RespostaSite::Situacao::FalhaAposResposta:
    case RespostaSite::Situacao::Interrompida:
        // After a 200 answer that failed, or after an interruption, the text is empty, and only
        // motivo and interrompida tell why.
        res.texto.clear();
        break;
    }
    return res;
}

} // namespace kemst
