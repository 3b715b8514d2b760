#pragma once
// The one entry point of DllInscE32.
//
// ConsisteInscricaoEstadual(numero, sigla) checks a state registration number for the
// state abbreviation given (two letters, "SP", "MG", ..., and our home state "QX").
// Both texts are zero-terminated 8-bit texts. The number is taken exactly as typed:
// any character that is not a digit (points, slashes, hyphens, blanks, letters) makes it
// invalid. Returns 0 when the number is valid for the state, non-zero otherwise:
//   1  the number is not a valid registration of that state
//   2  the state abbreviation is unknown
//   3  a null pointer was passed
#include <stdint.h>

#if defined(_WIN32)
#  define KEMST_INSC_EXPORTA __declspec(dllexport)
#  define KEMST_INSC_CHAMADA __stdcall
#else
#  define KEMST_INSC_EXPORTA __attribute__((visibility("default")))
#  define KEMST_INSC_CHAMADA
#endif

#ifdef __cplusplus
extern "C" {
#endif

KEMST_INSC_EXPORTA int32_t KEMST_INSC_CHAMADA ConsisteInscricaoEstadual(const char *numero,
                                                                      const char *sigla);

#ifdef __cplusplus
}
#endif

enum {
    KEMST_INSC_VALIDA = 0,
    KEMST_INSC_INVALIDA = 1,
    KEMST_INSC_UF_DESCONHECIDA = 2,
    KEMST_INSC_ARGUMENTO_NULO = 3
};
