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
  # The module's own words stay, and an extensible file of PCM samples is named PCM,
  # with the module's treatment said as its rule.
  if(sub_format STREQUAL "PCM")
    expect_match("${text}" "\n  encoding +PCM \\(by the module's rule compressed, compression id \\{879AB785-506F-11D0-8420-00AA00B4DAA4\\}: it takes every format tag but 1 as compressed and reads those only up to 44100 Hz\\)\n"
                 "info ${name} encoding")
  else()
    expect_match("${text}" "\n  encoding +(PCM|compressed, compression id \\{879AB785-506F-11D0-8420-00AA00B4DAA4\\})\n"
                 "info ${name} encoding")
  endif()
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
  set(json "${json}" PARENT_SCOPE)
endfunction()

# --- Sample data declared past the end of the file: streamed to a pipe, cut short, or
# declaring 0xFFFFFFFF. The headline counts the bytes present, the module's figures
# stand beside it, and the warning quotes the size the file declares.
foreach(name streamed.wav cut_short.wav cases/data_ffffffff.wav)
  if(NOT EXISTS "${SAMPLES}/${name}")
    continue()
  endif()
  file(READ "${SAMPLES}/${name}" bytes HEX)
  walk_wav("${bytes}")
  file(SIZE "${SAMPLES}/${name}" size)
  math(EXPR present "${size} - ${WAV_DATA_OFFSET}")
  set(module_note "")
  if(WAV_DATA_LENGTH EQUAL 4294967295)
    math(EXPR module_length "4294967295 - ${WAV_DATA_OFFSET}")
    set(module_note " \\(the module takes ${module_length}, to the last 32-bit position\\)")
  endif()
  expect_warning("${name}" "the data chunk declares ${WAV_DATA_LENGTH} bytes${module_note} and the file holds ${present} of them: frames and duration count the bytes present, the module's follow the declared size")
  math(EXPR frames "${present} / ${WAV_BLOCK_ALIGN}")
  expect_match("${text}" "\n  frames +${frames} \\(from the bytes present; the module's description: [0-9]+\\)\n" "info ${name} frames")
  string(JSON actual GET "${json}" presentFrames)
  expect_equal("${actual}" "${frames}" "info --json ${name} presentFrames")
  string(JSON actual GET "${json}" presentBytes)
  expect_equal("${actual}" "${present}" "info --json ${name} presentBytes")
  string(JSON actual GET "${json}" declaredDataBytes)
  expect_equal("${actual}" "${WAV_DATA_LENGTH}" "info --json ${name} declaredDataBytes")
endforeach()
# sox's placeholder on a pipe: one second, beside the module's hours; the module's
# fields stay as it gives them.
info_of("streamed.wav")
expect_match("${text}" "\n  duration +1\\.000 s \\(0:00:01\\.000\\); the module's description: 48695\\.681 s\n"
             "info of a streamed file: duration")
string(JSON actual GET "${json}" presentSeconds)
expect_equal("${actual}" "1.0" "info --json streamed.wav presentSeconds")
string(JSON actual GET "${json}" frameCount)
expect_equal("${actual}" "1073739776" "info --json streamed.wav frameCount")
if(EXISTS "${SAMPLES}/cut_short.wav")
  info_of("cut_short.wav")
  expect_match("${text}" "\n  duration +0\\.113 s \\(0:00:00\\.113\\); the module's description: 0\\.500 s\n"
               "info of a file cut short: duration")
endif()

# --- Block codecs: the module counts their frames by bits per sample (GSM 6.10 has
# none); the headline has the fact chunk's count where it is sound, and the warning
# the frames the blocks decode to, from the samples per block the extension gives.
foreach(name ima_adpcm.wav ms_adpcm.wav gsm.wav)
  file(READ "${SAMPLES}/${name}" bytes HEX)
  walk_wav("${bytes}")
  le_value("${WAV_EXTENSION}" 0 2 per_block)
  math(EXPR blocks "${WAV_DATA_LENGTH} / ${WAV_BLOCK_ALIGN}")
  math(EXPR decoded "${blocks} * ${per_block}")
  if(WAV_BITS EQUAL 0)
    expect_warning("${name}" "0 bits per sample: the module's frame count is unknown \\(frames 0, duration 0\\); the GSM 6\\.10 blocks decode to ${decoded} frames \\([0-9.]+ s\\)( \\(the fact chunk says [0-9]+\\))?")
  else()
    math(EXPR counted "${WAV_DATA_LENGTH} * 8 / ${WAV_BITS}")
    expect_warning("${name}" "the module's frame count ${counted} counts 4 bits per sample; the [A-Za-z ]+ ADPCM blocks decode to ${decoded} frames \\([0-9.]+ s\\) \\(the fact chunk says [0-9]+\\)")
  endif()
endforeach()
# One second of each: 8000 and 22050 frames, where the module says 0 and 22528.
foreach(case "gsm_1s.wav|8000|0|1.000" "ima_1s.wav|22050|22528|1.022" "ms_1s.wav|22050|22528|1.022")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 frames)
  list(GET case 2 module_frames)
  info_of("${name}")
  expect_match("${text}" "\n  frames +${frames} \\(from the fact chunk; the module's description: ${module_frames}\\)\n"
               "info ${name} frames")
  expect_match("${text}" "\n  duration +1\\.000 s \\(0:00:01\\.000\\); the module's description: [0-9.]+ s\n"
               "info ${name} duration")
  foreach(pair "presentFrames=${frames}" "factFrames=${frames}" "framesFrom=fact" "frameCount=${module_frames}")
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 key)
    list(GET pair 1 expected)
    string(JSON actual GET "${json}" ${key})
    expect_equal("${actual}" "${expected}" "info --json ${name} ${key}")
  endforeach()
  string(JSON actual GET "${json}" decodedFrames)
  if(actual LESS frames)
    fail("info --json ${name}: decodedFrames ${actual} is fewer than the fact chunk's ${frames}")
  endif()
endforeach()

# --- Sample formats in full, layouts and bit rate.
foreach(case "pcm8.wav|unsigned 8-bit|mono|176400" "pcm16.wav|signed 16-bit|stereo|705600"
             "float32.wav|float 32-bit|mono|705600" "alaw.wav|A-law|mono|64000"
             "quad16.wav|signed 16-bit|quad|1411200" "cases/extensible_24in32.wav|signed 24-bit in 32-bit|stereo|2822400")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 sample_format)
  list(GET case 2 layout)
  list(GET case 3 bit_rate)
  info_of("${name}")
  expect_match("${text}" "\n  sample format +${sample_format}\n" "info ${name} sample format")
  expect_match("${text}" "\n  channels +[0-9]+ \\(${layout}\\)\n" "info ${name} layout")
  foreach(pair "sampleFormat=${sample_format}" "layout=${layout}" "bitRate=${bit_rate}")
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 key)
    list(GET pair 1 expected)
    string(JSON actual GET "${json}" ${key})
    expect_equal("${actual}" "${expected}" "info --json ${name} ${key}")
  endforeach()
endforeach()

# --- Tags: LIST INFO texts by name (an unknown id by itself) and the bext fields.
info_of("cases/tags.wav")
foreach(line "title +Morning Tone" "artist +The Testers" "date +2024" "genre +Test" "comment +A comment" "IXYZ +odd"
             "description +Interview, take 2" "originator +Field recorder" "originator reference REF-0042"
             "origination date 2024-05-01" "origination time 12:34:56" "time reference +88200")
  expect_match("${text}" "\n  ${line}\n" "info tags.wav")
endforeach()
foreach(pair "title=Morning Tone" "artist=The Testers" "date=2024" "genre=Test" "comment=A comment" "IXYZ=odd"
             "description=Interview, take 2" "originator=Field recorder" "originatorReference=REF-0042"
             "originationDate=2024-05-01" "originationTime=12:34:56" "timeReference=88200")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 key)
  list(GET pair 1 expected)
  string(JSON actual GET "${json}" tags ${key})
  expect_equal("${actual}" "${expected}" "info --json tags.wav tags ${key}")
endforeach()
