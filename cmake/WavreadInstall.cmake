# The installed kit:
#   include/wavread/host/     the host-side headers: interfaces, records, ids, status codes
#   include/wavread/standin/  the stand-in host's headers (they include host/ headers)
#   lib/                      the stand-in host's static library
#   lib/wavread/ (Linux) or bin/ (Windows)   the module, WAVRead.so or WAVRead.dll
#   bin/                      wavhost, wavtone and the example host
#   lib/cmake/WAVRead/        WAVReadConfig.cmake and WAVReadConfigVersion.cmake
#   share/doc/wavread/        the README and the documents
# On Windows the module stands beside the tools, which look for it there; on Linux the
# tools look in ../lib/wavread as well.
include(CMakePackageConfigHelpers)

set(WAVREAD_INSTALL_CMAKEDIR lib/cmake/WAVRead)
set(WAVREAD_INSTALL_DOCDIR share/doc/wavread)
if(WIN32)
  set(WAVREAD_INSTALL_MODULEDIR bin)
else()
  set(WAVREAD_INSTALL_MODULEDIR lib/wavread)
endif()

# The module: installed as a file, since a host loads it by path and never links it.
install(PROGRAMS $<TARGET_FILE:WAVRead> DESTINATION ${WAVREAD_INSTALL_MODULEDIR})
# The checking layer stands beside the module, which it loads from its own folder.
install(PROGRAMS $<TARGET_FILE:WAVReadCheck> DESTINATION ${WAVREAD_INSTALL_MODULEDIR})

install(DIRECTORY ${PROJECT_SOURCE_DIR}/host/ DESTINATION include/wavread/host
        FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/standin/ DESTINATION include/wavread/standin
        FILES_MATCHING PATTERN "*.h")
install(TARGETS wavread_headers wavread_standin EXPORT WAVReadTargets
        ARCHIVE DESTINATION lib)
install(TARGETS wavhost wavtone RUNTIME DESTINATION bin)
if(TARGET wavread_minimal_host)
  install(TARGETS wavread_minimal_host RUNTIME DESTINATION bin)
endif()
if(EXISTS ${PROJECT_SOURCE_DIR}/examples/minimal-host)
  # The example host's sources, for reading beside the documents.
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/minimal-host
          DESTINATION ${WAVREAD_INSTALL_DOCDIR}/examples)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${WAVREAD_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${WAVREAD_INSTALL_DOCDIR}
        FILES_MATCHING PATTERN "*.md" PATTERN "*.svg")

# The package configuration: WAVRead::headers and WAVRead::standin from the export,
# WAVRead::module written by the configuration file itself (the module is loaded, not
# linked, so it is an imported module library with its file as IMPORTED_LOCATION).
install(EXPORT WAVReadTargets NAMESPACE WAVRead:: DESTINATION ${WAVREAD_INSTALL_CMAKEDIR})
if(WIN32)
  set(WAVREAD_MODULE_FILE ${WAVREAD_INSTALL_MODULEDIR}/WAVRead.dll)
else()
  set(WAVREAD_MODULE_FILE ${WAVREAD_INSTALL_MODULEDIR}/WAVRead.so)
endif()
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/WAVReadConfig.cmake.in
  ${PROJECT_BINARY_DIR}/WAVReadConfig.cmake
  INSTALL_DESTINATION ${WAVREAD_INSTALL_CMAKEDIR}
  PATH_VARS WAVREAD_MODULE_FILE)
# Same major version, and (by the pointer size it records) the same target width.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/WAVReadConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/WAVReadConfig.cmake ${PROJECT_BINARY_DIR}/WAVReadConfigVersion.cmake
        DESTINATION ${WAVREAD_INSTALL_CMAKEDIR})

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
  ]])
endif()
