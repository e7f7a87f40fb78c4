# extract's progress bar on a terminal (which `script` gives the tool) for a file cut
# short inside its sample data: the bar runs to the bytes the file holds, pushed and
# through the stream. Expects SCRIPT, SAMPLES and what tool_run.cmake expects.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/tool_run.cmake)

set(work "${WORK}/progress")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
tool_path("${SAMPLES}/long_cut.wav" file)
tool_path("${work}/long.raw" out)
file(SIZE "${SAMPLES}/long_cut.wav" size)
math(EXPR present "${size} - 44")
foreach(mode "" "--stream" "--whole-file")
  execute_process(COMMAND ${SCRIPT} -qec "${EMULATOR} '${WAVHOST}' extract '${file}' -o '${out}' ${mode}" /dev/null
                  RESULT_VARIABLE code OUTPUT_VARIABLE terminal)
  expect_equal("${code}" "0" "extract ${mode} on a terminal")
  file(SIZE "${work}/long.raw" written)
  if(mode STREQUAL "--whole-file")
    expect_equal("${written}" "${size}" "extract ${mode} on a terminal: bytes written")
  else()
    expect_equal("${written}" "${present}" "extract ${mode} on a terminal: bytes written")
  endif()
  # The last drawing of the bar: full. Wine's console redraws each character with
  # escape sequences and wraps long lines, so those are taken out first.
  string(ASCII 27 escape)
  string(REGEX REPLACE "${escape}\\[1C" " " terminal "${terminal}")
  string(REGEX REPLACE "${escape}\\[[?0-9;]*[A-Za-z]" "" terminal "${terminal}")
  string(REGEX REPLACE "[\r\n]" "" terminal "${terminal}")
  string(REGEX MATCHALL "[0-9]+%" percentages "${terminal}")
  list(LENGTH percentages count)
  if(count LESS 2)
    fail("extract ${mode} on a terminal drew no progress bar: ${terminal}")
  endif()
  list(GET percentages -1 last)
  expect_equal("${last}" "100%" "extract ${mode} on a terminal: the bar's end")
  expect_match("${terminal}" "warning: the file ends [0-9]+ bytes before its sample data does" "extract ${mode} on a terminal: the warning")
endforeach()
