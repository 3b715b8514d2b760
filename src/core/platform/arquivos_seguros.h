#pragma once
// Files that hold the user's data: written completely before they take a name, readable
// by the user only, and replaced in one step so that a crash leaves the old file or the
// new one, never a piece.
#include <QString>

namespace kemst {

// Puts origem in the place of destino in one step (rename over it; both in the same
// folder or file system). false and *erro filled when it could not be done.
bool substituirArquivo(const QString &origem, const QString &destino, QString *erro = nullptr);

// Forces what was written to a file (or the entries of a folder) onto the disk.
bool sincronizarNoDisco(const QString &caminho);

// Readable and writable by the owner only: 0600 for files, 0700 for folders.
bool somenteDono(const QString &caminho);

// Creates the folder (and its parents) when missing; the folder itself gets 0700 when
// it is created here.
bool criarPastaPrivada(const QString &pasta);

// Copies origem to destino through a working file of its own beside destino, forced to
// disk and then renamed over destino. The copy gets 0600. A failure (a full disk, a
// folder that refuses writes) leaves destino as it was and no working file behind.
bool copiarComSeguranca(const QString &origem, const QString &destino, QString *erro = nullptr);

// Gives para the permissions and the group of de (a database file rebuilt under another
// name keeps what the users sharing it need).
void copiarModoEGrupo(const QString &de, const QString &para);

// A name beside arquivo that no other file has: arquivo + "." + marca + "-", the process
// (marcaDoProcesso) and a random part.
QString nomeDeTrabalho(const QString &arquivo, const QString &marca);

} // namespace kemst
