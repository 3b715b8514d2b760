// The exported entry point: argument checks, then the rule of the state.
#include "consiste_inscricao.h"
#include "regras_estados.h"

#include <algorithm>
#include <string>

extern "C" int32_t KEMST_INSC_CHAMADA ConsisteInscricaoEstadual(const char *numero, const char *sigla)
{
    if (numero == nullptr || sigla == nullptr)
        return KEMST_INSC_ARGUMENTO_NULO;

    // State abbreviations are two letters; "sp" is taken as "SP".
    std::string uf(sigla);
    if (uf.size() != 2)
        return KEMST_INSC_UF_DESCONHECIDA;
    for (char &c : uf) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }

    // The number as typed: digits only. Punctuation, blanks and letters make it invalid,
    // so formats that carry a letter (the "P" of a São Paulo rural producer) are refused.
    const std::string_view digitos(numero);
    const bool soDigitos = !digitos.empty()
        && std::all_of(digitos.begin(), digitos.end(), [](char c) { return c >= '0' && c <= '9'; });

    if (!kemst::inscricao::ufConhecida(uf))
        return KEMST_INSC_UF_DESCONHECIDA;
    if (!soDigitos)
        return KEMST_INSC_INVALIDA;
    return kemst::inscricao::validaPorEstado(digitos, uf) ? KEMST_INSC_VALIDA : KEMST_INSC_INVALIDA;
}
