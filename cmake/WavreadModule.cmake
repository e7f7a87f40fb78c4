# The module: one shared library named WAVRead (no lib prefix) that exports the five
# entry points and nothing else.
add_library(WAVRead SHARED)
set_target_properties(WAVRead PROPERTIES PREFIX "" OUTPUT_NAME WAVRead
                      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(WAVRead PRIVATE ${PROJECT_SOURCE_DIR})

# The module's own sources: module/, a folder for each concern.
foreach(folder framework reader delivery registration)
  include(${PROJECT_SOURCE_DIR}/module/${folder}/sources.cmake)
endforeach()

# No exceptions and no run-time type information on any target, so that the module
# needs nothing of a C++ run time. On Windows the DLL then links no exception runtime,
# and with it none of the threading runtime that the exception runtime needs; that one
# takes a thread-local storage slot at every load and never gives it back, so a host
# that loaded the module about a thousand times could load it no more. On Linux the
# module needs the C library alone (below).
target_compile_options(WAVRead PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>)
# The allocation routine calls the host's new-handler (on Linux; on Windows the module's
# own, which nothing sets). Without unwind entries there, an exception the handler
# throws finds no frame to unwind through and ends the process, rather than crossing
# the module's frames back to the host. Not on Windows: there every frame keeps its
# unwind entry (64-bit structured exception handling cannot pass a frame without one).
if(NOT WIN32)
  set_source_files_properties(${PROJECT_SOURCE_DIR}/module/framework/host_memory.cpp
    TARGET_DIRECTORY WAVRead PROPERTIES COMPILE_OPTIONS "-fno-asynchronous-unwind-tables;-fno-unwind-tables")
endif()
if(WIN32)
  # No stack protector in the DLL: MinGW's seeds its guard through ADVAPI32, a DLL the
  # module would otherwise not load (the programs have it).
  target_compile_options(WAVRead PRIVATE $<$<COMPILE_LANGUAGE:C,CXX>:-fno-stack-protector>)
  target_sources(WAVRead PRIVATE ${PROJECT_SOURCE_DIR}/module/framework/WAVRead.def)
  target_link_options(WAVRead PRIVATE -Wl,--enable-stdcall-fixup)
  # The version resource that Windows shows in the file's properties: FILEVERSION
  # wants four numbers.
  set(version_numbers ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR})
  foreach(part PATCH TWEAK)
    if("${PROJECT_VERSION_${part}}" STREQUAL "")
      list(APPEND version_numbers 0)
    else()
      list(APPEND version_numbers ${PROJECT_VERSION_${part}})
    endif()
  endforeach()
  list(JOIN version_numbers "," WAVREAD_VERSION_COMMAS)
  configure_file(${PROJECT_SOURCE_DIR}/module/framework/WAVRead.rc.in ${PROJECT_BINARY_DIR}/WAVRead.rc @ONLY)
  target_sources(WAVRead PRIVATE ${PROJECT_BINARY_DIR}/WAVRead.rc)
else()
  # None of the driver's default libraries: no libstdc++ and no libgcc_s at run time,
  # the C library alone, and libgcc's static archive for the helpers the compiler
  # calls (64-bit division on 32-bit x86); tests/module/module_dependencies_test.py
  # reads the dynamic section. The sanitizer builds keep the defaults: their run times
  # need libgcc_s (AddressSanitizer, ThreadSanitizer) and libstdc++ (UndefinedBehavior-
  # Sanitizer) in any case.
  if(NOT WAVREAD_SANITIZE AND NOT WAVREAD_SANITIZE_THREAD)
    target_link_options(WAVRead PRIVATE -nodefaultlibs)
    target_link_libraries(WAVRead PRIVATE c gcc)
  endif()
  target_link_options(WAVRead PRIVATE
    -Wl,--version-script=${PROJECT_SOURCE_DIR}/module/framework/exports.map -Wl,--no-undefined)
  set_property(TARGET WAVRead APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/module/framework/exports.map)
endif()

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/WavreadImportLibrary.cmake)
endif()
