# The installed kit, in two components (the two Debian packages; the archives hold both):
#
# runtime  <moduledir>/WAVRead.so, or bin/WAVRead.dll   the module (a folder of its own
#                                                        in the library folder on Linux)
#          bin/wavhost, bin/wavtone                      the tools
#          share/man/man1/                               their manual pages (not on Windows)
#          share/doc/wavread/                            README, wavhost's documents, LICENSE
# dev      include/wavread/wavread.h                     the C header of the binary interface
#          include/wavread/host/, include/wavread/standin/   the C++ headers
#          include/wavread/common/                       the shared pieces the stand-in uses
#          <libdir>/libwavread_standin.a                 the stand-in host's library
#          <libdir>/libwavread_common.a                  the shared pieces (loader, GUID text, ...)
#          <libdir>/WAVRead.lib                          Windows: the module's import library, for
#                                                        a host that links the module implicitly
#          <libdir>/cmake/WAVRead/                       find_package(WAVRead)
#          <libdir>/pkgconfig/wavread.pc                 pkg-config (the C header, the module's and
#                                                        the checking layer's paths)
#          share/doc/wavread-dev/                        the host guide with its diagrams (SVG),
#                                                        the example host and the example consumer
#                                                        (standalone projects), a MinGW toolchain file
#                                                        (toolchain-mingw32.cmake; -mingw64 on 64-bit Windows)
#
# <libdir> is GNUInstallDirs' (lib/x86_64-linux-gnu under /usr on Debian, else lib) and
# <moduledir> is <libdir>/wavread. The tools find the module beside themselves first,
# then in <moduledir> (WAVREAD_MODULE_DIR_FROM_BINDIR, in the top CMakeLists.txt).
include(CMakePackageConfigHelpers)

set(WAVREAD_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/WAVRead)
set(WAVREAD_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/wavread)
set(WAVREAD_INSTALL_DEVDOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/wavread-dev)

# --- runtime

# The module: a host loads it by path and never links it, so it is a plain file: no
# execute bit on Linux, where a shared object needs none.
if(WIN32)
  install(PROGRAMS $<TARGET_FILE:WAVRead> DESTINATION ${WAVREAD_INSTALL_MODULEDIR} COMPONENT runtime)
else()
  install(FILES $<TARGET_FILE:WAVRead> DESTINATION ${WAVREAD_INSTALL_MODULEDIR} COMPONENT runtime)
endif()
install(TARGETS wavhost wavtone RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)

# Manual pages, compressed as Debian wants them (gzip -9n: no name, no time stamp).
if(NOT WIN32)
  find_program(WAVREAD_GZIP gzip REQUIRED)
  foreach(page wavhost.1 wavtone.1)
    set(source ${PROJECT_SOURCE_DIR}/docs/man/${page})
    set(compressed ${PROJECT_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${compressed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${WAVREAD_GZIP} -9n -c ${source} > ${compressed}
      DEPENDS ${source} VERBATIM)
    list(APPEND wavread_man_pages ${compressed})
  endforeach()
  add_custom_target(wavread_man_pages ALL DEPENDS ${wavread_man_pages})
  install(FILES ${wavread_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/wavhost.md
              ${PROJECT_SOURCE_DIR}/docs/compatibility.md
        DESTINATION ${WAVREAD_INSTALL_DOCDIR} COMPONENT runtime)

# The checking layer stands beside the module, which it loads from its own folder
# (wavhost --check finds it there too).
if(WIN32)
  install(PROGRAMS $<TARGET_FILE:WAVReadCheck> DESTINATION ${WAVREAD_INSTALL_MODULEDIR} COMPONENT runtime)
else()
  install(FILES $<TARGET_FILE:WAVReadCheck> DESTINATION ${WAVREAD_INSTALL_MODULEDIR} COMPONENT runtime)
endif()

# --- dev

install(FILES ${PROJECT_SOURCE_DIR}/host/wavread/wavread.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/wavread
        COMPONENT dev)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/host/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/wavread/host
        COMPONENT dev FILES_MATCHING PATTERN "*.h" PATTERN wavread EXCLUDE)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/standin/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/wavread/standin
        COMPONENT dev FILES_MATCHING PATTERN "*.h")
# The stand-in links the house's shared pieces, which come with it.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/common/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/wavread/common
        COMPONENT dev FILES_MATCHING PATTERN "*.h")
install(TARGETS wavread_c_header wavread_headers wavread_common wavread_standin EXPORT WAVReadTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
if(WIN32)
  install(FILES ${WAVREAD_IMPORT_LIBRARY} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
endif()

# The documents for host developers: the guide, its diagrams rendered (when
# scripts/render-diagrams.sh has put them in build/diagrams or WAVREAD_DIAGRAMS names
# another folder), the example host and the example consumer as projects of their own,
# and the toolchain file for MinGW (the 64-bit one in a 64-bit Windows kit, else the
# 32-bit one).
# The guide links compatibility.md, performance.md and wavhost.md beside it: they come along.
install(FILES ${PROJECT_SOURCE_DIR}/docs/host-guide.md ${PROJECT_SOURCE_DIR}/docs/building.md
              ${PROJECT_SOURCE_DIR}/docs/compatibility.md ${PROJECT_SOURCE_DIR}/docs/performance.md
              ${PROJECT_SOURCE_DIR}/docs/wavhost.md
        DESTINATION ${WAVREAD_INSTALL_DEVDOCDIR} COMPONENT dev)
set(WAVREAD_DIAGRAMS ${PROJECT_SOURCE_DIR}/build/diagrams CACHE PATH "Rendered diagrams to install beside the host guide")
file(GLOB wavread_guide_diagrams ${WAVREAD_DIAGRAMS}/host-guide-*.svg)
if(wavread_guide_diagrams)
  install(FILES ${wavread_guide_diagrams} DESTINATION ${WAVREAD_INSTALL_DEVDOCDIR}/diagrams COMPONENT dev)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/examples/minimal-host/CMakeLists.txt
              ${PROJECT_SOURCE_DIR}/examples/minimal-host/minimal_host.c
        DESTINATION ${WAVREAD_INSTALL_DEVDOCDIR}/examples/minimal-host COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/tests/consumer/CMakeLists.txt ${PROJECT_SOURCE_DIR}/tests/consumer/read_file.cpp
        DESTINATION ${WAVREAD_INSTALL_DEVDOCDIR}/examples/consumer COMPONENT dev)
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(kit_toolchain toolchain-mingw64)
else()
  set(kit_toolchain toolchain-mingw32)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/cmake/${kit_toolchain}-kit.cmake
        DESTINATION ${WAVREAD_INSTALL_DEVDOCDIR}/cmake RENAME ${kit_toolchain}.cmake COMPONENT dev)

# The package configuration: WAVRead::c_header, WAVRead::headers and WAVRead::standin
# from the export, WAVRead::module written by the configuration file itself (the module
# is loaded, not linked, so it is an imported module library with its file as
# IMPORTED_LOCATION).
install(EXPORT WAVReadTargets NAMESPACE WAVRead:: DESTINATION ${WAVREAD_INSTALL_CMAKEDIR} COMPONENT dev)
if(WIN32)
  set(WAVREAD_IMPORT_LIBRARY_FILE ${CMAKE_INSTALL_LIBDIR}/WAVRead.lib)
  set(WAVREAD_MODULE_FILE ${WAVREAD_INSTALL_MODULEDIR}/WAVRead.dll)
  set(WAVREAD_CHECK_MODULE_FILE ${WAVREAD_INSTALL_MODULEDIR}/WAVReadCheck.dll)
else()
  set(WAVREAD_IMPORT_LIBRARY_FILE "")
  set(WAVREAD_MODULE_FILE ${WAVREAD_INSTALL_MODULEDIR}/WAVRead.so)
  set(WAVREAD_CHECK_MODULE_FILE ${WAVREAD_INSTALL_MODULEDIR}/WAVReadCheck.so)
endif()
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/WAVReadConfig.cmake.in
  ${PROJECT_BINARY_DIR}/WAVReadConfig.cmake
  INSTALL_DESTINATION ${WAVREAD_INSTALL_CMAKEDIR}
  PATH_VARS WAVREAD_MODULE_FILE WAVREAD_CHECK_MODULE_FILE WAVREAD_IMPORT_LIBRARY_FILE)
# Same major version, and (by the pointer size it records) the same target width.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/WAVReadConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/WAVReadConfig.cmake ${PROJECT_BINARY_DIR}/WAVReadConfigVersion.cmake
        DESTINATION ${WAVREAD_INSTALL_CMAKEDIR} COMPONENT dev)

# pkg-config: the C header's folder and the module's path, relative to the .pc file so
# that an unpacked archive works wherever it lies.
set(WAVREAD_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH WAVREAD_PC_TO_PREFIX /prefix/${WAVREAD_INSTALL_PKGCONFIGDIR} /prefix)
string(REGEX REPLACE "/$" "" WAVREAD_PC_TO_PREFIX "${WAVREAD_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/wavread.pc.in ${PROJECT_BINARY_DIR}/wavread.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/wavread.pc DESTINATION ${WAVREAD_INSTALL_PKGCONFIGDIR} COMPONENT dev)

# --- the licence, in every package: LICENSE for the archives, the copyright file of
# each Debian package (machine-readable, the same text), and each package's changelog.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${WAVREAD_INSTALL_DOCDIR} COMPONENT archive)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE wavread_license)
string(REGEX REPLACE "\n$" "" wavread_license "${wavread_license}")
string(REPLACE "\n\n" "\n.\n" wavread_license "${wavread_license}")
string(REPLACE "\n" "\n " wavread_license "${wavread_license}")
file(WRITE ${PROJECT_BINARY_DIR}/debian/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: WAVRead

Files: *
Copyright: 2026 The WAVRead authors
License: Expat

License: Expat
 ${wavread_license}
")
if(NOT WIN32)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
    COMMAND ${WAVREAD_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/docs/packaging/changelog > ${PROJECT_BINARY_DIR}/debian/changelog.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/packaging/changelog VERBATIM)
  add_custom_target(wavread_debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
  foreach(component runtime dev)
    if(component STREQUAL runtime)
      set(docdir ${WAVREAD_INSTALL_DOCDIR})
    else()
      set(docdir ${WAVREAD_INSTALL_DEVDOCDIR})
    endif()
    install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
            DESTINATION ${docdir} COMPONENT deb-${component})
  endforeach()
endif()

if(WIN32)
  # The Windows archive carries a SHA256SUMS file: one line per installed file, in the
  # form that `sha256sum -c` reads. Last of the install rules, so it sees every file.
  install(CODE [[
    set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    set(lines "")
    list(SORT CMAKE_INSTALL_MANIFEST_FILES)
    foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
      file(SHA256 "${file}" sum)
      file(RELATIVE_PATH name "${root}" "${file}")
      string(APPEND lines "${sum}  ${name}\n")
    endforeach()
    file(WRITE "${root}/SHA256SUMS" "${lines}")
    message(STATUS "Installing: ${root}/SHA256SUMS")
  ]] COMPONENT archive)
endif()
