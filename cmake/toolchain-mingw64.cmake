# 64-bit Windows with Debian's g++-mingw-w64-x86-64 (posix thread model, for
# GoogleTest's std::mutex); tests run under 64-bit Wine, in a Wine prefix of the build
# folder's own (the test preset names it), since a 32-bit prefix cannot run them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Debian's 64-bit loader, by its own path: the `wine` command starts a 64-bit program
# through a 32-bit start.exe that waits for it, so that a signal sent to the process
# that was started (Ctrl-C, as a test sends it) would reach start.exe, not the program.
find_program(WAVREAD_WINE64 wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
if(NOT WAVREAD_WINE64)
  find_program(WAVREAD_WINE64 wine64 REQUIRED)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${WAVREAD_WINE64})
