#pragma once
// What every program does on its way to the database, before the engine touches a file:
// the data folder exists before the lock folder is chosen (so the first process of a new
// installation locks where every later one does), there is room on the disk for the
// engine's shared lock files (which the engine maps into memory: a full disk would kill
// the process instead of failing the attachment), and what dead processes of this user
// left behind (working folders, half-written copies) is removed.
#include "platform/processos.h"

#include <QString>
#include <QStringList>

namespace kemst {

// ---- before the first attachment

// Creates the folder of a local database file when it is missing (a new installation),
// so that the lock folder beside it can be chosen from the first start on. Remote
// connection strings are left alone. Empty when fine; else why not, in Portuguese.
QString prepararPastaDoBanco(const QString &caminhoBanco);

// Room the engine needs in its lock folder to start (lock table, events, monitoring).
constexpr qint64 EspacoMinimoTravas = 8LL * 1024 * 1024;
// Tries to reserve `bytes` in the folder (a private file, removed at once). Empty when
// there is room (or the folder cannot be tried for another reason, which the engine then
// reports); else the message that the disk of that folder is full.
QString faltaDeEspaco(const QString &pasta, qint64 bytes = EspacoMinimoTravas);
// The same for the lock folder in use (FIREBIRD_LOCK); empty when none is set.
QString faltaDeEspacoNasTravas();

// ---- who answers

// The questions of this process are answered by a batch (the command line: its answers
// come from its options, such as --sim, not from a person reading them). What asks for a
// person's choice, such as going back to an older copy of the database, then takes the
// way that changes nothing instead.
void definirRespostasEmLote(bool emLote);
bool respostasEmLote();

// ---- leftovers of dead processes

// Removes what processes of this user that no longer run left behind: working folders
// kemst-trabalho-<pid>-* in the temporary folder, half-written copies (*.parcial-<pid>-*)
// beside the database and in the folder of the copies on exit, and the work folder of an
// interrupted file generation (Arquivos/Temp). Answers what was removed.
QStringList removerRestosDeProcessosMortos(const QString &caminhoBanco);

// The marker a file generation leaves in its work folder while it runs.
void marcarPastaDeGeracao(const QString &pasta);

} // namespace kemst
