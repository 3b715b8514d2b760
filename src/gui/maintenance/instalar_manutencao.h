#pragma once
// Plugs the backup, restore and repair windows and the copy on exit into the main
// window's hooks (called once at start).
namespace kemst {
void instalarJanelasManutencao();
} // namespace kemst
