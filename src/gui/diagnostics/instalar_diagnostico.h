#pragma once
// Plugs the diagnostics wizard and the database-problem dialog into the main window's
// hooks (called once at start).
namespace kemst {

void instalarDiagnostico();

} // namespace kemst
