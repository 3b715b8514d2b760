#include "instancia_unica.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace kemst {

QString InstanciaUnica::caminho(const QString &nome)
{
    QString base = qEnvironmentVariable("KEMST_RUNTIME");
    if (base.isEmpty())
        base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty())
        base = QDir::tempPath();
    QDir().mkpath(base);
    return base + u'/' + nome + QStringLiteral(".lock");
}

InstanciaUnica::InstanciaUnica(const QString &nome) : trava_(std::make_unique<QLockFile>(caminho(nome)))
{
    trava_->setStaleLockTime(0); // only a dead owner makes the lock stale
}

InstanciaUnica::~InstanciaUnica() = default;

bool InstanciaUnica::obter() { return trava_->tryLock(0); }

} // namespace kemst
