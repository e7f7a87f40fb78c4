# A toolchain file for building a host for 32-bit Windows with Debian's MinGW
# (g++-mingw-w64-i686, posix threads) against an unpacked WAVRead ZIP. It uses the
# standard find-root-path modes of a cross build (headers, libraries and packages only
# from the target's roots), and makes the kit one of those roots:
#
#   cmake -S my-host -B build -DCMAKE_TOOLCHAIN_FILE=<kit>/share/doc/wavread-dev/cmake/toolchain-mingw32.cmake
#
# finds WAVRead with find_package(WAVRead) and nothing else, when this file lies in the
# unpacked kit. A copy elsewhere names the kit with -DWAVREAD_KIT=<kit>. Programs run
# under Wine (CMAKE_CROSSCOMPILING_EMULATOR), so ctest can run them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

if(NOT WAVREAD_KIT)
  get_filename_component(WAVREAD_KIT "${CMAKE_CURRENT_LIST_DIR}/../../../.." ABSOLUTE)
endif()
set(WAVREAD_KIT "${WAVREAD_KIT}" CACHE PATH "The unpacked WAVRead kit (the ZIP's top folder)")
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32 "${WAVREAD_KIT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
