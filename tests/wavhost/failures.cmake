# wavhost on bad input: a file that is not a WAV file, a missing file, a compressed
# file the module refuses, several files with bad ones among them, and outputs that
# cannot be written. Each names the file on stderr with the reason and the status,
# exits 1, and leaves no output behind. Expects SAMPLES and what tool_run.cmake expects.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/tool_run.cmake)

set(work "${WORK}/failures")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
foreach(name pcm16 pcm8 not_a_wav.txt extensible24_48k missing)
  if(name MATCHES "\\.")
    set(native "${SAMPLES}/${name}")
  else()
    set(native "${SAMPLES}/${name}.wav")
  endif()
  string(REGEX REPLACE "\\..*" "" var "${name}")
  set(${var}_native "${native}")
  tool_path("${native}" ${var})
endforeach()

# --- One bad file each: the line on stderr and the JSON object on stdout.
# file | status | status name | words | the reason that follows them on stderr
set(bad_files
  "not_a_wav|0x800412C2|badWaveFile|not a usable WAV file|: no RIFF header: the file begins with 'This' (54 68 69 73)"
  "extensible24_48k|0x800412C2|badWaveFile|not a usable WAV file|: format tag 0xFFFE (extensible), sub-format PCM at 48000 Hz: the samples are PCM, but this module takes every format tag other than 1 as compressed and reads those only up to 44100 Hz"
  "missing|0x80041001|fileAccess|cannot open or read the file: No such file or directory|")
foreach(case IN LISTS bad_files)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 var)
  list(GET case 1 status)
  list(GET case 2 status_name)
  list(GET case 3 words)
  list(GET case 4 reason)
  set(file "${${var}}")
  run_wavhost(text info "${file}")
  expect_exit(text 1 "info ${var}")
  if(var STREQUAL "extensible24_48k")
    # A WAVE file the module refuses is still described from the tool's own reading,
    # with the refusal beside it.
    expect_match("${text_OUT}" "\n  module           refuses the file: ${words}: format tag 0xFFFE" "info ${var} stdout")
    expect_match("${text_OUT}" "\n  sample rate      48000 Hz\n" "info ${var} stdout")
    expect_match("${text_OUT}" "\n  frames           24000\n  duration         0.500 s" "info ${var} stdout")
  else()
    expect_equal("${text_OUT}" "" "info ${var} stdout")
  endif()
  expect_equal("${text_ERR}" "${file}: ${words}${reason} (${status})\n" "info ${var} stderr")

  run_wavhost(json info --json "${file}")
  expect_exit(json 1 "info --json ${var}")
  string(STRIP "${json_OUT}" json)
  string(JSON actual GET "${json}" path)
  expect_equal("${actual}" "${file}" "info --json ${var} path")
  string(JSON actual GET "${json}" status)
  expect_equal("${actual}" "${status}" "info --json ${var} status")
  string(JSON actual GET "${json}" statusName)
  expect_equal("${actual}" "${status_name}" "info --json ${var} statusName")
  string(JSON actual GET "${json}" error)
  expect_equal("${actual}" "${words}" "info --json ${var} error")
  if(var STREQUAL "extensible24_48k")
    string(JSON actual GET "${json}" sampleRate)
    expect_equal("${actual}" "48000" "info --json ${var} sampleRate")
    string(JSON actual GET "${json}" presentFrames)
    expect_equal("${actual}" "24000" "info --json ${var} presentFrames")
    string(JSON actual ERROR_VARIABLE absent GET "${json}" frameCount)
    expect_equal("${actual}" "frameCount-NOTFOUND" "info --json ${var} has no module frameCount")
  endif()
  # The object says it all: stderr stays quiet for a file that fails.
  expect_equal("${json_ERR}" "" "info --json ${var} stderr")

  # A failed extract leaves an existing OUT as it was.
  set(out "${work}/${var}.raw")
  file(WRITE "${out}" "earlier content")
  tool_path("${out}" tool_out)
  run_wavhost(extract extract "${file}" -o "${tool_out}")
  expect_exit(extract 1 "extract ${var}")
  expect_equal("${extract_ERR}" "${file}: ${words}${reason} (${status})\n" "extract ${var} stderr")
  file(READ "${out}" kept)
  expect_equal("${kept}" "earlier content" "extract ${var} kept OUT")
  run_wavhost(extract extract "${file}" --stream -o "${tool_out}.new")
  expect_exit(extract 1 "extract --stream ${var}")
  if(EXISTS "${out}.new")
    fail("extract --stream ${var} wrote ${out}.new")
  endif()
endforeach()

# --- A refused file that info describes counts among the files, not in the total
# duration, as one it cannot read at all.
run_wavhost(described info "${pcm16}" "${extensible24_48k}")
run_wavhost(unread info "${pcm16}" "${not_a_wav}")
string(REGEX MATCH "\ntotal [^\n]*\n$" described_total "${described_OUT}")
string(REGEX MATCH "\ntotal [^\n]*\n$" unread_total "${unread_OUT}")
expect_match("${unread_total}" "1 of 2 files read" "info total with a refused file")
expect_equal("${described_total}" "${unread_total}" "info total with a refused file that is described")

# --- Several files: the bad ones are reported, the good ones still read, in order.
run_wavhost(json info --json "${pcm16}" "${not_a_wav}" "${pcm8}" "${missing}")
expect_exit(json 1 "info with bad files among good ones")
string(STRIP "${json_OUT}" lines)
string(REPLACE "\n" ";" lines "${lines}")
list(LENGTH lines count)
expect_equal(${count} 4 "info --json objects for four files")
set(index 0)
foreach(expected "${pcm16}|0x00000000" "${not_a_wav}|0x800412C2" "${pcm8}|0x00000000" "${missing}|0x80041001")
  string(REPLACE "|" ";" expected "${expected}")
  list(GET expected 0 path)
  list(GET expected 1 status)
  list(GET lines ${index} line)
  string(JSON actual GET "${line}" path)
  expect_equal("${actual}" "${path}" "info --json object ${index} path")
  string(JSON actual GET "${line}" status)
  expect_equal("${actual}" "${status}" "info --json object ${index} status")
  math(EXPR index "${index} + 1")
endforeach()
expect_equal("${json_ERR}" "" "info --json stderr with two bad files")

run_wavhost(text info "${pcm16}" "${missing}" "${pcm8}")
expect_exit(text 1 "info for a person with a missing file")
expect_match("${text_OUT}" "^[^\n]*pcm16\\.wav\n.*\n\n[^\n]*pcm8\\.wav\n" "info for a person shows both good files")

# --- Outputs that cannot be written: nothing is left behind.
# An existing folder as OUT: refused before any work. (A name that ends in / asks
# for the files to go into that folder: extract.cmake.)
file(MAKE_DIRECTORY "${work}/folder")
foreach(name "folder")
  tool_path("${work}/${name}" tool_out)
  run_wavhost(extract extract "${pcm16}" -o "${tool_out}")
  expect_exit(extract 1 "extract onto ${name}")
  expect_equal("${extract_ERR}" "${tool_out}: is a folder, not a file\n" "extract onto ${name} stderr")
  expect_equal("${extract_OUT}" "" "extract onto ${name} stdout")
endforeach()
# Before any work: not even the module is needed to tell.
tool_path("${work}/folder" tool_out)
tool_path("${work}/no-such-module" nowhere)
run_wavhost(extract --module "${nowhere}" extract "${pcm16}" -o "${tool_out}")
expect_exit(extract 1 "extract onto a folder, with no module")
if(NOT IS_DIRECTORY "${work}/folder")
  fail("extract replaced the folder")
endif()
# OUT in a folder that does not exist: the temporary file cannot be made.
tool_path("${work}/no/such/folder/out.raw" tool_out)
run_wavhost(extract extract "${pcm16}" --whole-file -o "${tool_out}")
expect_exit(extract 1 "extract into a missing folder")
expect_match("${extract_ERR}" "^[^\n]*out\\.raw: cannot create the output: [^\n]+\n$" "extract into a missing folder stderr")
# A write that fails half way (natively: a file size limit of 8 KiB, with the signal
# it raises ignored so that the write reports the error).
if(NOT EMULATOR)
  foreach(mode "" "--stream")
    execute_process(COMMAND sh -c "trap '' XFSZ; ulimit -f 16; exec \"$0\" \"$@\"" "${WAVHOST}"
                            extract "${pcm16}" -o "${work}/limited.raw" --piece 1000 ${mode}
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect_equal("${code}" "1" "extract ${mode} with a failing write")
    expect_match("${err}" "^[^\n]*limited\\.raw: cannot write the output: [^\n]+\n$" "extract ${mode} with a failing write stderr")
    if(EXISTS "${work}/limited.raw")
      fail("extract ${mode} with a failing write left its output")
    endif()
  endforeach()
endif()
expect_no_leftovers("${work}" "failed extractions")
file(GLOB left "${work}/*")
list(SORT left)
expect_equal("${left}" "${work}/extensible24_48k.raw;${work}/folder;${work}/missing.raw;${work}/not_a_wav.raw"
             "files in the work folder")

# --- A file cut short inside its sample data: what there is, with a warning.
if(EXISTS "${SAMPLES}/cut_short.wav")
  tool_path("${SAMPLES}/cut_short.wav" cut)
  file(READ "${SAMPLES}/cut_short.wav" bytes HEX)
  walk_wav("${bytes}")
  math(EXPR from "${WAV_DATA_OFFSET} * 2")
  string(SUBSTRING "${bytes}" ${from} -1 present)
  string(LENGTH "${present}" digits)
  math(EXPR missing_bytes "${WAV_DATA_LENGTH} - ${digits} / 2")
  foreach(mode "" "--stream")
    tool_path("${work}/cut.raw" tool_out)
    run_wavhost(cut extract "${cut}" -o "${tool_out}" ${mode})
    expect_exit(cut 0 "extract ${mode} of a file cut short")
    expect_equal("${cut_ERR}" "${cut}: warning: the file ends ${missing_bytes} bytes before its sample data does\n"
                 "extract ${mode} of a file cut short stderr")
    expect_file_bytes("${work}/cut.raw" "${present}" "extract ${mode} of a file cut short")
  endforeach()
endif()
