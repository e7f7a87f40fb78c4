# Why the module refuses a file, in words, from info and extract, in text and JSON:
# each way of being refused, with the status still in hex. Expects SAMPLES and what
# tool_run.cmake expects.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/tool_run.cmake)

set(work "${WORK}/refusals")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")

# file (in SAMPLES) | status | reason (a regular expression for the whole reason)
set(refused
  "cases/empty.wav|0x800412C2|the file is empty"
  "cases/tiny.wav|0x800412C2|the file holds only 6 bytes, too few for a RIFF header"
  "not_a_wav.txt|0x800412C2|no RIFF header: the file begins with 'This' \\(54 68 69 73\\)"
  "cases/rf64.wav|0x800412C2|the file is RF64, RIFF with 64-bit sizes, and this module reads RIFF files with 32-bit sizes"
  "cases/rifx.wav|0x800412C2|the file is RIFX, the big-endian form of RIFF, and this module reads little-endian RIFF files"
  "cases/not_wave.wav|0x800412C2|the RIFF form type is 'AVI ', not 'WAVE'"
  "cases/no_format.wav|0x800412C2|no format chunk \\('fmt '\\)"
  "cases/no_data.wav|0x800412C2|no data chunk"
  "cases/past_4gib.wav|0x800412C2|no data chunk: chunk 'junk' at offset 36 declares 4294967280 bytes, which carries it past the last 32-bit position \\(4 GiB\\), where this module stops"
  "cases/format_cut.wav|0x80040054|the format chunk at offset 420 declares 16 bytes, and the file ends after 10 of them"
  "cases/format_empty.wav|0x800412C2|the format chunk at offset 12 holds 0 bytes, too few for the fields up to the block alignment \\(14\\)"
  "cases/format_no_channels.wav|0x800412C2|the format chunk at offset 12 names 0 channels"
  "cases/format_no_rate.wav|0x800412C2|the format chunk at offset 12 names a sample rate of 0"
  "float_48k.wav|0x800412C2|format tag 3 \\(IEEE float\\) at 48000 Hz: this module reads formats other than PCM only up to 44100 Hz"
  "cases/extensible_48k.wav|0x800412C2|format tag 0xFFFE \\(extensible\\), sub-format PCM at 48000 Hz: the samples are PCM, but this module takes every format tag other than 1 as compressed and reads those only up to 44100 Hz")
foreach(case IN LISTS refused)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 status)
  list(GET case 2 reason)
  tool_path("${SAMPLES}/${name}" file)
  string(REGEX REPLACE "([][.*+?()^$|\\\\])" "\\\\\\1" file_regex "${file}")
  if(status STREQUAL "0x80040054")
    set(words "unexpected end of the data")
  else()
    set(words "not a usable WAV file")
  endif()

  run_wavhost(text info "${file}")
  expect_exit(text 1 "info ${name}")
  expect_match("${text_ERR}" "^${file_regex}: ${words}: ${reason} \\(${status}\\)\n$" "info ${name} stderr")

  run_wavhost(json info --json "${file}")
  expect_exit(json 1 "info --json ${name}")
  string(STRIP "${json_OUT}" json)
  string(JSON actual GET "${json}" status)
  expect_equal("${actual}" "${status}" "info --json ${name} status")
  string(JSON actual GET "${json}" reason)
  expect_match("${actual}" "^${reason}$" "info --json ${name} reason")

  foreach(mode "" "--stream")
    tool_path("${work}/out.raw" out)
    run_wavhost(extract extract "${file}" -o "${out}" ${mode})
    expect_exit(extract 1 "extract ${mode} ${name}")
    expect_match("${extract_ERR}" "^${file_regex}: ${words}: ${reason} \\(${status}\\)\n$" "extract ${mode} ${name} stderr")
  endforeach()
endforeach()
expect_no_leftovers("${work}" "refused extractions")
