#include "fechamento.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace kemst {

namespace {

QString usuario()
{
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

void esperar(int ms)
{
    QEventLoop laco;
    QTimer::singleShot(ms, &laco, &QEventLoop::quit);
    laco.exec();
}

// Connects and, when asked, sends one request. False when nobody listens.
bool falar(const QString &nome, const QByteArray &pedido)
{
    QLocalSocket s;
    s.connectToServer(nome);
    if (!s.waitForConnected(1000))
        return false;
    if (!pedido.isEmpty()) {
        s.write(pedido + '\n');
        s.waitForBytesWritten(1000);
    }
    s.disconnectFromServer();
    if (s.state() != QLocalSocket::UnconnectedState)
        s.waitForDisconnected(100);
    return true;
}

} // namespace

QString nomeCanalFechamento(const QString &titulo)
{
    const QString resumo = QString::fromLatin1(
        QCryptographicHash::hash(titulo.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
    const QString nome = QStringLiteral("kemst-%1-%2").arg(usuario(), resumo);
#ifdef Q_OS_UNIX
    QString base = qEnvironmentVariable("KEMST_RUNTIME");
    if (base.isEmpty())
        base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty())
        base = QDir::tempPath();
    QDir().mkpath(base);
    return base + u'/' + nome + QStringLiteral(".sock");
#else
    return nome;
#endif
}

ServidorFechamento::ServidorFechamento(const QString &titulo, std::function<void()> fechar,
                                       std::function<void()> sair, QObject *pai)
    : QObject(pai), nome_(nomeCanalFechamento(titulo)), servidor_(new QLocalServer(this)), fechar_(std::move(fechar)),
      sair_(std::move(sair))
{
    servidor_->setSocketOptions(QLocalServer::UserAccessOption);
    // a socket file left by a program that died; a live one of this user and title
    // cannot exist, as the program runs once
    if (!servidor_->listen(nome_)) {
        QLocalServer::removeServer(nome_);
        servidor_->listen(nome_);
    }
    connect(servidor_, &QLocalServer::newConnection, this, &ServidorFechamento::atender);
}

ServidorFechamento::~ServidorFechamento() { servidor_->close(); }

bool ServidorFechamento::ouvindo() const { return servidor_->isListening(); }

void ServidorFechamento::atender()
{
    while (QLocalSocket *s = servidor_->nextPendingConnection()) {
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QLocalSocket::readyRead, this, [this, s] {
            while (s->canReadLine()) {
                const QByteArray linha = s->readLine(64).trimmed();
                // acted on from the event loop, never inside this handler
                if (linha == "FECHAR" && fechar_)
                    QTimer::singleShot(0, this, [this] { fechar_(); });
                else if (linha == "SAIR" && sair_)
                    QTimer::singleShot(0, this, [this] { sair_(); });
            }
            if (s->bytesAvailable() > 64)
                s->abort();
        });
    }
}

bool FecharAplicativo(const QString &titulo)
{
    const QString nome = nomeCanalFechamento(titulo);
    if (!falar(nome, QByteArrayLiteral("FECHAR")))
        return false;
    for (int olhada = 1;; ++olhada) {
        esperar(50);
        if (!falar(nome, olhada >= 50 ? QByteArrayLiteral("SAIR") : QByteArray()))
            break;
    }
    esperar(100);
    return true;
}

} // namespace kemst
