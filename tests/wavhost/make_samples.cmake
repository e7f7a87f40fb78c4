# The fixture of the wavhost tests: writes the sample files into SAMPLES with sox
# (natively, also for the Windows build) and with wavtone, plus the files that the
# failure tests need. Expects SOX, TRUNCATE (may be empty) and what tool_run.cmake expects.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/tool_run.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/samples.cmake)

file(REMOVE_RECURSE "${SAMPLES}")
file(MAKE_DIRECTORY "${SAMPLES}")

function(sox_write file)
  execute_process(COMMAND ${SOX} -n ${ARGN} "${file}" synth 0.5 sine 440
                  RESULT_VARIABLE code ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    fail("sox could not write ${file}: ${err}")
  endif()
endfunction()

foreach(row IN LISTS WAVHOST_SAMPLES)
  wavhost_sample_fields("${row}")
  set(file "${SAMPLES}/${SAMPLE_NAME}.wav")
  if(SAMPLE_ENCODING STREQUAL "wavtone")
    tool_path("${file}" tool_file)
    run_program(tone ${WAVTONE} "${tool_file}")
    expect_exit(tone 0 "wavtone ${file}")
  else()
    sox_write("${file}" -r ${SAMPLE_RATE} -c ${SAMPLE_CHANNELS} -b ${SAMPLE_BITS} -e ${SAMPLE_ENCODING})
  endif()
endforeach()

# A compressed format above 44100 samples per second, which the module refuses.
sox_write("${SAMPLES}/extensible24_48k.wav" -r 48000 -c 1 -b 24 -e signed-integer)
file(WRITE "${SAMPLES}/not_a_wav.txt" "This is a text file, not a RIFF file.\n")
# A WAV file cut short inside its sample data.
if(TRUNCATE)
  file(COPY_FILE "${SAMPLES}/pcm16.wav" "${SAMPLES}/cut_short.wav")
  execute_process(COMMAND ${TRUNCATE} -s 10044 "${SAMPLES}/cut_short.wav" RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    fail("truncate failed")
  endif()
endif()

# The crafted files of the refusal, warning and chunks tests (wavhost_cases writes them).
file(MAKE_DIRECTORY "${SAMPLES}/cases")
tool_path("${SAMPLES}/cases" tool_cases)
run_program(cases ${WAVHOST_CASES} "${tool_cases}")
expect_exit(cases 0 "wavhost_cases")
file(WRITE "${SAMPLES}/cases/empty.wav" "")

# Files as other writers leave them: streamed to a pipe (the data size is a
# placeholder), and the block codecs, whose frames the bits per sample miscount.
find_program(CAT cat REQUIRED)
execute_process(COMMAND ${SOX} -n -r 22050 -c 1 -b 16 -t wav - synth 1 sine 440 COMMAND ${CAT}
                OUTPUT_FILE "${SAMPLES}/streamed.wav" RESULT_VARIABLE code ERROR_QUIET)
if(NOT code EQUAL 0)
  fail("sox could not write to a pipe")
endif()
sox_write("${SAMPLES}/gsm.wav" -r 8000 -c 1 -e gsm-full-rate)
# One second of each block codec, whose frames only the fact chunk and the blocks tell,
# and a RIFX file (big-endian sizes and fields).
foreach(codec "gsm_1s 8000 gsm-full-rate" "ima_1s 22050 ima-adpcm" "ms_1s 22050 ms-adpcm")
  string(REPLACE " " ";" codec "${codec}")
  list(GET codec 0 name)
  list(GET codec 1 rate)
  list(GET codec 2 encoding)
  execute_process(COMMAND ${SOX} -n -r ${rate} -c 1 -e ${encoding} "${SAMPLES}/${name}.wav" synth 1 sine 440
                  RESULT_VARIABLE code ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    fail("sox could not write ${name}: ${err}")
  endif()
endforeach()
execute_process(COMMAND ${SOX} -n -B -r 22050 -c 1 -b 16 "${SAMPLES}/rifx.wav" synth 0.5 sine 440
                RESULT_VARIABLE code ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  fail("sox could not write a RIFX file: ${err}")
endif()
sox_write("${SAMPLES}/ms_adpcm.wav" -r 22050 -c 1 -e ms-adpcm)
sox_write("${SAMPLES}/float_48k.wav" -r 48000 -c 1 -b 32 -e floating-point)

# Tones for the plot: 100 Hz at half of full scale for half a second, then half a
# second of silence, at 8000 frames per second, without dither; stereo with 300 Hz
# on the right.
foreach(plot "8 unsigned-integer 1" "16 signed-integer 1" "24 signed-integer 1" "32 signed-integer 1"
             "32 floating-point 1" "64 floating-point 1" "16 signed-integer 2")
  string(REPLACE " " ";" plot "${plot}")
  list(GET plot 0 bits)
  list(GET plot 1 encoding)
  list(GET plot 2 channels)
  set(tones sine 100)
  if(channels EQUAL 2)
    set(tones sine 100 sine 300)
  endif()
  execute_process(COMMAND ${SOX} -D -n -r 8000 -c ${channels} -b ${bits} -e ${encoding}
                          "${SAMPLES}/plot_${bits}_${encoding}_${channels}.wav" synth 0.5 ${tones} vol 0.5 pad 0 0.5
                  RESULT_VARIABLE code ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    fail("sox could not write a plot tone: ${err}")
  endif()
endforeach()

# The compressed codings plot decodes, as the same tones, each beside its samples
# decoded by a peer into 16-bit PCM: sox for A-law, µ-law and IMA ADPCM (cut to the
# fact chunk's 8000 frames, as sox decodes the last block's padding too), ffmpeg for
# Microsoft ADPCM (sox rounds its prediction the other way: a sample in a thousand
# differs by one).
foreach(coding "a-law" "u-law" "ima-adpcm" "ms-adpcm")
  foreach(channels 1 2)
    set(tones sine 100)
    if(channels EQUAL 2)
      set(tones sine 100 sine 300)
    endif()
    set(coded "${SAMPLES}/plot_${coding}_${channels}.wav")
    set(decoded "${SAMPLES}/plot_${coding}_${channels}_decoded.wav")
    execute_process(COMMAND ${SOX} -D -n -r 8000 -c ${channels} -e ${coding} "${coded}" synth 0.5 ${tones} vol 0.5 pad 0 0.5
                    RESULT_VARIABLE code ERROR_VARIABLE err)
    if(NOT code EQUAL 0)
      fail("sox could not write ${coded}: ${err}")
    endif()
    if(coding STREQUAL "ms-adpcm")
      if(NOT FFMPEG)
        continue()
      endif()
      execute_process(COMMAND ${FFMPEG} -v error -y -i "${coded}" -c:a pcm_s16le "${decoded}"
                      RESULT_VARIABLE code ERROR_VARIABLE err)
    else()
      execute_process(COMMAND ${SOX} -D "${coded}" -e signed-integer -b 16 "${decoded}" trim 0 8000s
                      RESULT_VARIABLE code ERROR_VARIABLE err)
    endif()
    if(NOT code EQUAL 0)
      fail("could not decode ${coded}: ${err}")
    endif()
  endforeach()
endforeach()
# For the time axis, the lanes' names and the clipping marks: 10 frames; 90 seconds;
# more than an hour (at 100 frames per second); six channels with their speakers in
# the channel mask; a tone too loud for 16 bits, which sox clips.
foreach(case "plot_10_frames|-r 8000 -c 1 -b 16|synth 1 sine 100 vol 0.5 trim 0 10s"
             "plot_90_seconds|-r 100 -c 1 -b 16|synth 90 sine 10 vol 0.5"
             "plot_hour|-r 100 -c 1 -b 16|synth 3700 sine 10 vol 0.5"
             "plot_six|-r 8000 -c 6 -b 16|synth 0.1 sine 100 vol 0.5"
             "plot_clipped|-r 8000 -c 2 -b 16|synth 0.1 sine 100 sine 100 remix 1 2v0.5 vol 1.5")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 format)
  list(GET case 2 effects)
  separate_arguments(format)
  separate_arguments(effects)
  # The format goes to the input as well, so that sox synthesises at the rate itself.
  execute_process(COMMAND ${SOX} -D ${format} -n ${format} "${SAMPLES}/${name}.wav" ${effects}
                  RESULT_VARIABLE code ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    fail("sox could not write ${name}.wav: ${err}")
  endif()
endforeach()

# A file of more than 8 MiB cut short inside its sample data, for extract's progress.
if(TRUNCATE)
  tool_path("${SAMPLES}/long_cut.wav" tool_long)
  run_program(tone ${WAVTONE} "${tool_long}" --seconds 120)
  expect_exit(tone 0 "wavtone long_cut.wav")
  execute_process(COMMAND ${TRUNCATE} -s 9000044 "${SAMPLES}/long_cut.wav" RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    fail("truncate failed")
  endif()
endif()
