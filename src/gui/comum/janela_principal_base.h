#pragma once
// What the dialogs of the start may ask of the main window without naming it: its
// folder sits above every window folder, so they know it only through this base.
#include <QMainWindow>

namespace kemst {

class JanelaPrincipalBase : public QMainWindow {
public:
    using QMainWindow::QMainWindow;
    // The database-problem dialog ends with "Iniciar o Aplicativo": the start goes on
    // as if the first connection had worked.
    virtual void pedirInicioCompleto() = 0;
    // The program ends without the copy made on exit.
    virtual void definirSemCopiaAoSair(bool s) = 0;
};

} // namespace kemst
