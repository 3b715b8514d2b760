#include "update/iniciar_atualizador.h"

#include "update/aplicativos.h"
#include "storage/auxiliares.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace kemst {

QStringList argumentosAtualizador(const QString &titulo)
{
    return {QStringLiteral("KEMST3"), textoVersao(VersaoPrograma(), 4), titulo};
}

void IniciarAtualizador()
{
    // an unattended run (the tests, a batch session) never starts the updater
    if (!qEnvironmentVariableIsEmpty("KEMST_SEM_ATUALIZADOR"))
        return;
    const QString exe = arquivoExecutavel(QStringLiteral("pRenovo"));
    if (!QFileInfo(exe).isFile())
        return;
    QProcess::startDetached(exe, argumentosAtualizador(QCoreApplication::applicationName()), QFileInfo(exe).absolutePath());
}

} // namespace kemst
