/*
 * Starts a private Firebird server for tests. iniciar builds a temporary root holding copies of
 * the system's intl files, message file, plugin config and security database, writes a
 * firebird.conf for a free loopback port, and sets SYSDBA's password through isql-fb without a
 * running server. It then calls subir, which launches the server and polls the port until it
 * accepts connections. The environment stored on proc_ in iniciar is reused by every later subir,
 * so iniciar must run first; parar stops the process for reiniciar and the destructor.
 */
#include "core/storage/servidor_teste.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace kemst::teste {

namespace {

const QString Sistema = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");

// Listening on port 0 makes the OS pick a free loopback port. It returns 0 if listen fails. The
// listener closes when s is destroyed, before the server binds that port.
int portaLivre()
{
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0))
        return 0;
    return s.serverPort();
}

// QFile::copy does not overwrite an existing target, so the old file is removed first.
bool copiar(const QString &de, const QString &para)
{
    QFile::remove(para);
    return QFile::copy(de, para);
}

} // namespace

ServidorFirebirdTeste::ServidorFirebirdTeste() : dir_(QDir::tempPath() + QStringLiteral("/kemst-servidor-XXXXXX")) {}

ServidorFirebirdTeste::~ServidorFirebirdTeste() { parar(); }

bool ServidorFirebirdTeste::iniciar()
{
    const QString raiz = dir_.path();
    QDir().mkpath(raiz + QStringLiteral("/intl"));
    QDir().mkpath(raiz + QStringLiteral("/lock"));
    porta_ = portaLivre();
    QString seguranca = QStringLiteral("/var/lib/firebird/3.0/system/security3.fdb");
    if (!copiar(Sistema + QStringLiteral("/intl/libfbintl.so"), raiz + QStringLiteral("/intl/libfbintl.so"))
        || !copiar(Sistema + QStringLiteral("/intl/fbintl.conf"), raiz + QStringLiteral("/intl/fbintl.conf"))
        || !copiar(Sistema + QStringLiteral("/firebird.msg"), raiz + QStringLiteral("/firebird.msg"))
        || !copiar(Sistema + QStringLiteral("/plugins.conf"), raiz + QStringLiteral("/plugins.conf"))
        || !copiar(seguranca, raiz + QStringLiteral("/security3.fdb"))) {
        erro_ = QStringLiteral("arquivos do Firebird ausentes (firebird3.0-server instalado?)");
        return false;
    }
    QFile::setPermissions(raiz + QStringLiteral("/security3.fdb"), QFile::ReadOwner | QFile::WriteOwner);
    QFile::link(Sistema + QStringLiteral("/plugins"), raiz + QStringLiteral("/plugins"));
    {
        QFile conf(raiz + QStringLiteral("/firebird.conf"));
        if (!conf.open(QIODevice::WriteOnly))
            return false;
        conf.write(QStringLiteral("RemoteBindAddress = 127.0.0.1\nRemoteServicePort = %1\nServerMode = Super\n"
                                  "SecurityDatabase = %2/security3.fdb\nGuardianOption = 0\n")
                       .arg(porta_)
                       .arg(raiz)
                       .toUtf8());
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // FIREBIRD points both isql-fb and the server at the private root, and FIREBIRD_LOCK keeps
    // their lock files there too.
    env.insert(QStringLiteral("FIREBIRD"), raiz);
    env.insert(QStringLiteral("FIREBIRD_LOCK"), raiz + QStringLiteral("/lock"));
    // SYSDBA's password in the private security database (embedded access)
    QProcess isql;
    isql.setProcessEnvironment(env);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                           raiz + QStringLiteral("/security3.fdb")});
    if (!isql.waitForStarted(10000)) {
        erro_ = QStringLiteral("isql-fb não encontrado");
        return false;
    }
    // closeWriteChannel sends end of input, so isql-fb ends after QUIT even if a statement fails.
    isql.write(QStringLiteral("CREATE OR ALTER USER SYSDBA PASSWORD '%1' USING PLUGIN Srp;\nCOMMIT;\nQUIT;\n").arg(senha()).toUtf8());
    isql.closeWriteChannel();
    isql.waitForFinished(30000);
    if (isql.exitCode() != 0) {
        erro_ = QStringLiteral("isql-fb: ") + QString::fromUtf8(isql.readAllStandardError());
        return false;
    }
    // MergedChannels lets subir report stderr and stdout together with a single readAll when the
    // server dies.
    proc_.setProcessEnvironment(env);
    proc_.setProcessChannelMode(QProcess::MergedChannels);
    return subir();
}

bool ServidorFirebirdTeste::reiniciar()
{
    parar();
    return subir();
}

bool ServidorFirebirdTeste::subir()
{
    if (ocultas_.isEmpty()) {
        proc_.start(QStringLiteral("/usr/sbin/firebird"), {});
    } else {
        // a mount namespace of its own, with an empty folder over each hidden one
        QStringList args{QStringLiteral("-m"),
                         QStringLiteral("--propagation"),
                         QStringLiteral("private"),
                         QStringLiteral("sh"),
                         QStringLiteral("-c"),
                         QStringLiteral("for p; do mount -t tmpfs kemst-oculta \"$p\" || exit 97; done; exec /usr/sbin/firebird"),
                         QStringLiteral("sh")};
        args += ocultas_;
        proc_.start(QStringLiteral("unshare"), args);
    }
    if (!proc_.waitForStarted(10000)) {
        erro_ = QStringLiteral("/usr/sbin/firebird não iniciou");
        return false;
    }
    // The loop tries up to 100 times, each a 100 ms connect attempt followed by a 100 ms sleep, so
    // it waits roughly 20 s at most. It stops early with the server's output if the process exits.
    for (int k = 0; k < 100; ++k) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(porta_));
        if (s.waitForConnected(100))
            return true;
        if (proc_.state() != QProcess::Running) {
            erro_ = QStringLiteral("o servidor terminou: ") + QString::fromUtf8(proc_.readAll());
            return false;
        }
        QThread::msleep(100);
    }
    erro_ = QStringLiteral("o servidor não abriu a porta %1").arg(porta_);
    return false;
}

void ServidorFirebirdTeste::parar()
{
    if (proc_.state() != QProcess::NotRunning) {
        // terminate asks the server to stop. kill is used only if it is still running after 5 s.
        proc_.terminate();
        if (!proc_.waitForFinished(5000)) {
            proc_.kill();
            proc_.waitForFinished(5000);
        }
    }
}

} // namespace kemst::teste
