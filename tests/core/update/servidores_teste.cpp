/*
 * Test helpers that run outside tools as child processes. A Python helper script either serves
 * HTTPS or acts as a proxy, and it announces its listening port on standard output. One extra run
 * of the same script makes a certificate folder that the whole test program shares, and the
 * minisign command-line tool makes key pairs and signatures. SiteTeste keeps the content it serves
 * as files under a root folder, with sibling marker files holding a status answer or an endless
 * body, and it reads back the request log kept in that root. Short tool runs go through one local
 * helper that treats a timeout, a crash or a nonzero exit as failure.
 */
#include "core/update/servidores_teste.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <csignal>

namespace kemst::teste {

namespace {

QString script() { return QStringLiteral(KEMST_SERVIDOR_ATUALIZACAO); }

// Runs a program to completion with standard output and error merged into one channel, so on
// failure erro holds everything the tool printed plus Qt's error text. It waits at most 60 s. A
// timeout, an abnormal exit and a nonzero exit code all return false. An empty pasta keeps the
// current working directory.
bool rodar(const QString &programa, const QStringList &args, QString *erro, const QString &pasta = {})
{
    QProcess p;
    if (!pasta.isEmpty())
        p.setWorkingDirectory(pasta);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (erro)
            *erro = programa + u' ' + args.join(u' ') + QStringLiteral(": ") + QString::fromUtf8(p.readAll()) +
                    p.errorString();
        return false;
    }
    return true;
}

} // namespace

QString python3() { return QStringLiteral(KEMST_PYTHON3); }

ProcessoServidor::~ProcessoServidor() { encerrar(); }

// Any previous helper is stopped first, so a second call replaces the running server and porta()
// never refers to a stale process.
bool ProcessoServidor::iniciar(const QStringList &argumentos, QString *erro)
{
    encerrar();
    processo_ = std::make_unique<QProcess>();
    // Only standard output is captured, because the port announcement is read from it. The
    // helper's standard error passes straight through to the test's own.
    processo_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    processo_->start(python3(), QStringList{script()} + argumentos);
    if (!processo_->waitForStarted(10000)) {
        if (erro)
            *erro = processo_->errorString();
        return false;
    }
    QByteArray saida;
    // Reads until a newline has arrived, or until 15 s pass with no new output. For example,
    // output "PORTA 43817\n" sets porta_ to 43817.
    while (!saida.contains('\n') && processo_->waitForReadyRead(15000))
        saida += processo_->readAllStandardOutput();
    const auto m = QRegularExpression(QStringLiteral("PORTA (\\d+)")).match(QString::fromLatin1(saida));
    if (!m.hasMatch()) {
        if (erro)
            *erro = QStringLiteral("o servidor de teste não anunciou a porta: ") + QString::fromLatin1(saida);
        // A helper that started but announced no port is stopped, so no process is left behind.
        encerrar();
        return false;
    }
    porta_ = quint16(m.captured(1).toUInt());
    return true;
}

// Asks for a graceful stop with SIGTERM and sends SIGKILL only if the process is still running
// after 5 s. Afterwards processo_ is null and porta_ is 0, so calling this again, or on a server
// that never started, does nothing.
void ProcessoServidor::encerrar()
{
    if (!processo_)
        return;
    if (processo_->state() != QProcess::NotRunning) {
        ::kill(pid_t(processo_->processId()), SIGTERM);
        if (!processo_->waitForFinished(5000)) {
            ::kill(pid_t(processo_->processId()), SIGKILL);
            processo_->waitForFinished(5000);
        }
    }
    processo_.reset();
    porta_ = 0;
}

QString pastaCertificados()
{
    // Function-local statics: the folder is created on the first call and lives until the test
    // program exits, so every test shares one certificate authority.
    static QTemporaryDir pasta(QDir::tempPath() + QStringLiteral("/kemst-ac-XXXXXX"));
    static bool feito = false;
    if (!feito) {
        QString erro;
        // If generation fails, feito stays false and the next call tries again. The folder path is
        // returned even then.
        feito = rodar(python3(), {script(), QStringLiteral("certificados"), pasta.path()}, &erro);
        if (!feito)
            qWarning("%s", qPrintable(erro));
    }
    return pasta.path();
}

// The root is created up front, so files can be published before the server starts.
SiteTeste::SiteTeste(const QString &raiz) : raiz_(raiz) { QDir().mkpath(raiz); }

bool SiteTeste::iniciar(QString *erro)
{
    const QString c = pastaCertificados();
    // Helper mode "https", given the root to serve and the server certificate and key from the
    // shared certificate folder.
    return processo.iniciar({QStringLiteral("https"), raiz_, c + QStringLiteral("/servidor.pem"),
                             c + QStringLiteral("/servidor.key")},
                            erro);
}

// Before iniciar succeeds, and after the server is stopped, the port in this address is 0.
QString SiteTeste::endereco() const { return QStringLiteral("https://127.0.0.1:%1").arg(processo.porta()); }

void SiteTeste::publicar(const QString &caminho, const QByteArray &conteudo)
{
    const QString arquivo = raiz_ + caminho;
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    // Publishing content deletes any status answer left at that path, so the next request gets the
    // file again.
    QFile::remove(arquivo + QStringLiteral(".status"));
    QFile f(arquivo);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(conteudo);
}

void SiteTeste::responderStatus(const QString &caminho, const QString &status)
{
    const QString arquivo = raiz_ + caminho + QStringLiteral(".status");
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    QFile f(arquivo);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(status.toUtf8());
}

void SiteTeste::publicarSemFim(const QString &caminho, double pausa)
{
    // The marker file holds the pause as decimal text, for example "0.05".
    const QString arquivo = raiz_ + caminho + QStringLiteral(".infinito");
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    QFile f(arquivo);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(QByteArray::number(pausa));
}

// Deletes the file and both marker files, leaving the path unanswered; the tests then expect a
// 404.
void SiteTeste::remover(const QString &caminho)
{
    QFile::remove(raiz_ + caminho);
    QFile::remove(raiz_ + caminho + QStringLiteral(".status"));
    QFile::remove(raiz_ + caminho + QStringLiteral(".infinito"));
}

QByteArray SiteTeste::pedidos() const
{
    // A missing log reads as an empty array.
    QFile f(raiz_ + QStringLiteral("/_pedidos.log"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Old key files are deleted first so the tool does not stop on existing files, and -W makes a key
// without a password. The public key kept in publica is the last line of chave.pub after trimming,
// which is the base64 line that follows its comment line.
bool ChaveMinisign::gerar(const QString &p, QString *erro)
{
    pasta = p;
    QDir().mkpath(pasta);
    QFile::remove(pasta + QStringLiteral("/chave.pub"));
    QFile::remove(pasta + QStringLiteral("/chave.key"));
    if (!rodar(QStringLiteral(KEMST_MINISIGN),
               {QStringLiteral("-G"), QStringLiteral("-W"), QStringLiteral("-p"), pasta + QStringLiteral("/chave.pub"),
                QStringLiteral("-s"), pasta + QStringLiteral("/chave.key")},
               erro))
        return false;
    QFile f(pasta + QStringLiteral("/chave.pub"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> linhas = f.readAll().trimmed().split('\n');
    publica = QString::fromLatin1(linhas.last().trimmed());
    return true;
}

// -S signs, -m names the file, -x names the output signature path and -t sets the trusted comment.
// -l, added only when legado is set, selects the non-prehashed legacy form.
bool ChaveMinisign::assinar(const QString &arquivo, bool legado, QString *erro, const QString &comentario) const
{
    QStringList a{QStringLiteral("-S"),
                  QStringLiteral("-s"),
                  pasta + QStringLiteral("/chave.key"),
                  QStringLiteral("-m"),
                  arquivo,
                  QStringLiteral("-x"),
                  arquivo + QStringLiteral(".minisig"),
                  QStringLiteral("-t"),
                  comentario};
    if (legado)
        a << QStringLiteral("-l");
    return rodar(QStringLiteral(KEMST_MINISIGN), a, erro);
}

} // namespace kemst::teste
