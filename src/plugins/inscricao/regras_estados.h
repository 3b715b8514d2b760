#pragma once
// Check-digit rules of the state registrations, one per federative unit.
#include <string_view>

namespace kemst::inscricao {

// The abbreviation (two upper-case letters) names a state this library knows.
bool ufConhecida(std::string_view sigla);

// The digits form a valid registration of the state; false for an unknown state.
// `digitos` must hold digits only (the caller has checked it).
bool validaPorEstado(std::string_view digitos, std::string_view sigla);

} // namespace kemst::inscricao
