# wavhost info --jobs N: many files, bad ones among them, read on several threads at
# once, print exactly what one worker prints (stdout, stderr, exit status), in the
# order of the arguments. A count that is not 1 to 256 is a usage error. Expects
# SAMPLES and what tool_run.cmake expects.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/tool_run.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/samples.cmake)

# Every sample four times over, with a file that is not a WAV file and a missing one
# in between, so that the workers finish out of order.
set(files "")
foreach(round RANGE 3)
  foreach(row IN LISTS WAVHOST_SAMPLES)
    wavhost_sample_fields("${row}")
    tool_path("${SAMPLES}/${SAMPLE_NAME}.wav" file)
    list(APPEND files "${file}")
  endforeach()
  tool_path("${SAMPLES}/not_a_wav.txt" file)
  list(APPEND files "${file}")
  tool_path("${SAMPLES}/missing-${round}.wav" file)
  list(APPEND files "${file}")
endforeach()
list(LENGTH files file_count)

foreach(format "" "--json")
  run_wavhost(one info ${format} --jobs 1 ${files})
  expect_exit(one 1 "info ${format} --jobs 1 with bad files")
  line_count("${one_ERR}" errors)
  # With --json the objects tell of the bad files, and stderr stays quiet.
  if(format STREQUAL "--json")
    expect_equal(${errors} 0 "info --json --jobs 1: nothing on stderr")
  else()
    expect_equal(${errors} 8 "info --jobs 1: a stderr line for each bad file")
  endif()
  if(format STREQUAL "--json")
    line_count("${one_OUT}" objects)
    expect_equal(${objects} ${file_count} "info --json --jobs 1: an object for each file")
  endif()
  foreach(jobs 2 4 16)
    run_wavhost(many info ${format} --jobs ${jobs} ${files})
    expect_exit(many 1 "info ${format} --jobs ${jobs}")
    expect_equal("${many_OUT}" "${one_OUT}" "info ${format} --jobs ${jobs} stdout")
    expect_equal("${many_ERR}" "${one_ERR}" "info ${format} --jobs ${jobs} stderr")
  endforeach()
endforeach()

# Without --jobs the output is the same as with one worker.
run_wavhost(plain info ${files})
run_wavhost(one info --jobs=1 ${files})
expect_equal("${plain_OUT}" "${one_OUT}" "info without --jobs stdout")

# More workers than files, and good files only: exit 0.
tool_path("${SAMPLES}/pcm16.wav" pcm16)
run_wavhost(few info --jobs 8 "${pcm16}")
expect_exit(few 0 "info --jobs 8 with one file")
expect_match("${few_OUT}" "^[^\n]*pcm16\\.wav\n.*  encoding +PCM\n" "info --jobs 8 with one file")

foreach(count 0 257 x -1)
  run_wavhost(bad info --jobs ${count} "${pcm16}")
  expect_exit(bad 2 "info --jobs ${count}")
  expect_match("${bad_ERR}" "--jobs needs a thread count from 1 to 256" "info --jobs ${count} stderr")
endforeach()
