# The module: one shared library named WAVRead (no lib prefix) that exports the five
# entry points and nothing else.
add_library(WAVRead SHARED)
set_target_properties(WAVRead PROPERTIES PREFIX "" OUTPUT_NAME WAVRead
                      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(WAVRead PRIVATE ${PROJECT_SOURCE_DIR})

foreach(folder framework reader delivery registration)
  include(${PROJECT_SOURCE_DIR}/${folder}/sources.cmake)
endforeach()

if(WIN32)
  # Without exceptions the DLL links no exception runtime, and with it none of the
  # threading runtime that the exception runtime needs; that one takes a thread-local
  # storage slot at every load and never gives it back, so a host that loaded the
  # module about a thousand times could load it no more.
  target_compile_options(WAVRead PRIVATE -fno-exceptions)
  target_sources(WAVRead PRIVATE ${PROJECT_SOURCE_DIR}/framework/WAVRead.def)
  target_link_options(WAVRead PRIVATE -Wl,--enable-stdcall-fixup)
else()
  target_link_options(WAVRead PRIVATE
    -Wl,--version-script=${PROJECT_SOURCE_DIR}/framework/exports.map -Wl,--no-undefined)
  set_property(TARGET WAVRead APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/framework/exports.map)
endif()
