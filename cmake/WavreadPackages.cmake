# The packages that cpack makes from the installed kit (scripts/package.sh builds them
# all): a ZIP each for 32-bit and 64-bit Windows; for Linux a TGZ and two Debian packages, wavread (the
# module, the tools and their manual pages) and wavread-dev (headers, package
# configurations, the stand-in library, the guide and the examples). The archives unpack
# to one folder that is an install prefix; they hold both components and LICENSE.
set(CPACK_PACKAGE_NAME wavread)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The WAVRead authors")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CHECKSUM SHA256)  # a .sha256 file beside each package
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/WavreadCPackOptions.cmake)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_PACKAGE_FILE_NAME wavread-${PROJECT_VERSION}-win64)
  else()
    set(CPACK_PACKAGE_FILE_NAME wavread-${PROJECT_VERSION}-win32)
  endif()
else()
  set(CPACK_GENERATOR TGZ DEB)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(WAVREAD_PACKAGE_ARCH amd64)
  else()
    set(WAVREAD_PACKAGE_ARCH i386)
  endif()
  set(CPACK_PACKAGE_FILE_NAME wavread-${PROJECT_VERSION}-linux-${WAVREAD_PACKAGE_ARCH})

  # Two packages, one per component group; each carries its copyright file and changelog.
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${WAVREAD_PACKAGE_ARCH})
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The WAVRead authors <wavread@wavread.invalid>")
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Depends worked out from what the binaries link (dpkg-shlibdeps), with versions.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME wavread)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION sound)
  set(CPACK_DEBIAN_DEV_PACKAGE_NAME wavread-dev)
  set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "wavread (= ${PROJECT_VERSION})")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
"RIFF/WAVE reader module for a host media application
WAVRead is a plug-in module that a host media application loads to read
RIFF/WAVE sound files through COM-style interfaces. This package holds the
module in its own folder of the library folder, and wavhost and wavtone, the
command-line tools that read WAV files through the module and write test
tones.")
set(CPACK_DEBIAN_DEV_DESCRIPTION
"kit for host developers of the WAVRead module
The C header of the module's binary interface (wavread/wavread.h), the C++
headers, the stand-in host's static library, the CMake package configuration
(find_package(WAVRead)) and a pkg-config file, the host guide with its
diagrams, and the example host and consumer as projects of their own.")

include(CPack)

cpack_add_component_group(runtime)
cpack_add_component_group(dev)
cpack_add_component(runtime GROUP runtime)
cpack_add_component(deb-runtime GROUP runtime)
cpack_add_component(dev GROUP dev)
cpack_add_component(deb-dev GROUP dev)
cpack_add_component(archive)
# Per generator: the Debian packages leave out the archives' LICENSE (their copyright
# files carry it), the archives leave out the Debian files and hold everything else.
file(WRITE ${PROJECT_BINARY_DIR}/WavreadCPackOptions.cmake [[
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_COMPONENTS_ALL runtime deb-runtime dev deb-dev)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
else()
  set(CPACK_COMPONENTS_ALL runtime dev archive)
  set(CPACK_PACKAGING_INSTALL_PREFIX "")
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
endif()
]])
