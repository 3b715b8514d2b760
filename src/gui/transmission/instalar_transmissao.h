#pragma once
// Plugs the generation and export windows into the main window's hooks.
namespace kemst {
void instalarJanelasTransmissao();
} // namespace kemst
