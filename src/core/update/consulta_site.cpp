#include "consulta_site.h"

#include "aplicativos.h"
#include "cifra.h"
#include "configuracoes.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

namespace kemst {

ConfiguracaoRede ConfiguracaoRede::lerConfig()
{
    ConfiguracaoRede r;
    const QString p = QStringLiteral("Proxy");
    r.proxyAtivo = LerConfigVazio(p, QStringLiteral("Ativo")) == u"Sim";
    r.proxyServidor = LerConfigVazio(p, QStringLiteral("Servidor")).trimmed();
    bool ok = false;
    const uint porta = LerConfigVazio(p, QStringLiteral("Porta")).trimmed().toUInt(&ok, 10);
    r.proxyPorta = ok && porta <= 65535 ? quint16(porta) : 0;
    r.proxyUsuario = LerConfigVazio(p, QStringLiteral("User"));
    r.proxySenha = DecodeStringConfig(chaveCifra(), LerConfigVazio(p, QStringLiteral("Pass")));
    r.certificadosAdicionais = kemst::certificadosAdicionais();
    return r;
}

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
    req.setTransferTimeout(op.tempoLimiteMs);
    // only adds authorities: the server's certificate is always verified
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    if (!rede.certificadosAdicionais.isEmpty()) {
        const auto extras = QSslCertificate::fromPath(rede.certificadosAdicionais, QSsl::Pem);
        if (!extras.isEmpty())
            ssl.addCaCertificates(extras);
    }
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    req.setSslConfiguration(ssl);

    QNetworkReply *resp = nam.get(req);
    bool escritaFalhou = false;
    bool interrompida = false;
    bool grandeDemais = false;
    auto status = [&] { return resp->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };
    auto ler = [&] {
        const QByteArray dados = resp->readAll();
        if (status() != 200 || escritaFalhou)
            return;
        if (op.destino) {
            if (op.destino->write(dados) != dados.size()) {
                escritaFalhou = true;
                resp->abort();
            }
        } else {
            r.corpo += dados;
            if (op.limiteCorpo >= 0 && r.corpo.size() > op.limiteCorpo) {
                grandeDemais = true;
                resp->abort();
            }
        }
    };
    QEventLoop laco;
    QObject::connect(resp, &QNetworkReply::readyRead, &laco, ler);
    if (op.progresso)
        QObject::connect(resp, &QNetworkReply::downloadProgress, &laco, [&](qint64 recebidos, qint64 total) {
            if (status() == 200)
                op.progresso(recebidos, total);
        });
    QObject::connect(resp, &QNetworkReply::finished, &laco, &QEventLoop::quit);
    QTimer vigia;
    if (op.interromper) {
        vigia.setInterval(100);
        QObject::connect(&vigia, &QTimer::timeout, &laco, [&] {
            if (!interrompida && op.interromper()) {
                interrompida = true;
                resp->abort();
            }
        });
        vigia.start();
    }
    if (!resp->isFinished())
        laco.exec();
    vigia.stop();
    ler();

    const int st = status();
    r.detalhe = resp->errorString();
    if (interrompida) {
        r.situacao = RespostaSite::Situacao::Interrompida;
    } else if (st == 200) {
        r.status = 200;
        r.textoStatus = QString::fromLatin1(resp->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
        r.situacao = escritaFalhou || grandeDemais || resp->error() != QNetworkReply::NoError
                         ? RespostaSite::Situacao::FalhaAposResposta
                         : RespostaSite::Situacao::Sucesso;
    } else if (st > 0) {
        r.situacao = RespostaSite::Situacao::Status;
        r.status = st;
        r.textoStatus = QString::fromLatin1(resp->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    } else if (resp->error() == QNetworkReply::ProxyAuthenticationRequiredError) {
        // the proxy refused the tunnel before any answer of the site
        r.situacao = RespostaSite::Situacao::Status;
        r.status = 407;
        r.textoStatus = QStringLiteral("Proxy Authentication Required");
    } else {
        r.situacao = RespostaSite::Situacao::SemResposta;
    }
    if (r.situacao != RespostaSite::Situacao::Sucesso)
        r.corpo.clear();
    return r;
}

QString mensagemFalhaSite(const RespostaSite &r)
{
    const QString inicio = QStringLiteral("Ocorreu um erro ao tentar acessar o site da TESORIA.\r");
    switch (r.situacao) {
    case RespostaSite::Situacao::SemResposta:
        return inicio + QStringLiteral("A conexão com a Internet não foi detectada ou não está funcionando corretamente.");
    case RespostaSite::Situacao::Status:
        if (r.status == 407)
            return inicio +
                   QStringLiteral("Sua rede possui proxy e este requer autenticação. Consulte o Administrador da rede.");
        return inicio + QStringLiteral("Erro: ") + QString::number(r.status) + u'\r' + QStringLiteral("Mensagem: ") +
               r.textoStatus;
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
        OpcoesRequisicao o = op;
        o.destino = nullptr;
        r = requisitarSite(QUrl(DadosAplicativo(aplicativo, QStringLiteral("cSiteQuery")) + aplicativo), rede, o);
        if (r.situacao == RespostaSite::Situacao::Sucesso)
            res.texto = QString::fromUtf8(r.corpo);
    } else {
        const QString caminho = arquivoExecutavel(QStringLiteral("TempFile"));
        QFile arquivo(caminho);
        QFile::remove(caminho);
        OpcoesRequisicao o = op;
        o.destino = &arquivo;
        if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            // nothing could be received: as a transfer that failed
            r.situacao = RespostaSite::Situacao::FalhaAposResposta;
        } else {
            r = requisitarSite(QUrl(DadosAplicativo(aplicativo, QStringLiteral("cDirectDonwload"))), rede, o);
            if (!arquivo.flush())
                r.situacao = RespostaSite::Situacao::FalhaAposResposta;
            arquivo.close();
        }
        if (r.situacao == RespostaSite::Situacao::Sucesso)
            res.texto = caminho;
        else
            QFile::remove(caminho);
    }
    switch (r.situacao) {
    case RespostaSite::Situacao::Sucesso:
        break;
    case RespostaSite::Situacao::SemResposta:
    case RespostaSite::Situacao::Status:
        res.texto = QStringLiteral("0");
        res.mensagem = mensagemFalhaSite(r);
        break;
    case RespostaSite::Situacao::FalhaAposResposta:
    case RespostaSite::Situacao::Interrompida:
        res.texto.clear();
        break;
    }
    return res;
}

} // namespace kemst
