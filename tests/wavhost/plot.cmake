# wavhost plot: the pictures of known tones checked column by column by plot_check
# (amplitude, period, silence), as SVG and as PNG (on every target, Windows under Wine
# too) decoded by stb_image; the encodings that are not drawn, and what the options
# refuse. Expects SAMPLES, PLOT_CHECK and what tool_run.cmake expects.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/tool_run.cmake)

set(work "${WORK}/plot")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
set(kinds svg png)

# --- Each tone: 8000 frames at 8000 per second, 100 Hz (300 Hz on the right) at half
# of full scale, silent from frame 4000. 854 pixels leave 800 columns: 10 frames each,
# 8 columns per period of 100 Hz.
foreach(tone "8_unsigned-integer_1" "16_signed-integer_1" "24_signed-integer_1" "32_signed-integer_1"
             "32_floating-point_1" "64_floating-point_1" "16_signed-integer_2")
  tool_path("${SAMPLES}/plot_${tone}.wav" file)
  set(lanes "100:0.5:4000")
  set(height 200)
  if(tone MATCHES "_2$")
    list(APPEND lanes "300:0.5:4000")
    set(height 360)
  endif()
  foreach(kind IN LISTS kinds)
    set(picture "${work}/${tone}.${kind}")
    tool_path("${picture}" tool_picture)
    run_wavhost(plot plot "${file}" -o "${tool_picture}" --width 854 --height ${height})
    expect_exit(plot 0 "plot ${tone} as ${kind}")
    expect_match("${plot_OUT}" "plot_${tone}\\.wav: 8000 frames in (1 channel|2 channels) drawn to " "plot ${tone} as ${kind}")
    run_program(check ${PLOT_CHECK} "${tool_picture}" 8000 8000 ${lanes})
    expect_exit(check 0 "plot_check of ${tone} as ${kind}")
  endforeach()
endforeach()

# Fewer frames than columns: 16000 columns, two for each frame.
foreach(kind IN LISTS kinds)
  tool_path("${SAMPLES}/plot_16_signed-integer_1.wav" file)
  tool_path("${work}/wide.${kind}" tool_picture)
  run_wavhost(plot plot "${file}" -o "${tool_picture}" --width 16054 --height 200)
  expect_exit(plot 0 "plot across 16000 columns as ${kind}")
  run_program(check ${PLOT_CHECK} "${tool_picture}" 8000 8000 "100:0.5:4000")
  expect_exit(check 0 "plot_check across 16000 columns as ${kind}")
endforeach()

# The time axis in seconds: marks every 0.1 s from 0 to 1 s.
file(READ "${work}/16_signed-integer_1.svg" svg)
foreach(label "0s" "0.1s" "0.5s" "1s")
  expect_match("${svg}" "<text class=\"time\"[^>]*>${label}</text>" "the time axis marks ${label}")
endforeach()
if(svg MATCHES ">1\\.1s<")
  fail("the time axis goes past the end of the sound")
endif()

# --- The compressed codings: each picture is the very picture of the peer's decoding
# into 16-bit PCM (same frames, same levels), so the decoders agree with the peers
# sample for sample, the block codings in mono and in stereo.
foreach(coding "a-law" "u-law" "ima-adpcm" "ms-adpcm")
  foreach(channels 1 2)
    set(name "plot_${coding}_${channels}")
    if(NOT EXISTS "${SAMPLES}/${name}_decoded.wav")
      continue()  # no ffmpeg for Microsoft ADPCM
    endif()
    foreach(kind IN LISTS kinds)
      foreach(source "${name}" "${name}_decoded")
        tool_path("${SAMPLES}/${source}.wav" file)
        tool_path("${work}/${source}.${kind}" picture)
        run_wavhost(plot plot "${file}" -o "${picture}" --height 360)
        expect_exit(plot 0 "plot ${source} as ${kind}")
        expect_match("${plot_OUT}" "${source}\\.wav: 8000 frames in" "plot ${source} as ${kind}")
      endforeach()
      file(READ "${work}/${name}.${kind}" coded HEX)
      file(READ "${work}/${name}_decoded.${kind}" decoded HEX)
      if(NOT coded STREQUAL decoded)
        fail("the ${kind} picture of ${name} is not that of the peer's decoding")
      endif()
    endforeach()
  endforeach()
endforeach()

# --- Encodings plot does not draw are refused with their name, and nothing is written.
foreach(case "gsm|format tag 49 \\(GSM 6.10\\) with 0 bits per sample is not drawn")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 words)
  tool_path("${SAMPLES}/${name}.wav" file)
  tool_path("${work}/${name}.svg" picture)
  run_wavhost(refused plot "${file}" -o "${picture}")
  expect_exit(refused 1 "plot ${name}")
  expect_match("${refused_ERR}" "${name}\\.wav: ${words}: plot draws PCM of 1 to 32 bits, IEEE float of 32 or 64 bits, A-law and .+-law of 8 bits, and IMA and Microsoft ADPCM of 4 bits\n$"
               "plot ${name} stderr")
  if(EXISTS "${work}/${name}.svg")
    fail("plot ${name} wrote a picture")
  endif()
endforeach()
# A file the module refuses: its reason, as info gives it.
tool_path("${SAMPLES}/float_48k.wav" file)
run_wavhost(refused plot "${file}" -o "${work}/refused.svg")
expect_exit(refused 1 "plot of a refused file")
expect_match("${refused_ERR}" "float_48k\\.wav: not a usable WAV file: format tag 3 \\(IEEE float\\) at 48000 Hz" "plot of a refused file")

# --- Options.
tool_path("${SAMPLES}/pcm16.wav" file)
tool_path("${work}/wave.svg" picture)
# arguments (comma-separated) | exit | what stderr says
set(option_cases
  "${file},-o,${work}/wave.gif|2|must end in \\.png or \\.svg"
  "${file}|2|no picture file given"
  "${file},-o,${picture},--width,0|2|--width needs a number of pixels from 70 to 16384"
  "${file},-o,${picture},--width,20|2|--width needs a number of pixels from 70 to 16384"
  "${file},-o,${picture},--width,69|2|--width needs a number of pixels from 70 to 16384"
  "${file},-o,${picture},--width,16385|2|--width needs a number of pixels from 70 to 16384"
  "${file},-o,${picture},--height,47|2|--height needs a number of pixels from 48 to 16384"
  "${file},-o,${picture},--height,73|2|--height must be at least 74 for the 2 channel lanes of "
  "${file},-o,${picture},--format,gif|2|--format must be png or svg: gif"
  "${file},-o,${picture},--format,png|2|--format png disagrees with ")
foreach(case IN LISTS option_cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 arguments)
  list(GET case 1 code)
  list(GET case 2 words)
  string(REPLACE "," ";" arguments "${arguments}")
  run_wavhost(bad plot ${arguments})
  expect_exit(bad ${code} "plot ${arguments}")
  expect_match("${bad_ERR}" "${words}" "plot ${arguments} stderr")
endforeach()
# The smallest sizes themselves are drawn.
run_wavhost(small plot "${file}" -o "${picture}" --width 70 --height 74)
expect_exit(small 0 "plot at the smallest size")

# --- -o - writes the picture alone to standard output: SVG, or PNG with --format png.
tool_path("${SAMPLES}/plot_16_signed-integer_1.wav" file)
execute_process(COMMAND ${EMULATOR} ${WAVHOST} plot "${file}" -o - --width 854 --height 200
                OUTPUT_FILE "${work}/stdout.svg" RESULT_VARIABLE code ERROR_VARIABLE err)
expect_equal("${code}" "0" "plot -o -: ${err}")
file(READ "${work}/16_signed-integer_1.svg" named)
file(READ "${work}/stdout.svg" piped)
if(NOT named STREQUAL piped)
  fail("plot -o - wrote other bytes than plot -o FILE.svg")
endif()
execute_process(COMMAND ${EMULATOR} ${WAVHOST} plot "${file}" -o - --format png --width 854 --height 200
                OUTPUT_FILE "${work}/stdout.png" RESULT_VARIABLE code ERROR_VARIABLE err)
expect_equal("${code}" "0" "plot -o - --format png: ${err}")
file(SHA256 "${work}/stdout.png" piped)
file(SHA256 "${work}/16_signed-integer_1.png" named)
expect_equal("${piped}" "${named}" "plot -o - --format png against plot -o FILE.png")
# Never to a terminal (which `script` gives it).
if(SCRIPT)
  execute_process(COMMAND ${SCRIPT} -qec "${EMULATOR} '${WAVHOST}' plot '${file}' -o -" /dev/null
                  RESULT_VARIABLE code OUTPUT_VARIABLE terminal)
  # Wine's console redraws each character with escape sequences: those go first.
  string(ASCII 27 escape)
  string(REGEX REPLACE "${escape}\\[1C" " " terminal "${terminal}")
  string(REGEX REPLACE "${escape}\\[[?0-9;]*[A-Za-z]" "" terminal "${terminal}")
  string(REGEX REPLACE "[\r\n]" "" terminal "${terminal}")
  expect_equal("${code}" "2" "plot -o - on a terminal")
  expect_match("${terminal}" "standard output is a terminal" "plot -o - on a terminal")
  if(terminal MATCHES "<svg")
    fail("plot -o - wrote the picture to a terminal")
  endif()
endif()

# --- The time axis in units that suit the length: 10 frames in milliseconds, 90 s in
# minutes and seconds, more than an hour in hours, minutes and seconds.
foreach(case "plot_10_frames|0ms;0.2ms;1ms;1.2ms|s<|1.4ms"
             "plot_90_seconds|0:00;0:10;1:00;1:30|s<|1:40"
             "plot_hour|0:00:00;0:10:00;1:00:00|s<|1:10:00")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 labels)
  string(REPLACE "," ";" labels "${labels}")
  tool_path("${SAMPLES}/${name}.wav" file)
  tool_path("${work}/${name}.svg" picture)
  run_wavhost(plot plot "${file}" -o "${picture}")
  expect_exit(plot 0 "plot ${name}")
  file(READ "${work}/${name}.svg" svg)
  string(REGEX MATCHALL "<text class=\"time\"[^>]*>[^<]*</text>" marks "${svg}")
  string(REGEX REPLACE "<text class=\"time\"[^>]*>([^<]*)</text>" "\\1" marks "${marks}")
  foreach(label IN LISTS labels)
    if(NOT label IN_LIST marks)
      fail("the time axis of ${name} has no mark ${label}: ${marks}")
    endif()
  endforeach()
  list(GET case -1 beyond)
  if(beyond IN_LIST marks)
    fail("the time axis of ${name} goes past the end: ${marks}")
  endif()
endforeach()
if(marks MATCHES "s;|s$")
  fail("an hour's time axis counts seconds: ${marks}")
endif()

# 10 frames across 800 columns: every column meets the next, in PNG as in SVG.
foreach(kind IN LISTS kinds)
  tool_path("${SAMPLES}/plot_10_frames.wav" file)
  tool_path("${work}/ten.${kind}" picture)
  run_wavhost(plot plot "${file}" -o "${picture}" --width 854 --height 200)
  expect_exit(plot 0 "plot of 10 frames as ${kind}")
  run_program(check ${PLOT_CHECK} "${picture}" 10 8000 "100:0.5:10")
  expect_exit(check 0 "plot_check of 10 frames as ${kind}")
endforeach()

# --- Lanes named by the speakers of the channel mask, else ch1..chN; a single plain
# channel has no name. Each name stands on a box of the background drawn after the
# envelope.
foreach(case "plot_six|FL;FR;FC;LFE;BL;BR" "plot_16_signed-integer_2|ch1;ch2" "plot_16_signed-integer_1|")
  string(REPLACE "|" ";" case "${case}")
  list(POP_FRONT case name)
  tool_path("${SAMPLES}/${name}.wav" file)
  tool_path("${work}/names.svg" picture)
  run_wavhost(plot plot "${file}" -o "${picture}")
  expect_exit(plot 0 "plot ${name}")
  file(READ "${work}/names.svg" svg)
  string(REGEX MATCHALL "<text class=\"name\"[^>]*>[^<]*</text>" names "${svg}")
  string(REGEX REPLACE "<text class=\"name\"[^>]*>([^<]*)</text>" "\\1" names "${names}")
  expect_equal("${names}" "${case}" "the lanes' names of ${name}")
  string(FIND "${svg}" "<path class=\"envelope\"" envelope REVERSE)
  string(FIND "${svg}" "<rect class=\"name\"" box REVERSE)
  if(case AND NOT box GREATER envelope)
    fail("the lanes' names of ${name} lie under the envelope")
  endif()
endforeach()

# --- Clipped columns: sox clipped the left channel of plot_clipped, not the right
# one at half its level; the tones of the other cases stay below full scale.
tool_path("${SAMPLES}/plot_clipped.wav" file)
tool_path("${work}/clipped.svg" picture)
run_wavhost(plot plot "${file}" -o "${picture}" --width 854)
expect_exit(plot 0 "plot of a clipped tone")
file(READ "${work}/clipped.svg" svg)
string(REGEX MATCHALL "<path class=\"clipped\"" clipped "${svg}")
list(LENGTH clipped count)
expect_equal("${count}" "1" "lanes with clipped columns")
string(REGEX MATCH "<path class=\"clipped\" d=\"[^\"]*\"" marks "${svg}")
string(REGEX MATCHALL "M" columns "${marks}")
list(LENGTH columns count)
# 800 frames in 800 columns, one period of 100 Hz in 80 frames: sox clips about a
# third of each period.
if(count LESS 100 OR count GREATER 600)
  fail("${count} clipped columns in the loud tone")
endif()
file(READ "${work}/16_signed-integer_2.svg" svg)
if(svg MATCHES "class=\"clipped\"")
  fail("a tone at half of full scale is marked clipped")
endif()

# --- Many channels: the default height stays within the largest picture (16384), and
# a file with more channels than lanes of the smallest size fit there is refused.
tool_path("${SAMPLES}/cases/channels_629.wav" many)
tool_path("${work}/many.svg" many_picture)
run_wavhost(many plot "${many}" -o "${many_picture}")
expect_exit(many 0 "plot of 629 channels: ${many_ERR}")
file(READ "${work}/many.svg" svg)
string(REGEX MATCH "height=\"([0-9]+)\"" height "${svg}")
if(CMAKE_MATCH_1 GREATER 16384)
  fail("plot of 629 channels: the default height is ${CMAKE_MATCH_1}, above 16384")
endif()
string(REGEX MATCHALL "<rect class=\"lane\"" lanes "${svg}")
list(LENGTH lanes lanes)
expect_equal("${lanes}" "629" "plot of 629 channels: its lanes")
tool_path("${SAMPLES}/cases/channels_700.wav" too_many)
foreach(kind svg png)
  tool_path("${work}/too_many.${kind}" too_many_picture)
  run_wavhost(too_many plot "${too_many}" -o "${too_many_picture}")
  expect_exit(too_many 1 "plot of 700 channels to ${kind}")
  expect_match("${too_many_ERR}" "its 700 channels do not fit into a picture of at most 16384 pixels: plot draws up to 629 channels"
               "plot of 700 channels to ${kind}")
  if(EXISTS "${work}/too_many.${kind}")
    fail("plot of 700 channels wrote a picture")
  endif()
endforeach()

# --- The last time label stands inside the picture: right-aligned where centring on
# its mark would cut it off at the right edge.
foreach(width 1000 1013 854)
  tool_path("${work}/edge.svg" edge_picture)
  run_wavhost(edge plot "${file}" -o "${edge_picture}" --width ${width})
  expect_exit(edge 0 "plot --width ${width}")
  file(READ "${work}/edge.svg" svg)
  string(REGEX MATCHALL "<text class=\"time\" x=\"[0-9.]+\"[^>]*>[^<]*<" labels "${svg}")
  foreach(label IN LISTS labels)
    string(REGEX MATCH "x=\"([0-9]+)" x "${label}")
    set(x ${CMAKE_MATCH_1})
    string(REGEX MATCH ">([^<]*)<" text "${label}")
    string(LENGTH "${CMAKE_MATCH_1}" characters)
    # 6.5 pixels a character, as the writer reckons a 10-pixel sans-serif text.
    if(label MATCHES "text-anchor=\"end\"")
      math(EXPR right "${x}")
    else()
      math(EXPR right "${x} + (${characters} * 13 + 3) / 4")
    endif()
    if(right GREATER width)
      fail("plot --width ${width}: the time label ${label} reaches past the right edge")
    endif()
  endforeach()
endforeach()

expect_no_leftovers("${work}" "plot")
