# Runs one fuzz target for CTest (cmake -P). Always: every input of the seed and
# regression corpora once. With libFuzzer and KEMST_FUZZ_SEGUNDOS=N in the environment:
# then N seconds of new inputs, starting from a copy of both corpora kept in the build
# folder (the source tree is never written); an input that breaks a rule is left in
# TRABALHO/falhas/ for scripts/fuzz to offer to the regression corpus.
foreach(v ALVO NOME SEMENTE REGRESSAO TRABALHO MAX_LEN MEMORIA_MB)
  if("${${v}}" STREQUAL "")
    message(FATAL_ERROR "rodar_alvo.cmake: falta ${v}")
  endif()
endforeach()

set(pastas)
foreach(p "${SEMENTE}" "${REGRESSAO}")
  if(IS_DIRECTORY "${p}")
    list(APPEND pastas "${p}")
  endif()
endforeach()
if(NOT pastas)
  message(FATAL_ERROR "${NOME}: nenhum corpus em ${SEMENTE} nem em ${REGRESSAO}")
endif()

# The memory rule: libFuzzer's RSS limit covers the sanitizers' own use; the malloc
# limit is the target's stated bound.
set(limites -rss_limit_mb=2048 -malloc_limit_mb=${MEMORIA_MB} -max_len=${MAX_LEN} -timeout=25)

if(LIBFUZZER)
  # -runs=0: the corpora's inputs once each, no new ones
  execute_process(COMMAND "${ALVO}" ${limites} -runs=0 ${pastas} RESULT_VARIABLE rc)
else()
  execute_process(COMMAND "${ALVO}" ${pastas} RESULT_VARIABLE rc)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NOME}: o corpus falhou (${rc})")
endif()

set(segundos "$ENV{KEMST_FUZZ_SEGUNDOS}")
if(segundos STREQUAL "" OR segundos STREQUAL "0")
  return()
endif()
if(NOT segundos MATCHES "^[0-9]+$")
  message(FATAL_ERROR "KEMST_FUZZ_SEGUNDOS deve ser um número de segundos: \"${segundos}\"")
endif()
if(NOT LIBFUZZER)
  message(STATUS "${NOME}: KEMST_FUZZ_SEGUNDOS pede a busca de entradas novas, que só a construção "
                 "com KEMST_FUZZ=ON (clang, scripts/fuzz) faz; aqui só os corpora foram executados.")
  return()
endif()

set(corpus "${TRABALHO}/corpus")
set(falhas "${TRABALHO}/falhas")
file(MAKE_DIRECTORY "${corpus}" "${falhas}")
foreach(p ${pastas})
  file(GLOB entradas "${p}/*")
  if(entradas)
    file(COPY ${entradas} DESTINATION "${corpus}")
  endif()
endforeach()
execute_process(COMMAND "${ALVO}" ${limites} -max_total_time=${segundos} -print_final_stats=1
                        -artifact_prefix=${falhas}/ "${corpus}"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(GLOB achados "${falhas}/*")
  message(FATAL_ERROR "${NOME}: a busca achou uma falha (${rc}); entrada(s) em ${falhas}: ${achados}")
endif()
