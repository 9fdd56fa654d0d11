# Install rules: `cmake --install build` (honours CMAKE_INSTALL_PREFIX and
# DESTDIR). The studio's private files live together in lib/quorvane/, where the
# executable finds its design engine and MXP/ beside itself; bin/quorvane is a
# relative link to it (the program folder is found through /proc/self/exe, so
# the link resolves to lib/quorvane/).
include(GNUInstallDirs)

set(QUORVANE_APP_ID com.zondrivet.Quorvane)
set(QUORVANE_PRIVATE_DIR ${CMAKE_INSTALL_LIBDIR}/quorvane)
set(QUORVANE_DATA_DIR ${CMAKE_SOURCE_DIR}/data)

install(TARGETS quorvane RUNTIME DESTINATION ${QUORVANE_PRIVATE_DIR})
install(TARGETS designengine LIBRARY DESTINATION ${QUORVANE_PRIVATE_DIR})
file(MAKE_DIRECTORY ${QUORVANE_OUTPUT_DIR}/MXP)
install(DIRECTORY ${QUORVANE_OUTPUT_DIR}/MXP DESTINATION ${QUORVANE_PRIVATE_DIR})
install(TARGETS mxpack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/sdk/quorvane_plugin.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quorvane)

# The plug-in kit: a CMake package (find_package(QuorvanePlugin)) and a
# pkg-config file for the header, both found relative to where they are.
include(CMakePackageConfigHelpers)
file(STRINGS ${CMAKE_SOURCE_DIR}/sdk/quorvane_plugin.h api_line REGEX "^#define ZD_PLUGIN_API_VERSION [0-9]+")
string(REGEX REPLACE ".* ([0-9]+)$" "\\1" QUORVANE_PLUGIN_API_VERSION "${api_line}")
set(QUORVANE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/QuorvanePlugin)
configure_package_config_file(${CMAKE_SOURCE_DIR}/sdk/cmake/QuorvanePluginConfig.cmake.in
  ${CMAKE_BINARY_DIR}/install/QuorvanePluginConfig.cmake
  INSTALL_DESTINATION ${QUORVANE_CMAKE_DIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR CMAKE_INSTALL_BINDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/install/QuorvanePluginConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${CMAKE_BINARY_DIR}/install/QuorvanePluginConfig.cmake
  ${CMAKE_BINARY_DIR}/install/QuorvanePluginConfigVersion.cmake
  DESTINATION ${QUORVANE_CMAKE_DIR})
configure_file(${CMAKE_SOURCE_DIR}/sdk/cmake/quorvane-plugin.pc.in
  ${CMAKE_BINARY_DIR}/install/quorvane-plugin.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/quorvane-plugin.pc DESTINATION ${CMAKE_INSTALL_DATADIR}/pkgconfig)

# The link from bin/ is made in the build folder and installed as a file, so
# that it is listed in the install manifest like everything else.
file(RELATIVE_PATH quorvane_link_target
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
  ${CMAKE_INSTALL_PREFIX}/${QUORVANE_PRIVATE_DIR}/quorvane)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install)
file(CREATE_LINK ${quorvane_link_target} ${CMAKE_BINARY_DIR}/install/quorvane SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/install/quorvane DESTINATION ${CMAKE_INSTALL_BINDIR})

# Desktop integration: entry, file type, AppStream, icons.
install(FILES ${QUORVANE_DATA_DIR}/${QUORVANE_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QUORVANE_DATA_DIR}/${QUORVANE_APP_ID}.mime.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ${QUORVANE_APP_ID}.xml)
configure_file(${QUORVANE_DATA_DIR}/${QUORVANE_APP_ID}.metainfo.xml
  ${CMAKE_BINARY_DIR}/install/${QUORVANE_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/${QUORVANE_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(icon_svg ${QUORVANE_DATA_DIR}/icons/${QUORVANE_APP_ID}.svg)
install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(icon_pngs)
foreach(size 48 256)
  set(png ${CMAKE_BINARY_DIR}/install/icons/${size}/${QUORVANE_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/install/icons/${size}
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${icon_svg}
    DEPENDS ${icon_svg} VERBATIM)
  list(APPEND icon_pngs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(icons ALL DEPENDS ${icon_pngs})

# Manual pages, compressed as Debian keeps them.
set(man_pages)
foreach(page quorvane mxpack)
  set(source ${CMAKE_SOURCE_DIR}/docs/man/${page}.1)
  set(gz ${CMAKE_BINARY_DIR}/install/man/${page}.1.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/install/man
    COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" sh ${source} ${gz}
    DEPENDS ${source} VERBATIM)
  list(APPEND man_pages ${gz})
  install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})

# What an install needs built, and nothing else (no tests, no benchmarks).
add_custom_target(installable)
add_dependencies(installable quorvane designengine mxpack shipped_packages icons man_pages)

# A live install refreshes the desktop's caches; a staged one (DESTDIR) leaves
# that to the package manager's triggers.
install(CODE "
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    set(PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    include(\"${CMAKE_SOURCE_DIR}/cmake/desktop_caches.cmake\")
  endif()")

# `cmake --build build --target uninstall` removes what the last install listed
# in its manifest.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -P ${CMAKE_SOURCE_DIR}/cmake/uninstall.cmake
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR} VERBATIM)
