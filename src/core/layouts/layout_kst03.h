#pragma once
// The records of layout version 3 ("KST03"): the declaration record "A0", shared by the
// own-system file, the export file and the transmission text, and the annex records
// "A1" to "A4" in their two forms (the own-system form starts with the two-letter type;
// the transmission form with the type followed by "KST03").
#include "layouts/registro_fixo.h"

namespace kemst::registro {

inline constexpr int TamanhoA0Curto = 865;  // without the EC 87/15 extension
inline constexpr int TamanhoA0 = 1031;
inline constexpr int PosicaoFlagEc87 = 866;

const Layout &layoutA0();

// Own-system and export form: "A1"/"A2" 55, "A3" 46, "A4" 48 characters.
const Layout &layoutA1();
const Layout &layoutA2();
const Layout &layoutA3();
const Layout &layoutA4();

// Transmission form: "A1KST03"/"A2KST03" 60, "A3KST03" 51, "A4KST03" 53 characters.
const Layout &layoutEnvioA1();
const Layout &layoutEnvioA2();
const Layout &layoutEnvioA3();
const Layout &layoutEnvioA4();

// The field of a layout that carries a value (nullptr when none does).
const Campo *campoDe(const Layout &l, Alvo a);

} // namespace kemst::registro
