# A toolchain file for building a host for 64-bit Windows with Debian's MinGW-w64
# (g++-mingw-w64-x86-64, posix threads) against an unpacked 64-bit WAVRead ZIP. It uses the
# standard find-root-path modes of a cross build (headers, libraries and packages only
# from the target's roots), and makes the kit one of those roots:
#
#   cmake -S my-host -B build -DCMAKE_TOOLCHAIN_FILE=<kit>/share/doc/wavread-dev/cmake/toolchain-mingw64.cmake
#
# finds WAVRead with find_package(WAVRead) and nothing else, when this file lies in the
# unpacked kit. A copy elsewhere names the kit with -DWAVREAD_KIT=<kit>. Programs run
# under 64-bit Wine (CMAKE_CROSSCOMPILING_EMULATOR, Debian's 64-bit loader by its path,
# which runs the program itself rather than through a 32-bit start.exe), so ctest can
# run them; a 64-bit Wine prefix is needed (WINEPREFIX).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT WAVREAD_KIT)
  get_filename_component(WAVREAD_KIT "${CMAKE_CURRENT_LIST_DIR}/../../../.." ABSOLUTE)
endif()
set(WAVREAD_KIT "${WAVREAD_KIT}" CACHE PATH "The unpacked WAVRead kit (the ZIP's top folder)")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${WAVREAD_KIT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
find_program(WAVREAD_WINE64 wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
if(NOT WAVREAD_WINE64)
  find_program(WAVREAD_WINE64 wine64 REQUIRED)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${WAVREAD_WINE64})
