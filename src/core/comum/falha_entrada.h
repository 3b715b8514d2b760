#pragma once
// What the register checks give back when they refuse an entry (a Falha naming the
// register's field), and the text checks they share with the declaration's entries.
#include "comum/falha.h"

#include <QString>
#include <optional>

namespace kemst {

// Result of a save: empty on success, else the first failed check.
template <class Campo>
using ResultadoGravacao = std::optional<Falha<Campo>>;

// Digits only (what a digit box keeps of a typed or pasted text).
QString somenteDigitos(const QString &texto);

// The first character of the text (a whole character, also when outside the basic plane)
// that the database's code page, Windows-1252, cannot hold, or that is a control character
// (NUL to U+001F, U+007F; line breaks are let through with quebrasDeLinha, for the texts
// of several lines); empty when there is none.
QString caractereNaoGravavel(const QString &texto, bool quebrasDeLinha = false);
// The warning that names the field and that character.
QString mensagemNaoGravavel(const QString &nomeCampo, const QString &caractere);

// The text refused in the field named, or nothing: checked before anything is written.
template <class Campo>
std::optional<Falha<Campo>> recusarNaoGravavel(const QString &texto, const QString &nomeCampo, Campo campo)
{
    const QString c = caractereNaoGravavel(texto);
    if (c.isEmpty())
        return std::nullopt;
    return falhaAtencao(mensagemNaoGravavel(nomeCampo, c), campo);
}

} // namespace kemst
