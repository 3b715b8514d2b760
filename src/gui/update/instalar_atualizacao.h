#pragma once
// The main program's side of updates: the start of the updater and the local socket
// on which the updater asks the program to close.
#include <memory>

class QObject;
class QWidget;

namespace kemst {

// Puts IniciarAtualizador behind the main window's hook.
void instalarAtualizacao();

// Listens, under the application's current title, for the updater's requests: "close"
// runs the main window's orderly closing path, "quit" ends the event loop. Kept
// as long as the returned object lives.
std::unique_ptr<QObject> instalarServidorFechamento(QWidget *janela);

} // namespace kemst
