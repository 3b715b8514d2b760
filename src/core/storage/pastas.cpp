#include "storage/pastas.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace kemst {

QString pastaExecutavel()
{
    const QString env = qEnvironmentVariable("KEMST_PLUGINS");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString pastaPrograma()
{
    const QString env = qEnvironmentVariable("KEMST_HOME");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    if (QCoreApplication::instance()) {
        const QString exe = QCoreApplication::applicationDirPath();
        if (QFileInfo(exe).isWritable())
            return exe;
    }
    return QDir::homePath() + QStringLiteral("/.local/share/KEMST3");
}

QString pastaWindows()
{
    const QString env = qEnvironmentVariable("KEMST_WINDIR");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    const QString conf = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!conf.isEmpty() && QFileInfo(conf).isDir())
        return conf;
    return QStringLiteral("/etc");
}

QString arquivoBancoLocal() { return pastaPrograma() + QStringLiteral("/Dados/KEMST.fdb"); }

QString bancoEntregue() { return pastaExecutavel() + QStringLiteral("/banco/KEMST.fdb"); }

QString marcaInstalacao() { return pastaPrograma() + QStringLiteral("/.kemst-instalado"); }

namespace {

void marcarInstalacao()
{
    QFile f(marcaInstalacao());
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.write(QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + '\n');
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
}

// Copies on exit in the program's own Backup folder: this installation has had a database.
bool haCopiasNaInstalacao()
{
    for (const QFileInfo &f : QDir(pastaPrograma() + QStringLiteral("/Backup")).entryInfoList(QDir::Files))
        if (f.suffix().compare(QStringLiteral("zip"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

bool primeiroInicioDaInstalacao()
{
    return !QFileInfo::exists(marcaInstalacao()) && !QFileInfo::exists(arquivoBancoLocal()) && !haCopiasNaInstalacao();
}

bool instalarBancoSeAusente(QString *erro)
{
    const QString destino = arquivoBancoLocal();
    if (QFileInfo::exists(destino)) {
        if (!QFileInfo::exists(marcaInstalacao()))
            marcarInstalacao();
        return true;
    }
    // Only the first start of an installation gets the delivered (empty) database; a
    // database that was there and is gone is a failed connection, never silently an
    // empty one.
    if (!primeiroInicioDaInstalacao())
        return true;
    const QString origem = bancoEntregue();
    QDir().mkpath(QFileInfo(destino).absolutePath());
    // a name of this process: a second first start at the same moment has its own
    const QString tmp = destino + QStringLiteral(".novo-") + QString::number(QCoreApplication::applicationPid());
    QFile::remove(tmp);
    const bool copiou = QFile::copy(origem, tmp);
    // the rename never replaces a database another process put in place meanwhile
    if (copiou && !QFile::rename(tmp, destino) && QFileInfo::exists(destino)) {
        QFile::remove(tmp);
        return true;
    }
    if (!copiou || !QFileInfo::exists(destino)) {
        QFile::remove(tmp);
        if (erro)
            *erro = QStringLiteral("Não foi possível copiar o banco de dados inicial de %1 para %2.").arg(origem, destino);
        return false;
    }
    QFile(destino).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    marcarInstalacao();
    return true;
}

} // namespace kemst
