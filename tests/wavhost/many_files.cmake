# Many files at once: a folder as FILE (its .wav files in order of their names), -r
# into the folders below without following links to folders, --files-from a list or
# standard input, info's total line, --field for scripts, -j, and chunks on a folder.
# Expects SAMPLES and what tool_run.cmake expects.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/tool_run.cmake)

set(work "${WORK}/many_files")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}/music/live" "${work}/music/empty" "${work}/nothing/deeper")
# 0.5 s, 1 s and 0.5 s; a text file and a folder without .wav files between them.
file(COPY_FILE "${SAMPLES}/pcm16.wav" "${work}/music/b.wav")
file(COPY_FILE "${SAMPLES}/tone.wav" "${work}/music/A.WAV")
file(COPY_FILE "${SAMPLES}/pcm8.wav" "${work}/music/live/c.wav")
file(COPY_FILE "${SAMPLES}/not_a_wav.txt" "${work}/music/notes.txt")
file(COPY_FILE "${SAMPLES}/not_a_wav.txt" "${work}/music/live/not.wav")
tool_path("${work}/music" music)
tool_path("${work}/nothing" nothing)
tool_path("${work}/music/A.WAV" a)
tool_path("${work}/music/b.wav" b)
tool_path("${work}/music/live/c.wav" c)
tool_path("${work}/music/live/not.wav" not_wav)
tool_path("${work}/missing.wav" missing)
if(NOT EMULATOR)
  # A link back up and a link to a folder beside: neither is followed, so nothing is
  # listed twice and the walk ends.
  file(CREATE_LINK ".." "${work}/music/live/up" SYMBOLIC)
  file(CREATE_LINK "${work}/music" "${work}/music/live/again" SYMBOLIC)
  file(MAKE_DIRECTORY "${work}/elsewhere")
  file(COPY_FILE "${SAMPLES}/tone.wav" "${work}/elsewhere/x.wav")
  file(CREATE_LINK "${work}/elsewhere" "${work}/music/live/elsewhere" SYMBOLIC)
  # A link to a file is taken like the file.
  file(CREATE_LINK "${work}/music/b.wav" "${work}/music/live/d.wav" SYMBOLIC)
endif()

# --- A folder: its own .wav files, sorted by their bytes ("A" before "b"), and a total.
run_wavhost(folder info "${music}")
expect_exit(folder 0 "info on a folder")
expect_match("${folder_OUT}" "^${a}\n.*\n\n${b}\n" "info on a folder: its files in order")
expect_match("${folder_OUT}" "\n\ntotal            2 files, 1\\.500 s \\(0:00:01\\.500\\)\n$" "info on a folder: the total line")
# The total follows the headlines: a file written to a pipe (a placeholder data size)
# counts with the 1 s it holds, not the 13 hours it declares.
tool_path("${SAMPLES}/streamed.wav" streamed)
run_wavhost(piped info "${streamed}" "${a}")
expect_match("${piped_OUT}" "\ntotal            2 files, 2\\.000 s \\(0:00:02\\.000\\)\n$" "info total of a piped file")
run_wavhost(one info "${a}")
if(one_OUT MATCHES "total")
  fail("info on one file prints a total line")
endif()

# --- -r: the folders below too, each in its place; links to folders not followed.
set(recursive_paths "${a}\n${b}\n${c}\n")
if(NOT EMULATOR)
  tool_path("${work}/music/live/d.wav" d)
  set(recursive_paths "${a}\n${b}\n${c}\n${d}\n")
endif()
string(APPEND recursive_paths "\n")  # not.wav failed: its line is empty
run_wavhost(recursive info -r --field path "${music}")
expect_exit(recursive 1 "info -r: not.wav is not a WAV file")
expect_equal("${recursive_OUT}" "${recursive_paths}" "info -r --field path: the files below, in order, each once")
expect_match("${recursive_ERR}" "^${not_wav}: not a usable WAV file" "info -r: the bad file named")
# The total counts the files that failed apart.
run_wavhost(total info --recursive "${music}")
if(EMULATOR)
  expect_match("${total_OUT}" "\ntotal            3 of 4 files read, 2\\.000 s \\(0:00:02\\.000\\)\n$" "info -r total")
else()
  expect_match("${total_OUT}" "\ntotal            4 of 5 files read, 2\\.500 s \\(0:00:02\\.500\\)\n$" "info -r total")
endif()
# The same on several threads, -j being --jobs.
run_wavhost(jobs info -r -j 3 "${music}")
expect_equal("${jobs_OUT}" "${total_OUT}" "info -r -j 3: the output of one thread")
expect_equal("${jobs_ERR}" "${total_ERR}" "info -r -j 3: stderr of one thread")
# chunks reads the folder too.
run_wavhost(chunks chunks -r "${music}")
expect_match("${chunks_OUT}" "^${a}  [0-9]+ bytes[^\n]*\n.*\n\n${b}  [0-9]+ bytes[^\n]*\n.*\n\n${c}  [0-9]+ bytes[^\n]*\n" "chunks -r")

# --- A folder without .wav files is a failure of its own; the other files are read.
foreach(case "${nothing}|no \\.wav files in the folder \\(-r reads the folders in it\\)"
             "-r,${nothing}|no \\.wav files in the folder or below it")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 arguments)
  list(GET case 1 words)
  string(REPLACE "," ";" arguments "${arguments}")
  run_wavhost(empty info ${arguments} "${a}")
  expect_exit(empty 1 "info ${arguments}")
  expect_match("${empty_ERR}" "^${nothing}: ${words}\n$" "info ${arguments} stderr")
  expect_match("${empty_OUT}" "^${a}\n" "info ${arguments}: the other file")
  run_wavhost(empty info --json ${arguments})
  string(JSON error GET "${empty_OUT}" error)
  expect_match("${error}" "^${words}$" "info --json ${arguments}")
endforeach()

# --- --field: one line per file, empty for a failed one; a name info never writes:
# exit 2, with the names it writes.
run_wavhost(field info --field durationSeconds "${b}" "${missing}" "${a}")
expect_exit(field 1 "info --field with a missing file")
expect_equal("${field_OUT}" "0.500000\n\n1.000000\n" "info --field durationSeconds")
expect_match("${field_ERR}" "^${missing}: cannot open or read the file" "info --field: the failure on stderr")
run_wavhost(field info --field sampleRate "${b}")
expect_equal("${field_OUT}" "22050\n" "info --field sampleRate")
run_wavhost(field info --field warnings "${b}")
expect_equal("${field_OUT}" "[]\n" "info --field warnings: an array as JSON")
run_wavhost(field info --field nosuchfield "${b}")
expect_exit(field 2 "info --field nosuchfield")
expect_match("${field_ERR}" "there is no field nosuchfield; the fields are path, pathHex, status, .*presentSeconds, "
             "info --field nosuchfield")
expect_equal("${field_OUT}" "" "info --field nosuchfield reads no file")

# --- --files-from: a list (CR LF, empty lines) or standard input, after the operands.
file(WRITE "${work}/list.txt" "${b}\r\n\n${c}\n")
tool_path("${work}/list.txt" list)
run_wavhost(list info --field path "${a}" --files-from "${list}")
expect_exit(list 0 "info --files-from")
expect_equal("${list_OUT}" "${a}\n${b}\n${c}\n" "info --files-from LIST")
execute_process(COMMAND ${EMULATOR} ${WAVHOST} info --field path --files-from - INPUT_FILE "${work}/list.txt"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REPLACE "\r" "" out "${out}")
expect_equal("${code}" "0" "info --files-from -: ${err}")
expect_equal("${out}" "${b}\n${c}\n" "info --files-from -")
tool_path("${work}/no-list.txt" no_list)
run_wavhost(nolist info --files-from "${no_list}")
expect_exit(nolist 1 "info --files-from a missing list")
expect_match("${nolist_ERR}" "cannot read the list of files" "info --files-from a missing list")
run_wavhost(nolist info --files-from "${music}")
expect_exit(nolist 1 "info --files-from a folder")
expect_match("${nolist_ERR}" "cannot read the list of files: is a folder" "info --files-from a folder")
if(NOT EMULATOR)
  # A pipe gives a list as a file does (as --files-from <(find ...) passes one).
  execute_process(COMMAND sh -c "cat '${work}/list.txt' | \"$0\" info --field path --files-from /dev/stdin" "${WAVHOST}"
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  expect_equal("${code}" "0" "info --files-from a pipe: ${err}")
  expect_equal("${out}" "${b}\n${c}\n" "info --files-from a pipe")
endif()
