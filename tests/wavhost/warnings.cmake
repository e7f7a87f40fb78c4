# What info adds to the module's description from the tool's own walk: the format's
# name, the duration as h:mm:ss.mmm, the file's size, and the warnings where the file
# and the description disagree, in text and JSON. Expects SAMPLES and what
# tool_run.cmake expects.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/tool_run.cmake)

# Runs info on SAMPLES/<name> in text and JSON; sets json, text and file in the caller.
macro(info_of name)
  tool_path("${SAMPLES}/${name}" file)
  run_wavhost(text info "${file}")
  expect_exit(text 0 "info ${name}")
  set(text "${text_OUT}")
  run_wavhost(json info --json "${file}")
  expect_exit(json 0 "info --json ${name}")
  string(STRIP "${json_OUT}" json)
endmacro()

# --- Names: file | formatTag | formatName | subFormat (empty when not extensible) | the text's format line
set(named
  "pcm16.wav|1|PCM||1 \\(PCM\\)"
  "pcm24.wav|65534|extensible|PCM|0xFFFE \\(extensible\\), sub-format PCM"
  "float32.wav|3|IEEE float||3 \\(IEEE float\\)"
  "alaw.wav|6|A-law||6 \\(A-law\\)"
  "ulaw.wav|7|µ-law||7 \\(µ-law\\)"
  "ima_adpcm.wav|17|IMA ADPCM||17 \\(IMA ADPCM\\)"
  "ms_adpcm.wav|2|Microsoft ADPCM||2 \\(Microsoft ADPCM\\)"
  "gsm.wav|49|GSM 6.10||49 \\(GSM 6\\.10\\)"
  "cases/tag_0x1234.wav|4660|unknown||0x1234 \\(unknown\\)")
foreach(case IN LISTS named)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 tag)
  list(GET case 2 format_name)
  list(GET case 3 sub_format)
  list(GET case 4 line)
  info_of("${name}")
  string(JSON actual GET "${json}" formatTag)
  expect_equal("${actual}" "${tag}" "info --json ${name} formatTag")
  string(JSON actual GET "${json}" formatName)
  expect_equal("${actual}" "${format_name}" "info --json ${name} formatName")
  string(JSON actual ERROR_VARIABLE missing GET "${json}" subFormat)
  if(sub_format STREQUAL "")
    if(NOT missing)
      fail("info --json ${name} has a subFormat: ${actual}")
    endif()
  else()
    expect_equal("${actual}" "${sub_format}" "info --json ${name} subFormat")
  endif()
  expect_match("${text}" "\n  format +${line}\n" "info ${name} format")
  # The module's own words stay as they were.
  expect_match("${text}" "\n  encoding +(PCM|compressed, compression id \\{879AB785-506F-11D0-8420-00AA00B4DAA4\\})\n"
               "info ${name} encoding")
endforeach()

# An extensible file's valid bits and speakers.
info_of("cases/extensible_24in32.wav")
expect_match("${text}" "\n  format +0xFFFE \\(extensible\\), sub-format PCM\n +24 valid bits, channel mask 0x3 \\(FL FR\\)\n"
             "info of an extensible file")
string(JSON actual GET "${json}" validBitsPerSample)
expect_equal("${actual}" "24" "info --json validBitsPerSample")
string(JSON actual GET "${json}" subFormatId)
expect_equal("${actual}" "{00000001-0000-0010-8000-00AA00389B71}" "info --json subFormatId")

# --- Duration, size and no warning for a file that holds what it declares.
info_of("pcm16.wav")
file(SIZE "${SAMPLES}/pcm16.wav" size)
expect_match("${text}" "\n  duration +0\\.500 s \\(0:00:00\\.500\\)\n" "info duration")
expect_match("${text}" "\n  file size +${size} bytes\n" "info file size")
if(text MATCHES "warning")
  fail("info warns about a sound file: ${text}")
endif()
string(JSON actual GET "${json}" durationSeconds)
expect_equal("${actual}" "0.5" "info --json durationSeconds")
string(JSON actual GET "${json}" fileSize)
expect_equal("${actual}" "${size}" "info --json fileSize")
string(JSON actual LENGTH "${json}" warnings)
expect_equal("${actual}" "0" "info --json warnings of a sound file")

# Expects one warning matching `regex` in the text and as the only JSON warning.
function(expect_warning name regex)
  info_of("${name}")
  expect_match("${text}" "\n  warning: ${regex}\n" "info ${name} warning")
  string(JSON count LENGTH "${json}" warnings)
  expect_equal("${count}" "1" "info --json ${name} warnings")
  string(JSON actual GET "${json}" warnings 0)
  expect_match("${actual}" "^${regex}$" "info --json ${name} warning")
  set(text "${text}" PARENT_SCOPE)
endfunction()

# --- Sample data declared past the end of the file: streamed to a pipe, or cut short.
foreach(name streamed.wav cut_short.wav)
  if(NOT EXISTS "${SAMPLES}/${name}")
    continue()
  endif()
  file(READ "${SAMPLES}/${name}" bytes HEX)
  walk_wav("${bytes}")
  file(SIZE "${SAMPLES}/${name}" size)
  math(EXPR present "${size} - ${WAV_DATA_OFFSET}")
  math(EXPR frames "${present} / ${WAV_BLOCK_ALIGN}")
  expect_warning("${name}" "the data chunk declares ${WAV_DATA_LENGTH} bytes and the file holds ${present} of them: frames and duration follow the declared size; the bytes present hold ${frames} frames \\([0-9.]+ s\\)")
endforeach()
# The placeholder's duration, as the module counts it, in hours.
info_of("streamed.wav")
expect_match("${text}" "\n  duration +48695\\.681 s \\(13:31:35\\.681\\)\n" "info of a streamed file: duration")

# --- Block codecs: the frames their blocks decode to, from the samples per block
# that the extension's first field gives.
foreach(name ima_adpcm.wav ms_adpcm.wav gsm.wav)
  file(READ "${SAMPLES}/${name}" bytes HEX)
  walk_wav("${bytes}")
  le_value("${WAV_EXTENSION}" 0 2 per_block)
  math(EXPR blocks "${WAV_DATA_LENGTH} / ${WAV_BLOCK_ALIGN}")
  math(EXPR decoded "${blocks} * ${per_block}")
  if(WAV_BITS EQUAL 0)
    expect_warning("${name}" "0 bits per sample: the frame count is unknown \\(frames 0, duration 0\\); the GSM 6\\.10 blocks decode to ${decoded} frames \\([0-9.]+ s\\)( \\(the fact chunk says [0-9]+\\))?")
  else()
    math(EXPR counted "${WAV_DATA_LENGTH} * 8 / ${WAV_BITS}")
    expect_warning("${name}" "frames ${counted} counts 4 bits per sample; the [A-Za-z ]+ ADPCM blocks decode to ${decoded} frames \\([0-9.]+ s\\) \\(the fact chunk says [0-9]+\\)")
  endif()
endforeach()
