/*
 * Desktop helpers shared by the windows: starting an external calculator and opening the
 * configured manual address. Each one reports through interacaoJanelas() when it cannot do its
 * job.
 */
#include "gui/comum/ferramentas.h"

#include "gui/comum/caixas.h"
#include "storage/interacao.h"
#include "storage/configuracoes.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace kemst {

void abrirCalculadora()
{
    // Tries each program name in order. A name not found on the executable search path, or one
    // that fails to start detached, moves on to the next name.
    for (const char *nome : {"gnome-calculator", "kcalc", "mate-calc", "galculator", "qalculate-gtk", "xcalc", "calc"}) {
        const QString exe = QStandardPaths::findExecutable(QString::fromLatin1(nome));
        if (!exe.isEmpty() && QProcess::startDetached(exe, {}))
            return;
    }
    // Reached only when no name in the list could be started.
    interacaoJanelas().aviso(QStringLiteral("Aviso"), QStringLiteral("Calculadora não disponível."));
}

void abrirManualKemst()
{
    const QString url = LerConfigVazio(QStringLiteral("Sistema"), QStringLiteral("Manual")).trimmed();
    if (url.isEmpty()) {
        interacaoJanelas().aviso(QStringLiteral("Aviso"),
                                 QStringLiteral("O endereço do Manual KEM-ST não foi configurado nesta instalação (valor "
                                                "\"Manual\" da seção \"Sistema\" das configurações).\r\r"
                                                "Não é possível abrir o manual."));
        return;
    }
    // fromUserInput turns a bare local path or host name into a file or web URL, so the setting
    // need not carry a scheme.
    const QUrl endereco = QUrl::fromUserInput(url);
    if (!endereco.isValid() || !QDesktopServices::openUrl(endereco))
        interacaoJanelas().erro(QStringLiteral("Erro"),
                                QStringLiteral("Não foi possível abrir o Manual KEM-ST em ") + url
                                    + QStringLiteral(".\r\rVerifique se há um navegador ou leitor de PDF instalado."));
}

} // namespace kemst
