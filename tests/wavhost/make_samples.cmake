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
