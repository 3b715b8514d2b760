# `cmake --install` lays out one program tree:
#   <prefix>/<KEMST_PASTA_PROGRAMAS>/  ProjetoKemSt, pRenovo, kemst, DllInscE32.so,
#                                      GerarMidiaQXD.so, firebird/ (the programs' Firebird
#                                      root), FBInstall/firebird/ (its pristine copy) and
#                                      banco/KEMST.fdb (the delivered database)
#   <prefix>/bin/                      ProjetoKemSt and kemst, links into that folder
# Only these named files: never a data folder (Dados/, Backup/, Arquivos/, DiagLOG.txt)
# that a run from the build tree may have left in build/bin, nor the test databases.
include(GNUInstallDirs)
set(KEMST_PASTA_PROGRAMAS "${CMAKE_INSTALL_LIBDIR}/kemst" CACHE STRING
    "Folder of the programs under the installation prefix")

install(TARGETS ProjetoKemSt pRenovo kemst RUNTIME DESTINATION ${KEMST_PASTA_PROGRAMAS})
install(TARGETS DllInscE32 GerarMidiaQXD LIBRARY DESTINATION ${KEMST_PASTA_PROGRAMAS})
# the roots keep their link to the system's Firebird plug-ins as a link
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/firebird DESTINATION ${KEMST_PASTA_PROGRAMAS} USE_SOURCE_PERMISSIONS)
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/FBInstall/firebird DESTINATION ${KEMST_PASTA_PROGRAMAS}/FBInstall
        USE_SOURCE_PERMISSIONS)
install(FILES ${CMAKE_BINARY_DIR}/bin/banco/KEMST.fdb DESTINATION ${KEMST_PASTA_PROGRAMAS}/banco
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# the programs on the PATH, as links (each finds its folder through the link's target)
foreach(_programa ProjetoKemSt kemst)
  install(CODE "
    set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${_bin}\")
    file(RELATIVE_PATH _alvo \"\${_bin}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KEMST_PASTA_PROGRAMAS}/${_programa}\")
    file(REMOVE \"\${_bin}/${_programa}\")
    file(CREATE_LINK \"\${_alvo}\" \"\${_bin}/${_programa}\" SYMBOLIC)
    message(STATUS \"Installing: \${_bin}/${_programa} -> \${_alvo}\")")
endforeach()
