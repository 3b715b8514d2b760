#pragma once
// Plugs the options dialog into the main window's hooks.
namespace kemst {
void instalarOpcoes();
} // namespace kemst
