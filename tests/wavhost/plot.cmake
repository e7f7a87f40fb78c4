# wavhost plot: the pictures of known tones checked column by column by plot_check
# (amplitude, period, silence), as SVG and, where the tool writes PNG, as PNG decoded
# with libpng; the encodings that are not drawn, and what the options refuse.
# Expects SAMPLES, PLOT_CHECK, PNG (ON when the tool writes PNG) and what
# tool_run.cmake expects.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/tool_run.cmake)

set(work "${WORK}/plot")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
set(kinds svg)
if(PNG)
  list(APPEND kinds png)
endif()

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

# --- Encodings plot does not draw are refused with their name, and nothing is written.
foreach(case "alaw|format tag 6 \\(A-law\\) with 8 bits per sample is not drawn"
             "ima_adpcm|format tag 17 \\(IMA ADPCM\\) with 4 bits per sample is not drawn")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 words)
  tool_path("${SAMPLES}/${name}.wav" file)
  tool_path("${work}/${name}.svg" picture)
  run_wavhost(refused plot "${file}" -o "${picture}")
  expect_exit(refused 1 "plot ${name}")
  expect_match("${refused_ERR}" "${name}\\.wav: ${words}: plot draws PCM of 8, 16, 24 or 32 bits and IEEE float of 32 or 64 bits\n$"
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
  "${file},-o,${picture},--width,0|2|--width needs a number of pixels"
  "${file},-o,${picture},--height,30|1|too low for 2 channel lanes")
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
if(NOT PNG)
  # Built without libpng: PNG is refused with the reason, SVG still works.
  tool_path("${work}/wave.png" png_picture)
  run_wavhost(nopng plot "${file}" -o "${png_picture}")
  expect_exit(nopng 2 "plot to PNG without libpng")
  expect_match("${nopng_ERR}" "cannot write PNG \\(it is built without libpng, which Debian does not offer for Windows\\); write \\.svg instead"
               "plot to PNG without libpng")
endif()
expect_no_leftovers("${work}" "plot")
