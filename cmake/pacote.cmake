# The Debian package (`cpack` in the build folder): the program tree of instalacao.cmake
# under /usr, with a menu entry, the icon in the hicolor theme, AppStream metainfo, the
# manual page and the bash completion of kemst. Its dependencies are computed from the
# binaries by dpkg-shlibdeps; the two plug-in folders the programs load by name (Firebird's
# engine, Qt's platform plug-ins) add the packages that own them on this machine. Its only
# maintainer scripts are CPack's ldconfig calls: installing, upgrading and removing it touch
# nothing outside its own files; the users' data lives in their home folders (the installed
# program folder is not theirs to write).
set(KEMST_ID_APLICATIVO br.com.kemst.KemSt)
set(_pacote ${CMAKE_SOURCE_DIR}/resources/pacote)
set(_gerados ${CMAKE_BINARY_DIR}/pacote)

install(FILES ${_pacote}/${KEMST_ID_APLICATIVO}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# the PNG sizes are rendered from the SVG and kept with it:
#   rsvg-convert -w N -h N br.com.kemst.KemSt.svg -o br.com.kemst.KemSt-N.png  (librsvg2-bin)
foreach(_tamanho 16 32 48 64 128 256)
  install(FILES ${_pacote}/icones/${KEMST_ID_APLICATIVO}-${_tamanho}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_tamanho}x${_tamanho}/apps
          RENAME ${KEMST_ID_APLICATIVO}.png)
endforeach()
install(FILES ${_pacote}/icones/${KEMST_ID_APLICATIVO}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

string(TIMESTAMP KEMST_DATA_VERSAO "%Y-%m-%d" UTC)
configure_file(${_pacote}/${KEMST_ID_APLICATIVO}.metainfo.xml ${_gerados}/${KEMST_ID_APLICATIVO}.metainfo.xml @ONLY)
install(FILES ${_gerados}/${KEMST_ID_APLICATIVO}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# the manual page and the completion come from the built kemst's own --help
add_custom_command(
  OUTPUT ${_gerados}/kemst.1 ${_gerados}/kemst.1.gz ${_gerados}/kemst
  COMMAND ${CMAKE_COMMAND} -E env HOME=${_gerados}/casa
          bash ${_pacote}/gerar-manual-e-completar.sh $<TARGET_FILE:kemst> ${_gerados}/kemst.1 ${_gerados}/kemst
  COMMAND gzip -9nkf ${_gerados}/kemst.1
  DEPENDS kemst ${_pacote}/gerar-manual-e-completar.sh
  COMMENT "Manual page and bash completion of kemst from its --help")
add_custom_target(kemst_manual ALL DEPENDS ${_gerados}/kemst.1.gz ${_gerados}/kemst)
install(FILES ${_gerados}/kemst.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_gerados}/kemst DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# packages owning what the programs load by name at run time, found on this machine
set(_carregados_por_nome)
find_program(KEMST_DPKG_QUERY dpkg-query)
if(KEMST_DPKG_QUERY)
  set(_arquivos_por_nome)
  set(_arquivos_por_nome "${FB_SISTEMA}/plugins/libEngine12.so")
  # the platform plug-in of the desktop (xcb), beside Qt's own libraries
  get_target_property(_qt_core Qt6::Core LOCATION)
  get_filename_component(_qt_libs "${_qt_core}" DIRECTORY)
  file(GLOB _qt_xcb "${_qt_libs}/qt6/plugins/platforms/libqxcb.so")
  list(APPEND _arquivos_por_nome ${_qt_xcb})
  foreach(_arquivo ${_arquivos_por_nome})
    get_filename_component(_arquivo "${_arquivo}" REALPATH)
    execute_process(COMMAND ${KEMST_DPKG_QUERY} -S "${_arquivo}" OUTPUT_VARIABLE _dono
                    RESULT_VARIABLE _rc ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(_rc EQUAL 0)
      string(REGEX REPLACE ":.*" "" _dono "${_dono}")
      list(APPEND _carregados_por_nome "${_dono}")
    else()
      message(WARNING "The package owning ${_arquivo} was not found; the .deb will not depend on it.")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _carregados_por_nome)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kemst)
set(CPACK_PACKAGE_VENDOR "KEM-ST")
set(CPACK_PACKAGE_CONTACT "Suporte KEM-ST <suporte@kemst.com.br>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Declarações KEM-ST do ICMS retido por substituição tributária")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Declarações KEM-ST do ICMS retido por substituição tributária\n Prepara, confere, imprime e transmite a declaração KEM-ST mensal; inclui o\n programa kemst para a linha de comando.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
list(JOIN _carregados_por_nome ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_STRIP_FILES ON)

include(CPack)
# the JSON Schemas of kemst --json, which scripts validate their documents against
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/json/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kemst/json FILES_MATCHING PATTERN "*.schema.json")
