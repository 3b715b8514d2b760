/*
 * Makes a process mark from the pid and a trimmed host name, and reads such marks back out of
 * working file names. This lets a later start tell whether the process that made a file has died
 * on this machine.
 */
#include "platform/processos.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSysInfo>

#include <cerrno>

#ifndef Q_OS_WIN
#include <signal.h>
#endif

namespace kemst {

namespace {

QString maquina()
{
    // Computed once. It keeps only the ASCII letters and digits of the host name, at most 32, so
    // the mark fits the pattern's [A-Za-z0-9]* and holds no '-' that would split it.
    static const QString m = [] {
        QString r;
        for (const QChar c : QSysInfo::machineHostName())
            if (c.isLetterOrNumber() && c.unicode() < 128)
                r += c;
        return r.left(32);
    }();
    return m;
}

qint64 pidAtual() { return QCoreApplication::applicationPid(); }

} // namespace

QString marcaDoProcesso() { return QString::number(pidAtual()) + u'-' + maquina(); }

bool processoVivo(qint64 pid)
{
    if (pid <= 0)
        return false;
    if (pid == pidAtual())
        return true;
#ifdef Q_OS_WIN
    return true; // cannot tell: kept
#else
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

qint64 processoMortoNoNome(const QString &nome)
{
    // "...<marca>-<pid>-<machine>[-<anything>]"
    static const QRegularExpression re(QStringLiteral("-(\\d{1,10})-([A-Za-z0-9]*)(?:-[^/]*)?$"));
    const auto m = re.match(nome);
    // Example: "db.parcial-4321-host-k3x" gives pid 4321 and machine "host". A different machine,
    // or a name with no mark, gives 0.
    if (!m.hasMatch() || m.captured(2) != maquina())
        return 0;
    const qint64 pid = m.captured(1).toLongLong();
    return pid > 0 && !processoVivo(pid) ? pid : 0;
}

} // namespace kemst
