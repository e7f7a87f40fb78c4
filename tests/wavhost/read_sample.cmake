# Reads one sample file with wavhost info and extract and checks every answer against
# the file itself, walked by the test: the description's fields, and the delivered
# bytes in both modes, pushed and through the stream. Expects SAMPLE (a row name of
# samples.cmake), SAMPLES and what tool_run.cmake expects.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/tool_run.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/samples.cmake)

foreach(row IN LISTS WAVHOST_SAMPLES)
  wavhost_sample_fields("${row}")
  if(SAMPLE_NAME STREQUAL SAMPLE)
    break()
  endif()
endforeach()
if(NOT SAMPLE_NAME STREQUAL SAMPLE)
  fail("no sample ${SAMPLE}")
endif()

set(file "${SAMPLES}/${SAMPLE}.wav")
tool_path("${file}" tool_file)
file(READ "${file}" bytes HEX)
walk_wav("${bytes}")

# What the sample was made as.
expect_equal(${WAV_RATE} ${SAMPLE_RATE} "the test's walk: rate")
expect_equal(${WAV_CHANNELS} ${SAMPLE_CHANNELS} "the test's walk: channels")
expect_equal(${WAV_BITS} ${SAMPLE_BITS} "the test's walk: bits")

# --- info --json: every field of the description.
run_wavhost(info info --json "${tool_file}")
expect_exit(info 0 "info --json")
string(STRIP "${info_OUT}" json)
line_count("${json}" lines)
expect_equal(${lines} 1 "info --json lines")

set(null_guid "{00000000-0000-0000-0000-000000000000}")
if(SAMPLE_KIND STREQUAL "pcm")
  set(compression "${null_guid}")
else()
  set(compression "{879AB785-506F-11D0-8420-00AA00B4DAA4}")
endif()
math(EXPR frame_bits "${WAV_CHANNELS} * ${WAV_BITS}")
math(EXPR frames "${WAV_DATA_LENGTH} * 8 / ${frame_bits}")
math(EXPR bytes_per_sample "${WAV_BITS} / 8")
set(expected_fields
  "path=${tool_file}" "status=0x00000000"
  "dataOffset=0" "dataLength=${WAV_DATA_LENGTH}" "soundStart=0" "soundEnd=${WAV_DATA_LENGTH}"
  "frameCount=${frames}" "sampleRate=${WAV_RATE}" "bytesPerSecond=${WAV_BYTE_RATE}"
  "bitsPerSample=${WAV_BITS}" "bytesPerSample=${bytes_per_sample}" "channelCount=${WAV_CHANNELS}"
  "blockAlign=${WAV_BLOCK_ALIGN}" "encodingId=${compression}" "transferFormatId=${null_guid}"
  "formatExtension=${WAV_EXTENSION}" "fileDataOffset=${WAV_DATA_OFFSET}"
  "fileDataLength=${WAV_DATA_LENGTH}" "compressionId=${compression}")
foreach(field IN LISTS expected_fields)
  string(FIND "${field}" "=" equals)
  string(SUBSTRING "${field}" 0 ${equals} name)
  math(EXPR equals "${equals} + 1")
  string(SUBSTRING "${field}" ${equals} -1 value)
  string(JSON actual ERROR_VARIABLE error GET "${json}" ${name})
  if(error)
    fail("info --json has no ${name}: ${json}")
  endif()
  expect_equal("${actual}" "${value}" "info --json ${name}")
endforeach()
string(JSON error_field ERROR_VARIABLE missing GET "${json}" error)
if(NOT missing)
  fail("info --json reports an error for a good file: ${error_field}")
endif()

# --- info for a person: the encoding and the absolute data offset.
run_wavhost(text info "${tool_file}")
expect_exit(text 0 "info")
if(SAMPLE_KIND STREQUAL "pcm")
  expect_match("${text_OUT}" "\n  encoding +PCM\n" "info encoding")
else()
  # The module's word "compressed" (for an extensible file of PCM samples, said as its rule).
  expect_match("${text_OUT}" "\n  encoding +(PCM \\(by the module's rule )?compressed, compression id \\{879AB785-506F-11D0-8420-00AA00B4DAA4\\}"
               "info encoding")
endif()
expect_match("${text_OUT}" "\n  data +${WAV_DATA_LENGTH} bytes at offset ${WAV_DATA_OFFSET}\n" "info data")
expect_match("${text_OUT}" "\n  channels +${WAV_CHANNELS}( \\([a-z0-9. ()]+\\))?\n" "info channels")

# --- extract: the sample data alone, or the file up to the end of the sample data.
math(EXPR data_from "${WAV_DATA_OFFSET} * 2")
math(EXPR data_digits "${WAV_DATA_LENGTH} * 2")
string(SUBSTRING "${bytes}" ${data_from} ${data_digits} sample_data)
math(EXPR prefix_digits "(${WAV_DATA_OFFSET} + ${WAV_DATA_LENGTH}) * 2")
string(SUBSTRING "${bytes}" 0 ${prefix_digits} up_to_data_end)
# The copy ends with the sample data, and its RIFF size (bytes 4 to 7) says so, also
# where chunks followed the data in the file.
math(EXPR copy_riff_size "${WAV_DATA_OFFSET} + ${WAV_DATA_LENGTH} - 8")
set(copy_riff_hex "")
foreach(shift 0 8 16 24)
  math(EXPR byte "(${copy_riff_size} >> ${shift}) & 255" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${byte}" 2 -1 byte)
  string(LENGTH "${byte}" byte_digits)
  if(byte_digits EQUAL 1)
    set(byte "0${byte}")
  endif()
  string(TOLOWER "${byte}" byte)
  string(APPEND copy_riff_hex "${byte}")
endforeach()
string(SUBSTRING "${up_to_data_end}" 16 -1 after_riff_size)
string(SUBSTRING "${up_to_data_end}" 0 8 up_to_riff_size)
set(up_to_data_end "${up_to_riff_size}${copy_riff_hex}${after_riff_size}")

set(out_dir "${WORK}/${SAMPLE}")
file(REMOVE_RECURSE "${out_dir}")
file(MAKE_DIRECTORY "${out_dir}")
# name | options | expected bytes. The piece sizes cut the data into several pieces,
# none of them a divisor of its length.
set(extractions
  "pushed||sample_data"
  "pushed_small_pieces|--piece,1000|sample_data"
  "whole_file|--whole-file,--piece,4096|up_to_data_end"
  # Pieces of 5 bytes: the RIFF size (bytes 4 to 7) is split between the first two.
  "whole_file_small_pieces|--whole-file,--piece,5|up_to_data_end"
  "stream|--stream,--piece,777|sample_data"
  "stream_whole_file|--stream,--whole-file|up_to_data_end")
foreach(extraction IN LISTS extractions)
  string(REPLACE "|" ";" parts "${extraction}")
  list(GET parts 0 name)
  list(GET parts 1 options)
  list(GET parts 2 expected)
  string(REPLACE "," ";" options "${options}")
  set(out "${out_dir}/${name}.raw")
  tool_path("${out}" tool_out)
  run_wavhost(extract extract "${tool_file}" -o "${tool_out}" ${options})
  expect_exit(extract 0 "extract ${name}")
  expect_equal("${extract_ERR}" "" "extract ${name} stderr")
  expect_file_bytes("${out}" "${${expected}}" "extract ${name}")
endforeach()
expect_no_leftovers("${out_dir}" "extract")
