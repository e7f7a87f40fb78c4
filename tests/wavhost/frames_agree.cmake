# info, plot, levels and extract tell one frame count for one file: info's frames,
# plot's summary and the span of its time axis, levels' frames, and extract's ranges
# (the frames a range past the end writes, the end a start past it is refused at) or,
# for a coding without whole frames, the frames of its WAV output. The files are those
# whose frames only the block align, the whole bytes of a sample or the first fact
# chunk tell. Expects SAMPLES and what tool_run.cmake expects.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/tool_run.cmake)

set(work "${WORK}/frames_agree")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
tool_path("${work}/wave.svg" picture)
tool_path("${work}/range.raw" range_out)
tool_path("${work}/range.wav" wav_out)

# A label of the time axis ("12ms", "0.5ms", "1.5s") in microseconds.
function(label_microseconds label out)
  if(label MATCHES "^([0-9]+)(\\.([0-9]+))?(ms|s)$")
    set(whole "${CMAKE_MATCH_1}")
    set(fraction "${CMAKE_MATCH_3}000000")
    if(CMAKE_MATCH_4 STREQUAL "ms")
      string(SUBSTRING "${fraction}" 0 3 fraction)
      math(EXPR value "${whole} * 1000 + 1${fraction} - 1000")
    else()
      string(SUBSTRING "${fraction}" 0 6 fraction)
      math(EXPR value "${whole} * 1000000 + 1${fraction} - 1000000")
    endif()
    set(${out} ${value} PARENT_SCOPE)
  else()
    fail("the time axis label '${label}' is in no unit this test reads")
  endif()
endfunction()

# The time axis of an SVG picture spans `frames` at `rate`: its last mark stands as
# far from its first (0) as its time is of the lanes' inner width, within a pixel.
function(expect_axis_spans svg frames rate what)
  string(REGEX MATCH "<rect class=\"lane\" [^>]* width=\"([0-9]+)\"" lane "${svg}")
  if(NOT lane)
    fail("${what}: no lane in the picture")
  endif()
  math(EXPR inner "${CMAKE_MATCH_1} - 1")
  string(REGEX MATCHALL "<path d=\"M[0-9.]+ [0-9.]+v4\"[^\n]*\n<text class=\"time\"[^>]*>[^<]*</text>" marks "${svg}")
  list(LENGTH marks count)
  if(count LESS 2)
    fail("${what}: fewer than two time marks")
  endif()
  list(GET marks 0 first)
  list(GET marks -1 last)
  string(REGEX MATCH "M([0-9]+)\\.5 " _ "${first}")
  set(first_at "${CMAKE_MATCH_1}")
  string(REGEX MATCH "M([0-9]+)\\.5 .*>([^<]*)</text>" _ "${last}")
  set(last_at "${CMAKE_MATCH_1}")
  set(label "${CMAKE_MATCH_2}")
  label_microseconds("${label}" last_time)
  # (last - first) / inner = time / (frames / rate), both sides times frames x 10^6.
  math(EXPR drawn "(${last_at} - ${first_at}) * ${frames} * 1000000")
  math(EXPR counted "${last_time} * ${inner} * ${rate}")
  math(EXPR off "${drawn} - ${counted}")
  if(off LESS 0)
    math(EXPR off "0 - ${off}")
  endif()
  math(EXPR pixel "${frames} * 1000000")
  if(off GREATER pixel)
    fail("${what}: the mark ${label} stands at column ${last_at} from ${first_at} of ${inner}, "
         "which is not where ${frames} frames at ${rate} Hz put it")
  endif()
endfunction()

# file | sample rate | bytes of a frame (0: the coding has no whole frames) | whether
# plot and levels read its coding
foreach(row "cases/pcm12_quad.wav|8000|8|yes" "cases/pcm12_packed.wav|8000|8|yes" "cases/pcm20_stereo.wav|8000|6|yes"
            "cases/pcm5_mono.wav|8000|1|yes" "cases/odd_block_align.wav|22050|6|yes"
            "cases/small_block_align.wav|8000|4|yes" "cases/ima_two_facts.wav|8000|0|yes" "ms_1s.wav|22050|0|yes"
            "cases/mp3_fact.wav|44100|0|no")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 name)
  list(GET row 1 rate)
  list(GET row 2 frame_bytes)
  list(GET row 3 drawn)
  tool_path("${SAMPLES}/${name}" wav)

  run_wavhost(info info --field presentFrames "${wav}")
  expect_exit(info 0 "info ${name}: ${info_ERR}")
  string(STRIP "${info_OUT}" frames)
  expect_match("${frames}" "^[0-9]+$" "info ${name}: its frames")
  if(frames LESS 2)
    fail("info ${name}: ${frames} frames are too few to show a count")
  endif()

  file(REMOVE "${work}/wave.svg")
  run_wavhost(plot plot "${wav}" -o "${picture}")
  run_wavhost(levels levels "${wav}" --json)
  if(drawn)
    expect_exit(plot 0 "plot ${name}: ${plot_ERR}")
    expect_match("${plot_OUT}" ": ${frames} frames in " "plot ${name}: the frames info counts (${frames})")
    file(READ "${work}/wave.svg" svg)
    expect_axis_spans("${svg}" ${frames} ${rate} "plot ${name}'s time axis")
    expect_exit(levels 0 "levels ${name}: ${levels_ERR}")
    string(JSON measured GET "${levels_OUT}" frames)
    expect_equal("${measured}" "${frames}" "levels ${name}: the frames info counts")
  else()
    expect_exit(plot 1 "plot ${name}")
    expect_match("${plot_ERR}" "is not drawn" "plot ${name}")
    expect_exit(levels 1 "levels ${name}")
    expect_match("${levels_ERR}" "is not measured" "levels ${name}")
  endif()

  if(frame_bytes GREATER 0)
    # A range that runs past the end writes the frames there are, and says how many.
    file(REMOVE "${work}/range.raw")
    math(EXPR more "${frames} + 1")
    run_wavhost(range extract "${wav}" --frames ${more} -q -o "${range_out}")
    expect_exit(range 0 "extract ${name} --frames ${more}: ${range_ERR}")
    expect_match("${range_ERR}" "ends at frame ${frames}, before the range does: ${frames} frames written"
                 "extract ${name} --frames ${more}")
    file(SIZE "${work}/range.raw" size)
    math(EXPR expected "${frames} * ${frame_bytes}")
    expect_equal("${size}" "${expected}" "extract ${name} --frames ${more}: bytes written")
    # A range that starts at the end is refused by the same count.
    run_wavhost(past extract "${wav}" --start ${frames} -q -o "${range_out}")
    expect_exit(past 1 "extract ${name} --start ${frames}")
    expect_match("${past_ERR}" "which holds ${frames} frames" "extract ${name} --start ${frames}")
  else()
    # No ranges; the WAV file of the whole data holds the frames info counts in the file.
    file(REMOVE "${work}/range.wav")
    run_wavhost(wav extract "${wav}" -q -o "${wav_out}")
    expect_exit(wav 0 "extract ${name} -o range.wav: ${wav_ERR}")
    run_wavhost(again info --field presentFrames "${wav_out}")
    string(STRIP "${again_OUT}" again)
    expect_equal("${again}" "${frames}" "info of extract ${name}'s WAV output: the source's frames")
  endif()
endforeach()
