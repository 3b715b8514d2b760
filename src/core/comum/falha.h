#pragma once
// What an entry check gives back to its window when it refuses the input: the message
// to show (empty when the window only has to move the cursor, for example after the user
// answered No to a question), its title and icon, and the field that takes the cursor.
#include "storage/interacao.h"

#include <QString>

namespace kemst {

template <class Campo>
struct Falha {
    QString mensagem;
    QString titulo;
    Icone icone = Icone::Aviso;
    Campo campo{};

    bool temMensagem() const { return !mensagem.isEmpty(); }
    // Shows the message (when there is one) through i.
    void mostrar(Interacao &i) const
    {
        if (temMensagem())
            i.mensagem(titulo, mensagem, icone);
    }
};

template <class Campo>
Falha<Campo> falhaAtencao(const QString &mensagem, Campo campo)
{
    return Falha<Campo>{mensagem, QStringLiteral("Atenção"), Icone::Aviso, campo};
}

// Only the cursor moves; nothing is shown.
template <class Campo>
Falha<Campo> falhaSoCursor(Campo campo)
{
    return Falha<Campo>{QString(), QString(), Icone::Nenhum, campo};
}

} // namespace kemst
