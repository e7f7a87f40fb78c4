# What every wavhost test script shares: running the tools (under the target's
# emulator), the file names the tools see, checks that stop the test with a message,
# and the tests' chunk oracle, which finds the chunks without the module.
#
# Expects WAVHOST, WAVTONE, WAV_LAYOUT, EMULATOR (may be empty), PATH_PREFIX ("Z:" under Wine,
# where the native file system is drive Z:, else empty) and WORK (a folder for the
# test's files).

# The name under which the tool opens the native file `path`.
function(tool_path path out)
  set(${out} "${PATH_PREFIX}${path}" PARENT_SCOPE)
endfunction()

# Under Wine, a run that finds no wineserver starts one with Wine's helper processes,
# which inherit the run's output pipes and keep them open until the server ends, so
# that every such run waits seconds for its output to close. A server kept for a while
# with helpers started by a run whose output goes nowhere makes each run quick. The
# server ends by itself.
if(EMULATOR MATCHES "wine")
  find_program(WINESERVER wineserver)
endif()

# Runs PROGRAM with the arguments; sets <prefix>_EXIT, <prefix>_OUT and <prefix>_ERR,
# with the carriage returns of Windows line ends taken out.
function(run_program prefix program)
  if(WINESERVER)
    # Quick when a server runs already: the server answers that it does, and the
    # helpers are there.
    execute_process(COMMAND sh -c "'${WINESERVER}' -p10; ${EMULATOR} '${WAVHOST}' --help"
                    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
  endif()
  execute_process(COMMAND ${EMULATOR} ${program} ${ARGN}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\r" "" out "${out}")
  string(REPLACE "\r" "" err "${err}")
  set(${prefix}_EXIT "${code}" PARENT_SCOPE)
  set(${prefix}_OUT "${out}" PARENT_SCOPE)
  set(${prefix}_ERR "${err}" PARENT_SCOPE)
endfunction()

macro(run_wavhost prefix)
  run_program(${prefix} ${WAVHOST} ${ARGN})
endmacro()

function(fail what)
  message(FATAL_ERROR "${what}")
endfunction()

function(expect_equal actual expected what)
  if(NOT "${actual}" STREQUAL "${expected}")
    fail("${what}: got '${actual}', expected '${expected}'")
  endif()
endfunction()

function(expect_match text regex what)
  if(NOT "${text}" MATCHES "${regex}")
    fail("${what}: '${text}' does not match '${regex}'")
  endif()
endfunction()

# Checks how a run of the tool ended.
function(expect_exit prefix code what)
  if(NOT "${${prefix}_EXIT}" STREQUAL "${code}")
    fail("${what}: exit ${${prefix}_EXIT}, expected ${code}\nstdout: ${${prefix}_OUT}\nstderr: ${${prefix}_ERR}")
  endif()
endfunction()

# Number of lines in `text` (a last line without its line end counts too).
function(line_count text out)
  string(REGEX REPLACE "\n$" "" text "${text}")
  if(text STREQUAL "")
    set(${out} 0 PARENT_SCOPE)
    return()
  endif()
  string(REGEX MATCHALL "\n" ends "${text}")
  list(LENGTH ends count)
  math(EXPR count "${count} + 1")
  set(${out} ${count} PARENT_SCOPE)
endfunction()

# Fails when a temporary output file of the tool was left in `folder`.
function(expect_no_leftovers folder what)
  file(GLOB leftovers "${folder}/.wavhost-*" "${folder}/*.part-*")
  if(leftovers)
    fail("${what}: left behind ${leftovers}")
  endif()
endfunction()

# The unsigned little-endian value of `count` bytes at byte `offset` of `hex`.
function(le_value hex offset count out)
  set(digits "")
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    math(EXPR at "(${offset} + ${i}) * 2")
    string(SUBSTRING "${hex}" ${at} 2 byte)
    set(digits "${byte}${digits}")
  endforeach()
  math(EXPR value "0x${digits}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

# Walks the chunks of the WAV file whose bytes are `hex` (as file(READ ... HEX) gives
# them) with the tests' one chunk oracle (tests/support/writer_layout.h, the program
# WAV_LAYOUT) and sets in the caller: WAV_DATA_OFFSET, WAV_DATA_LENGTH (the size the
# data chunk declares), WAV_TAG, WAV_CHANNELS, WAV_RATE, WAV_BYTE_RATE,
# WAV_BLOCK_ALIGN, WAV_BITS and WAV_EXTENSION (the extension bytes in upper-case hex,
# empty when the format chunk has none).
function(walk_wav hex)
  # A name of this run's own: the tests share WORK, and several walk the same sample.
  string(RANDOM LENGTH 16 name)
  set(hex_file "${WORK}/walk-${name}.hex")
  file(WRITE "${hex_file}" "${hex}")
  tool_path("${hex_file}" tool_hex_file)
  run_program(layout ${WAV_LAYOUT} --hex "${tool_hex_file}")
  file(REMOVE "${hex_file}")
  expect_exit(layout 0 "the tests' chunk oracle")
  string(REGEX REPLACE "\n$" "" lines "${layout_OUT}")
  string(REPLACE "\n" ";" lines "${lines}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z]+)=(.*)$")
      set(field_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  if(NOT field_format EQUAL 1 OR NOT field_data EQUAL 1)
    fail("the tests' chunk oracle found no format and data chunk")
  endif()
  set(WAV_DATA_OFFSET ${field_dataOffset} PARENT_SCOPE)
  set(WAV_DATA_LENGTH ${field_dataSize} PARENT_SCOPE)
  set(WAV_TAG ${field_tag} PARENT_SCOPE)
  set(WAV_CHANNELS ${field_channels} PARENT_SCOPE)
  set(WAV_RATE ${field_rate} PARENT_SCOPE)
  set(WAV_BYTE_RATE ${field_byteRate} PARENT_SCOPE)
  set(WAV_BLOCK_ALIGN ${field_blockAlign} PARENT_SCOPE)
  set(WAV_BITS ${field_bits} PARENT_SCOPE)
  set(WAV_EXTENSION "${field_extension}" PARENT_SCOPE)
endfunction()

# Fails unless the bytes of `file` are exactly `expected` (hex).
function(expect_file_bytes file expected what)
  if(NOT EXISTS "${file}")
    fail("${what}: ${file} was not written")
  endif()
  file(READ "${file}" actual HEX)
  if(NOT actual STREQUAL expected)
    string(LENGTH "${actual}" got)
    string(LENGTH "${expected}" want)
    math(EXPR got "${got} / 2")
    math(EXPR want "${want} / 2")
    fail("${what}: ${file} holds ${got} bytes that differ from the ${want} expected")
  endif()
endfunction()
