#pragma once
// Plugs the declaration windows into the main window's hooks (called once at start).
namespace kemst {

class TfrmMain;

void instalarJanelasDeclaracao();
// The main window that created the declaration list (nullptr before).
TfrmMain *janelaPrincipalDeclaracoes();

} // namespace kemst
