#pragma once
// Plugs the own-system import dialog into the main window's hooks.
namespace kemst {
void instalarImportacaoPropria();
} // namespace kemst
