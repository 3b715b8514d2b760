#pragma once
// The first failed check of an entry window, as data: the window shows the message and
// puts the cursor in the field named.
#include "interacao.h"

#include <QString>
#include <optional>

namespace kemst {

struct FalhaEntrada {
    QString mensagem;
    QString titulo;
    Icone icone = Icone::Aviso;
    int campo = 0;               // the register's field enumeration; 0 = none
    bool operator==(const FalhaEntrada &) const = default;
};

// Result of a save: empty on success.
using ResultadoGravacao = std::optional<FalhaEntrada>;

// The text without every character of `tirar`.
QString semCaracteres(QString texto, const QString &tirar);
// Digits only (what a digit box keeps of a typed or pasted text).
QString somenteDigitos(const QString &texto);

// The first character of the text (a whole character, also when outside the basic plane)
// that the database's code page, Windows-1252, cannot hold; empty when there is none.
QString caractereNaoGravavel(const QString &texto);
// The warning that names the field and that character.
QString mensagemNaoGravavel(const QString &nomeCampo, const QString &caractere);
// The text refused in the field named, or nothing: checked before anything is written.
std::optional<FalhaEntrada> recusarNaoGravavel(const QString &texto, const QString &nomeCampo, int campo);

} // namespace kemst
