#include "gui/update/servidor_fechamento.h"

#include "gui/comum/caixas.h"
#include "update/fechamento.h"
#include "storage/interacao.h"

#include <QApplication>
#include <QPointer>
#include <QSplashScreen>
#include <QTimer>
#include <QWidget>

namespace kemst {

namespace {

// The visible windows other than the main one (an editor, a dialog, a question): work
// that may not be saved yet.
QList<QWidget *> outrasJanelas(const QWidget *principal)
{
    QList<QWidget *> l;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != principal && w->isVisible() && !qobject_cast<QSplashScreen *>(w))
            l << w;
    return l;
}

struct EstadoFechamento {
    bool fechando = false; // the main window's closing path runs
    bool perguntando = false; // the user is being asked
    QTimer *fecharJanelas = nullptr;
};

} // namespace

const QString TextoFecharParaAtualizar =
    QStringLiteral("Uma nova versão do KEM-ST está pronta para ser instalada e o programa precisa ser fechado.\r"
                   "Há janelas abertas: as alterações que não foram salvas nelas serão descartadas.\r\r"
                   "Fechar o KEM-ST agora e instalar a atualização?\r"
                   "(Não: o KEM-ST continua aberto e a atualização fica para outra vez.)");

std::unique_ptr<QObject> instalarServidorFechamento(QWidget *janela)
{
    QPointer<QWidget> alvo(janela);
    auto estado = std::make_shared<EstadoFechamento>();
    auto fecharPrincipal = [alvo, estado] {
        if (!alvo)
            return;
        estado->fechando = true;
        alvo->close();
        estado->fechando = false;
    };
    auto fechar = [alvo, estado, fecharPrincipal](const ResponderFechamento &responder) {
        if (!alvo || estado->fechando || estado->perguntando || (estado->fecharJanelas && estado->fecharJanelas->isActive())) {
            responder(estado->perguntando ? QByteArrayLiteral("PERGUNTA") : QByteArrayLiteral("FECHANDO"));
            return;
        }
        if (outrasJanelas(alvo).isEmpty()) {
            // nothing open but the main window: its own closing path, as the user's click
            responder(QByteArrayLiteral("FECHANDO"));
            fecharPrincipal();
            return;
        }
        // An editor or a dialog is open: the user decides. Closing it is the same as its
        // "Cancelar" (what was not saved is undone), so the main window's commit writes
        // nothing the user did not save.
        responder(QByteArrayLiteral("PERGUNTA"));
        estado->perguntando = true;
        bool sim = false;
        try {
            sim = interacaoJanelas().perguntaNao(QStringLiteral("Atenção"), TextoFecharParaAtualizar);
        } catch (...) {
            sim = false;
        }
        estado->perguntando = false;
        if (!alvo)
            return;
        if (!sim) {
            responder(QByteArrayLiteral("ADIADO"));
            return;
        }
        responder(QByteArrayLiteral("FECHANDO"));
        // the windows from the topmost down, each from the event loop once the one above
        // it has returned, then the main window
        if (!estado->fecharJanelas) {
            estado->fecharJanelas = new QTimer(alvo);
            estado->fecharJanelas->setInterval(50);
            QObject::connect(estado->fecharJanelas, &QTimer::timeout, alvo, [alvo, estado, fecharPrincipal] {
                if (!alvo)
                    return;
                if (QWidget *modal = QApplication::activeModalWidget()) {
                    modal->close();
                    return;
                }
                const QList<QWidget *> outras = outrasJanelas(alvo);
                if (!outras.isEmpty()) {
                    for (QWidget *w : outras)
                        w->close();
                    return;
                }
                estado->fecharJanelas->stop();
                fecharPrincipal();
            });
        }
        estado->fecharJanelas->start();
    };
    auto sair = [estado] {
        // never while the user is asked or the main window's own closing runs
        if (!estado->fechando && !estado->perguntando)
            QCoreApplication::exit(0);
    };
    return std::make_unique<ServidorFechamento>(QCoreApplication::applicationName(), fechar, sair);
}

} // namespace kemst
