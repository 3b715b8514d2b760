#include "instalar_atualizacao.h"

#include "fechamento.h"
#include "ganchos.h"
#include "iniciar_atualizador.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace kemst {

void instalarAtualizacao() { ganchosPrincipal().iniciarAtualizador = [] { IniciarAtualizador(); }; }

std::unique_ptr<QObject> instalarServidorFechamento(QWidget *janela)
{
    QPointer<QWidget> alvo(janela);
    // while the window's own closing runs (the copy on exit), a quit request waits for it
    auto fechando = std::make_shared<bool>(false);
    auto fechar = [alvo, fechando] {
        if (!alvo || *fechando)
            return;
        *fechando = true;
        alvo->close();
        *fechando = false;
    };
    auto sair = [fechando] {
        if (!*fechando)
            QCoreApplication::exit(0);
    };
    return std::make_unique<ServidorFechamento>(QCoreApplication::applicationName(), fechar, sair);
}

} // namespace kemst
