/*
 * Carries the close handshake between the updater and the running program over a local socket
 * named from the program's title and the user. In the program, ServidorFechamento listens and
 * turns the lines "FECHAR" and "SAIR" into deferred calls of its callbacks. The close callback
 * gets a way to answer on the same connection. FecharAplicativo, in the updater, sends "FECHAR",
 * reads the answers, and probes with fresh connections until nobody listens.
 */
#include "update/fechamento.h"

#include "platform/instancia_unica.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

namespace kemst {

namespace {

void esperar(int ms)
{
    // A local event loop rather than a sleep, so events keep being handled during the wait.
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
    // Uses the first 24 hex characters of the SHA-256 of the title's UTF-8. This keeps the name
    // short and free of characters taken from the title itself.
    const QString resumo = QString::fromLatin1(
        QCryptographicHash::hash(titulo.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
    const QString nome = QStringLiteral("kemst-%1-%2").arg(identificacaoUsuario(), resumo);
#ifdef Q_OS_UNIX
    return pastaExecucaoUsuario() + u'/' + nome + QStringLiteral(".sock");
#else
    return nome;
#endif
}

ServidorFechamento::ServidorFechamento(const QString &titulo, std::function<void(ResponderFechamento)> fechar,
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
                // Each line is read with a 64-byte limit, and more than 64 unread bytes without a
                // line end abort the connection, so the buffer stays bounded.
                const QByteArray linha = s->readLine(64).trimmed();
                // acted on from the event loop, never inside this handler
                if (linha == "FECHAR" && fechar_) {
                    // The socket deletes itself on disconnect, so the responder holds a guarded
                    // pointer and writes only while the socket is still connected.
                    QPointer<QLocalSocket> ps(s);
                    ResponderFechamento responder = [ps](const QByteArray &r) {
                        if (ps && ps->state() == QLocalSocket::ConnectedState) {
                            ps->write(r + '\n');
                            ps->flush();
                        }
                    };
                    QTimer::singleShot(0, this, [this, responder] { fechar_(responder); });
                } else if (linha == "SAIR" && sair_)
                    QTimer::singleShot(0, this, [this] { sair_(); });
            }
            if (s->bytesAvailable() > 64)
                s->abort();
        });
    }
}

ResultadoFechamento FecharAplicativo(const QString &titulo)
{
    const QString nome = nomeCanalFechamento(titulo);
    // the request's connection stays open for the program's answers
    QLocalSocket pedido;
    pedido.connectToServer(nome);
    if (!pedido.waitForConnected(1000))
        return ResultadoFechamento::NaoAberto;
    pedido.write("FECHAR\n");
    pedido.waitForBytesWritten(1000);
    bool perguntando = false;
    // Each pass waits 50 ms, reads the program's answers, and then probes with a new connection.
    // The loop ends only when no server accepts that connection.
    for (int olhada = 1;; ++olhada) {
        esperar(50);
        while (pedido.canReadLine()) {
            const QByteArray r = pedido.readLine(64).trimmed();
            if (r == "ADIADO")
                return ResultadoFechamento::Adiado;
            if (r == "PERGUNTA")
                perguntando = true;
            else if (r == "FECHANDO")
                perguntando = false;
        }
        // the time the user takes to answer does not count
        if (perguntando)
            olhada = 0;
        // From the 50th look, at least 2.5 s after the last question, every probe also sends
        // "SAIR"; earlier probes only test whether the program still listens.
        if (!falar(nome, olhada >= 50 ? QByteArrayLiteral("SAIR") : QByteArray()))
            break;
    }
    esperar(100);
    return ResultadoFechamento::Fechado;
}

} // namespace kemst
