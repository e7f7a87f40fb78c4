# WAVRead.lib, the import library with which a host built by Microsoft's tools (or
# clang-cl and lld-link, or MinGW's ld) links the module implicitly instead of loading
# it. Made by llvm-dlltool from a list of the five exports: on 32-bit Windows the
# symbols carry their __stdcall decoration (DllGetClassInfo@8, as the compiler names a
# call to them) and -k imports them by the plain names the DLL exports.
find_program(WAVREAD_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(wavread_dlltool_machine i386)
  set(wavread_export_lines "DllGetClassInfo@8\nDllGetClassForm@16\nDllGetInterface@16\nDllCanUnloadNow@0\nDllGetClassObject@12\n")
  set(wavread_dlltool_kill_at -k)
else()
  set(wavread_dlltool_machine i386:x86-64)
  set(wavread_export_lines "DllGetClassInfo\nDllGetClassForm\nDllGetInterface\nDllCanUnloadNow\nDllGetClassObject\n")
  set(wavread_dlltool_kill_at)
endif()
set(wavread_import_def ${PROJECT_BINARY_DIR}/WAVRead-import.def)
file(WRITE ${wavread_import_def} "LIBRARY WAVRead.dll\nEXPORTS\n${wavread_export_lines}")
set(WAVREAD_IMPORT_LIBRARY ${PROJECT_BINARY_DIR}/lib/WAVRead.lib)
add_custom_command(OUTPUT ${WAVREAD_IMPORT_LIBRARY}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/lib
  COMMAND ${WAVREAD_LLVM_DLLTOOL} -m ${wavread_dlltool_machine} -d ${wavread_import_def}
          -l ${WAVREAD_IMPORT_LIBRARY} ${wavread_dlltool_kill_at}
  DEPENDS ${wavread_import_def} VERBATIM)
add_custom_target(wavread_import_library ALL DEPENDS ${WAVREAD_IMPORT_LIBRARY})
