#pragma once
// The main program's side of updates: the local socket on which the updater asks the
// program to close.
#include <QString>
#include <memory>

class QObject;
class QWidget;

namespace kemst {

// Listens, under the application's current title, for the updater's requests: "close"
// runs the main window's orderly closing path, "quit" ends the event loop. Kept
// as long as the returned object lives. With other windows open (an editor with edits
// not saved) the user is asked first (TextoFecharParaAtualizar, "Não" preselected):
// "Não" keeps the program open and the updater postpones the update; "Sim" closes the
// windows from the topmost down, each as its "Cancelar" does, then the main window.
extern const QString TextoFecharParaAtualizar;
std::unique_ptr<QObject> instalarServidorFechamento(QWidget *janela);

} // namespace kemst
