cmake_policy(SET CMP0057 NEW)  # IN_LIST
# Which top folder may include which: the module's folders (module/*) include host/
# and each other downward, never common/, standin/, check/ or tools/; common/
# includes host/ alone; the stand-in and the checking layer know the module only
# through host/ and share common/; the tools sit on top. No shipped folder includes
# tests/ (the tests' fault plan and call log, tests/support/, stay out of the stand-in
# host's library and the tools). A folder not named here fails too.
#   cmake -DSOURCE=<source> -P check_house_layout.cmake
set(allowed_host host wavread)
set(allowed_module/framework host module/framework)
set(allowed_module/reader host module/framework module/reader)
set(allowed_module/delivery host module/framework module/reader module/delivery)
set(allowed_module/registration host module/framework module/registration)
set(allowed_common host wavread common)
set(allowed_standin host wavread common standin)
set(allowed_check host common check)
set(allowed_tools host common standin tools)
set(folders host module/framework module/reader module/delivery module/registration common standin check tools)
set(failures "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources "${SOURCE}/${folder}/*.h" "${SOURCE}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^#include \"[a-z_]+/")
    foreach(line IN LISTS includes)
      # A folder of the module is named with module/ before it.
      string(REGEX REPLACE "^#include \"(module/[a-z_]+|[a-z_]+)/.*" "\\1" target "${line}")
      if(NOT target IN_LIST allowed_${folder})
        string(APPEND failures "  ${source}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
# Every top folder with C++ sources is one of the above, or one that stands outside
# the shipped code (tests, bench, fuzz, examples).
file(GLOB tops LIST_DIRECTORIES true "${SOURCE}/*")
foreach(top IN LISTS tops)
  get_filename_component(name "${top}" NAME)
  file(GLOB code "${top}/*.cpp" "${top}/*.h")
  if(IS_DIRECTORY "${top}" AND code AND NOT name IN_LIST folders
     AND NOT name MATCHES "^(tests|bench|fuzz|examples)$")
    string(APPEND failures "  ${top}: a folder the house's order does not name\n")
  endif()
endforeach()
# So is every folder of the module.
file(GLOB parts LIST_DIRECTORIES true "${SOURCE}/module/*")
foreach(part IN LISTS parts)
  get_filename_component(name "${part}" NAME)
  if(IS_DIRECTORY "${part}" AND NOT "module/${name}" IN_LIST folders)
    string(APPEND failures "  ${part}: a folder of the module the house's order does not name\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "includes against the house's order:\n${failures}")
endif()
