#pragma once
// The helps any window offers: the calculator of the desktop and the KEM-ST manual.
namespace kemst {

// Starts the first calculator found on this system; without one, says so.
void abrirCalculadora();
// Opens the manual at the address of the setting "Sistema"/"Manual"; says why when it cannot.
void abrirManualKemst();

} // namespace kemst
