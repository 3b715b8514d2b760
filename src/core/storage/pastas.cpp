#include "pastas.h"

#include <QCoreApplication>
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

bool instalarBancoSeAusente(QString *erro)
{
    const QString destino = arquivoBancoLocal();
    if (QFileInfo::exists(destino))
        return true;
    const QString origem = bancoEntregue();
    QDir().mkpath(QFileInfo(destino).absolutePath());
    const QString tmp = destino + QStringLiteral(".novo");
    QFile::remove(tmp);
    if (!QFile::copy(origem, tmp) || !QFile::rename(tmp, destino)) {
        QFile::remove(tmp);
        if (erro)
            *erro = QStringLiteral("Não foi possível copiar o banco de dados inicial de %1 para %2.").arg(origem, destino);
        return false;
    }
    QFile(destino).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    return true;
}

} // namespace kemst
