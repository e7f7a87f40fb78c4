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

if(WIN32)
  # Without exceptions the DLL links no exception runtime, and with it none of the
  # threading runtime that the exception runtime needs; that one takes a thread-local
  # storage slot at every load and never gives it back, so a host that loaded the
  # module about a thousand times could load it no more.
  target_compile_options(WAVRead PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions>)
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
  target_link_options(WAVRead PRIVATE
    -Wl,--version-script=${PROJECT_SOURCE_DIR}/module/framework/exports.map -Wl,--no-undefined)
  set_property(TARGET WAVRead APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/module/framework/exports.map)
endif()

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/WavreadImportLibrary.cmake)
endif()
