# The example host built with Microsoft's ABI and the same source built by MinGW's GCC
# read every sample file through the module: the same lines on standard output and
# error, the same exit status, and the same bytes saved for every delivery (sample data
# and whole file, pushed and through the stream view). Expects MSVC_HOST, GCC_HOST and
# what minimal_host.cmake expects.
cmake_minimum_required(VERSION 3.25)
set(WAVHOST "${GCC_HOST}")  # tool_run.cmake starts Wine's server with it
include(${CMAKE_CURRENT_LIST_DIR}/../wavhost/tool_run.cmake)

# The two programs are what their names say: the MSVC-ABI host names the Universal C
# Runtime among its DLLs and not msvcrt, which the GCC-built one names.
foreach(host MSVC GCC)
  file(STRINGS "${${host}_HOST}" dlls REGEX "^[A-Za-z0-9_.-]+\\.[dD][lL][lL]$")
  string(TOLOWER "${dlls}" ${host}_dlls)
endforeach()
if(NOT "ucrtbase.dll" IN_LIST MSVC_dlls OR "msvcrt.dll" IN_LIST MSVC_dlls OR NOT "msvcrt.dll" IN_LIST GCC_dlls)
  fail("not an MSVC-ABI host against a GCC one: ${MSVC_HOST} names ${MSVC_dlls}, ${GCC_HOST} names ${GCC_dlls}")
endif()

file(GLOB samples "${SAMPLES}/*.wav")
list(SORT samples)
list(LENGTH samples sample_count)
if(sample_count LESS 11)
  fail("only ${sample_count} sample files in ${SAMPLES}")
endif()
set(files "")
foreach(sample IN LISTS samples)
  tool_path("${sample}" tool_file)
  list(APPEND files "${tool_file}")
endforeach()
tool_path("${MODULE}" tool_module)

foreach(host gcc msvc)
  string(TOUPPER "${host}" upper)
  set(saved "${WORK}/same_output_${host}")
  file(REMOVE_RECURSE "${saved}")
  file(MAKE_DIRECTORY "${saved}")
  tool_path("${saved}" tool_saved)
  run_program(${host} ${${upper}_HOST} --module "${tool_module}" --save "${tool_saved}" ${files})
endforeach()

expect_equal("${msvc_EXIT}" "${gcc_EXIT}" "the exit status, MSVC-ABI host against GCC host")
expect_equal("${msvc_ERR}" "${gcc_ERR}" "standard error, MSVC-ABI host against GCC host")
expect_equal("${msvc_OUT}" "${gcc_OUT}" "standard output, MSVC-ABI host against GCC host")
string(REGEX MATCHALL "\nfile [^\n]*" read_files "\n${gcc_OUT}")
list(LENGTH read_files read_count)
expect_equal("${read_count}" "${sample_count}" "files the hosts read")

file(GLOB gcc_saved RELATIVE "${WORK}/same_output_gcc" "${WORK}/same_output_gcc/*")
file(GLOB msvc_saved RELATIVE "${WORK}/same_output_msvc" "${WORK}/same_output_msvc/*")
expect_equal("${msvc_saved}" "${gcc_saved}" "the files saved, MSVC-ABI host against GCC host")
# Four deliveries per file that the module reads.
list(LENGTH gcc_saved saved_count)
math(EXPR least "4 * 11")
if(saved_count LESS least)
  fail("only ${saved_count} deliveries saved")
endif()
foreach(name IN LISTS gcc_saved)
  file(SHA256 "${WORK}/same_output_gcc/${name}" gcc_hash)
  file(SHA256 "${WORK}/same_output_msvc/${name}" msvc_hash)
  expect_equal("${msvc_hash}" "${gcc_hash}" "${name}: SHA-256, MSVC-ABI host against GCC host")
endforeach()
# The ways the host ends early, each with its own status and message: no file named,
# and a module that cannot be loaded.
set(early_cases "usage|" "no module|--module;${PATH_PREFIX}${WORK}/missing/WAVRead.dll;${PATH_PREFIX}${SAMPLES}/pcm16.wav")
foreach(case IN LISTS early_cases)
  string(REPLACE "|" ";" parts "${case}")
  list(POP_FRONT parts what)
  run_program(gcc_early ${GCC_HOST} ${parts})
  run_program(msvc_early ${MSVC_HOST} ${parts})
  if(gcc_early_EXIT EQUAL 0)
    fail("${what}: the GCC host ended with 0")
  endif()
  expect_equal("${msvc_early_EXIT}" "${gcc_early_EXIT}" "${what}: the exit status, MSVC-ABI host against GCC host")
  expect_equal("${msvc_early_ERR}" "${gcc_early_ERR}" "${what}: standard error, MSVC-ABI host against GCC host")
endforeach()

message(STATUS "${sample_count} files, ${saved_count} deliveries: the same lines and bytes from both hosts")
