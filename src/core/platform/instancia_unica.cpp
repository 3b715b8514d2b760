/*
 * Builds a lock file path for each user from the runtime folder, the lock's name and the user's
 * identity, and wraps a QLockFile there that is taken without waiting. The lock counts as free
 * again only when the process holding it has died.
 */
#include "platform/instancia_unica.h"

#include <QDir>
#include <QLockFile>

#ifdef Q_OS_UNIX
#include <unistd.h>
#else
#include <QRegularExpression>
#endif

namespace kemst {

QString identificacaoUsuario()
{
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    QString u = qEnvironmentVariable("USERNAME");
    // On Windows, any character other than a letter, digit, '_', '.' or '-' becomes '_', so a user
    // name such as "a b" gives "a_b" and stays one part of the lock name.
    u.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    return u;
#endif
}

QString pastaExecucaoUsuario()
{
    QString base = qEnvironmentVariable("KEMST_RUNTIME");
    if (base.isEmpty())
        base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty())
        base = QDir::tempPath();
    QDir().mkpath(base);
    return base;
}

QString InstanciaUnica::caminho(const QString &nome)
{
    // Example: nome "kemst" for uid 1000 under "/run/user/1000" gives
    // "/run/user/1000/kemst-1000.lock".
    return pastaExecucaoUsuario() + u'/' + nome + u'-' + identificacaoUsuario() + QStringLiteral(".lock");
}

InstanciaUnica::InstanciaUnica(const QString &nome) : trava_(std::make_unique<QLockFile>(caminho(nome)))
{
    trava_->setStaleLockTime(0); // only a dead owner makes the lock stale
}

InstanciaUnica::~InstanciaUnica() = default;

bool InstanciaUnica::obter() { return trava_->tryLock(0); }

} // namespace kemst
