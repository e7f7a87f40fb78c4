# Where extract writes and what the commands read: OUT that is the input itself, "-"
# for standard output and standard input, devices and FIFOs written in place, links
# followed, permission bits kept, long names, inputs that are not regular files, a
# file that is cut short while it is read, --module names, file names that are not
# ASCII or not UTF-8, and the conventions (--version, -q, "--"). Expects SAMPLES,
# VERSION and what tool_run.cmake expects.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/tool_run.cmake)

set(work "${WORK}/output_input")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
tool_path("${SAMPLES}/pcm16.wav" wav)
file(READ "${SAMPLES}/pcm16.wav" wav_bytes HEX)
walk_wav("${wav_bytes}")
math(EXPR from "${WAV_DATA_OFFSET} * 2")
math(EXPR digits "${WAV_DATA_LENGTH} * 2")
string(SUBSTRING "${wav_bytes}" ${from} ${digits} sample_data)

# Runs a POSIX shell script natively (the Linux builds only), with the tool's names in
# the environment; sets <prefix>_EXIT, <prefix>_OUT, <prefix>_ERR.
function(run_sh prefix script)
  set(ENV{WAVHOST} "${WAVHOST}")
  execute_process(COMMAND sh -c "${script}" WORKING_DIRECTORY "${work}" TIMEOUT 60
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${prefix}_EXIT "${code}" PARENT_SCOPE)
  set(${prefix}_OUT "${out}" PARENT_SCOPE)
  set(${prefix}_ERR "${err}" PARENT_SCOPE)
endfunction()

# --- OUT is the input itself: refused before anything is written, by the same name,
# by another name, and (natively) through a symbolic link and a hard link.
file(COPY_FILE "${SAMPLES}/pcm16.wav" "${work}/same.wav")
set(same_names "same.wav" "./same.wav")
if(NOT EMULATOR)
  file(CREATE_LINK "${work}/same.wav" "${work}/same-symbolic.wav" SYMBOLIC)
  file(CREATE_LINK "${work}/same.wav" "${work}/same-hard.wav")
  list(APPEND same_names "same-symbolic.wav" "same-hard.wav")
endif()
foreach(name IN LISTS same_names)
  tool_path("${work}/same.wav" in)
  tool_path("${work}/${name}" out)
  run_wavhost(same extract "${in}" -o "${out}")
  expect_exit(same 1 "extract onto its own input as ${name}")
  expect_equal("${same_ERR}" "${out}: is the input file itself; give another output\n" "extract onto ${name} stderr")
  expect_file_bytes("${work}/same.wav" "${wav_bytes}" "the input after extract onto ${name}")
endforeach()
expect_no_leftovers("${work}" "extract onto its own input")

# --- -o -: the bytes on standard output, the summary on stderr.
execute_process(COMMAND ${EMULATOR} ${WAVHOST} extract "${wav}" -o -
                OUTPUT_FILE "${work}/stdout.raw" ERROR_VARIABLE err RESULT_VARIABLE code)
expect_equal("${code}" "0" "extract -o -")
expect_file_bytes("${work}/stdout.raw" "${sample_data}" "extract -o -")
string(REPLACE "\r" "" err "${err}")
math(EXPR bytes "${WAV_DATA_LENGTH}")
expect_equal("${err}" "${wav}: ${bytes} bytes written to standard output\n" "extract -o - stderr")
if(EXISTS "${work}/-")
  fail("extract -o - made a file named -")
endif()

# --- -q: no summary; the output as without it.
tool_path("${work}/quiet.raw" out)
run_wavhost(quiet extract "${wav}" -q -o "${out}")
expect_exit(quiet 0 "extract -q")
expect_equal("${quiet_OUT}${quiet_ERR}" "" "extract -q prints")
expect_file_bytes("${work}/quiet.raw" "${sample_data}" "extract -q")

# --- A name as long as the system allows: the temporary name is short.
string(REPEAT "n" 246 long)
tool_path("${work}/${long}.raw" out)
run_wavhost(long extract "${wav}" -o "${out}")
expect_exit(long 0 "extract to a name of 250 characters")
expect_file_bytes("${work}/${long}.raw" "${sample_data}" "extract to a name of 250 characters")
file(REMOVE "${work}/${long}.raw")

# --- "--" ends the options wherever it stands: before the command, and before a
# file whose name starts with a dash.
file(COPY_FILE "${SAMPLES}/pcm16.wav" "${work}/-dash.wav")
run_program(dashes ${WAVHOST} -- info "${wav}")
expect_exit(dashes 0 "wavhost -- info")
expect_match("${dashes_OUT}" "^[^\n]*pcm16\\.wav\n(  [^\n]*\n)*  encoding         PCM\n" "wavhost -- info")
tool_path("${work}/dash.raw" out)
execute_process(COMMAND ${EMULATOR} ${WAVHOST} extract -o "${out}" -- -dash.wav WORKING_DIRECTORY "${work}"
                RESULT_VARIABLE code OUTPUT_QUIET ERROR_VARIABLE err)
expect_equal("${code}" "0" "extract -o OUT -- -dash.wav: ${err}")
expect_file_bytes("${work}/dash.raw" "${sample_data}" "extract of -dash.wav")

# --- --version: the project's version, and for wavhost the module it loaded.
run_wavhost(version --version)
expect_exit(version 0 "wavhost --version")
string(REPLACE "\\" "/" version_out "${version_OUT}")
tool_path("${MODULE}" module_name)
string(REPLACE "\\" "/" module_name "${module_name}")
string(TOLOWER "${version_out}" version_lower)
string(TOLOWER "wavhost ${VERSION}\nmodule ${module_name}\n" expected_lower)
expect_equal("${version_lower}" "${expected_lower}" "wavhost --version")
tool_path("${work}/no-such-module" nowhere)
run_wavhost(version --module "${nowhere}" --version)
expect_exit(version 3 "wavhost --version without a module")
expect_equal("${version_OUT}" "wavhost ${VERSION}\n" "wavhost --version without a module stdout")
expect_match("${version_ERR}" "^wavhost: cannot load the module: [^\n]*no-such-module" "wavhost --version without a module stderr")
run_program(version ${WAVTONE} --version)
expect_exit(version 0 "wavtone --version")
expect_equal("${version_OUT}" "wavtone ${VERSION}\n" "wavtone --version")

# --- --module NAME names a file: relative to the current folder without a folder of
# its own, never one on the loader's search path, never the tool itself.
get_filename_component(module_file "${MODULE}" NAME)
file(COPY_FILE "${MODULE}" "${work}/${module_file}")
execute_process(COMMAND ${EMULATOR} ${WAVHOST} --module "${module_file}" info "${wav}" WORKING_DIRECTORY "${work}"
                RESULT_VARIABLE code OUTPUT_QUIET ERROR_VARIABLE err)
expect_equal("${code}" "0" "--module ${module_file} in the current folder: ${err}")
if(EMULATOR MATCHES "wine")
  set(system_library "kernel32.dll")
else()
  set(system_library "libc.so.6")
endif()
execute_process(COMMAND ${EMULATOR} ${WAVHOST} --module "${system_library}" catalogue WORKING_DIRECTORY "${work}"
                RESULT_VARIABLE code OUTPUT_QUIET ERROR_VARIABLE err)
string(REPLACE "\r" "" err "${err}")
expect_equal("${code}" "3" "--module ${system_library}: ${err}")
# In words on every target, not a bare code.
expect_match("${err}" "^wavhost: cannot load the module: cannot load [^\n]*${system_library}: [A-Za-z][^\n]*\n$"
             "--module ${system_library} stderr")
if(err MATCHES "error [0-9]+")
  fail("--module ${system_library}: a bare error number: ${err}")
endif()
# (execute_process keeps the empty argument that a function's arguments would drop)
execute_process(COMMAND ${EMULATOR} ${WAVHOST} --module "" catalogue RESULT_VARIABLE code OUTPUT_QUIET ERROR_VARIABLE err)
expect_equal("${code}" "2" "--module ''")
expect_match("${err}" "option --module needs a file name" "--module '' stderr")

# --- Standard input: - is read for info and extract, like a file.
execute_process(COMMAND ${EMULATOR} ${WAVHOST} info --json -
                INPUT_FILE "${SAMPLES}/pcm16.wav" RESULT_VARIABLE code OUTPUT_VARIABLE json ERROR_VARIABLE err)
expect_equal("${code}" "0" "info --json - : ${err}")
string(JSON path GET "${json}" path)
expect_equal("${path}" "-" "info --json - path")
string(JSON length GET "${json}" fileDataLength)
expect_equal("${length}" "${WAV_DATA_LENGTH}" "info --json - fileDataLength")
# chunks and plot read - as well.
execute_process(COMMAND ${EMULATOR} ${WAVHOST} chunks --json -
                INPUT_FILE "${SAMPLES}/pcm16.wav" RESULT_VARIABLE code OUTPUT_VARIABLE json ERROR_VARIABLE err)
expect_equal("${code}" "0" "chunks - : ${err}")
string(JSON path GET "${json}" path)
expect_equal("${path}" "-" "chunks --json - path")
file(SIZE "${SAMPLES}/pcm16.wav" wav_size)
string(JSON size GET "${json}" fileSize)
expect_equal("${size}" "${wav_size}" "chunks --json - fileSize")
tool_path("${work}/from-stdin.svg" out)
execute_process(COMMAND ${EMULATOR} ${WAVHOST} plot - -o "${out}"
                INPUT_FILE "${SAMPLES}/pcm16.wav" RESULT_VARIABLE code OUTPUT_QUIET ERROR_VARIABLE err)
expect_equal("${code}" "0" "plot - : ${err}")
if(NOT EXISTS "${work}/from-stdin.svg")
  fail("plot - drew nothing")
endif()
# Standard input is read once: a second - is refused, the first one read.
execute_process(COMMAND ${EMULATOR} ${WAVHOST} info --json - -
                INPUT_FILE "${SAMPLES}/pcm16.wav" RESULT_VARIABLE code OUTPUT_VARIABLE json ERROR_VARIABLE err)
expect_equal("${code}" "1" "info - -")
string(REGEX MATCHALL "[^\n]+" objects "${json}")
list(GET objects 0 first)
list(GET objects 1 second)
string(JSON status GET "${first}" status)
expect_equal("${status}" "0x00000000" "info - -: the first")
string(JSON words GET "${second}" error)
expect_equal("${words}" "cannot open or read the file: standard input can be read only once" "info - -: the second")
tool_path("${work}/from-stdin.raw" out)
execute_process(COMMAND ${EMULATOR} ${WAVHOST} extract - -o "${out}" --stream
                INPUT_FILE "${SAMPLES}/pcm16.wav" RESULT_VARIABLE code OUTPUT_QUIET ERROR_VARIABLE err)
expect_equal("${code}" "0" "extract - : ${err}")
expect_file_bytes("${work}/from-stdin.raw" "${sample_data}" "extract -")

# --- A file name beyond ASCII, on every target (the wide API on Windows).
set(unicode "ünï-音.wav")
file(COPY_FILE "${SAMPLES}/pcm16.wav" "${work}/${unicode}")
tool_path("${work}/${unicode}" in)
run_wavhost(unicode info "${in}")
expect_exit(unicode 0 "info ${unicode}")
expect_match("${unicode_OUT}" "^[^\n]*ünï-音\\.wav\n(  [^\n]*\n)*  encoding         PCM\n" "info ${unicode}")
run_wavhost(unicode info --json "${in}")
expect_exit(unicode 0 "info --json ${unicode}")
string(JSON path GET "${unicode_OUT}" path)
expect_equal("${path}" "${in}" "info --json ${unicode} path")
tool_path("${work}/音-out.raw" out)
run_wavhost(unicode extract "${in}" -o "${out}")
expect_exit(unicode 0 "extract ${unicode}")
expect_equal("${unicode_OUT}" "${in}: ${bytes} bytes written to ${out}\n" "extract ${unicode} summary")
expect_file_bytes("${work}/音-out.raw" "${sample_data}" "extract ${unicode}")

if(EMULATOR MATCHES "wine")
  # Windows' null device: written in place, and refused as an input.
  run_wavhost(nul extract "${wav}" -o NUL)
  expect_exit(nul 0 "extract -o NUL")
  run_wavhost(nul info NUL)
  expect_exit(nul 1 "info NUL")
  expect_match("${nul_ERR}" "^NUL: cannot open or read the file: is not a regular file" "info NUL stderr")
endif()
if(EMULATOR)
  return()
endif()
# What follows is POSIX: FIFOs, device nodes, links, permission bits, names that are
# not UTF-8, signals of the shell.

# --- Inputs that are not regular files: refused at once, without blocking. The
# device is a node of the test's own (made where root may make them), never the
# machine's /dev/null, which a broken check could replace.
execute_process(COMMAND mkfifo "${work}/fifo.wav")
file(MAKE_DIRECTORY "${work}/folder.wav")
set(not_regular "fifo.wav" "folder.wav")
execute_process(COMMAND mknod "${work}/device.wav" c 1 3 RESULT_VARIABLE code ERROR_QUIET)
if(code EQUAL 0)
  list(APPEND not_regular "device.wav")
endif()
foreach(name IN LISTS not_regular)
  set(in "${work}/${name}")
  foreach(command "info" "info;--json" "extract;-o;${work}/not-regular.raw" "chunks" "plot;-o;${work}/not-regular.svg")
    execute_process(COMMAND ${WAVHOST} ${command} "${in}" TIMEOUT 10
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect_equal("${code}" "1" "${command} ${name}")
    # A folder stands for its .wav files, where a command takes several files; this
    # one has none.
    set(words "cannot open or read the file: is (a folder, )?not a regular file")
    if(name STREQUAL "folder.wav" AND NOT command MATCHES "^plot")
      set(words "no \\.wav files in the folder")
    endif()
    if(command STREQUAL "info;--json")
      string(JSON said GET "${out}" error)
      expect_match("${said}" "^${words}" "${command} ${name}")
    else()
      expect_match("${err}" "^${in}: ${words}" "${command} ${name} stderr")
    endif()
  endforeach()
endforeach()
if(EXISTS "${work}/not-regular.raw" OR EXISTS "${work}/not-regular.svg")
  fail("extract or plot of an input that is not a regular file wrote its output")
endif()
# Refused without being opened at all: a writer waiting in its open of the FIFO is
# never released (opening a device would run its driver the same way).
run_sh(unopened [=[
  mkfifo waiting.wav
  ( exec 3>waiting.wav; touch released ) &
  writer=$!
  sleep 0.3
  "$WAVHOST" info waiting.wav 2>/dev/null
  sleep 0.3
  released=no
  [ -e released ] && released=yes
  kill "$writer" 2>/dev/null
  exec 4<>waiting.wav  # frees a writer that is still waiting, so that it can end
  wait "$writer" 2>/dev/null
  rm -f waiting.wav released
  echo "$released"
]=])
expect_equal("${unopened_OUT}" "no\n" "info opened a FIFO it refuses (its writer was released)")

# --- Devices and FIFOs as OUT are written in place, never replaced. The device nodes
# are the test's own (made where root may make them): the null device takes the
# bytes, the full device fails the write.
run_sh(fifo "mkfifo out.fifo && { timeout 20 cat out.fifo > fifo-copy.raw & } && \"$WAVHOST\" extract '${wav}' -o out.fifo; code=$?; wait; exit $code")
expect_equal("${fifo_EXIT}" "0" "extract to a FIFO: ${fifo_ERR}")
run_sh(kind "test -p out.fifo")
expect_equal("${kind_EXIT}" "0" "extract replaced the FIFO it wrote to")
expect_file_bytes("${work}/fifo-copy.raw" "${sample_data}" "extract through a FIFO")
run_sh(nodes "mknod null c 1 3 && mknod full c 1 7")
if(nodes_EXIT EQUAL 0)
  run_wavhost(null extract "${wav}" -o "${work}/null")
  expect_exit(null 0 "extract to a null device")
  run_wavhost(full extract "${wav}" -o "${work}/full")
  expect_exit(full 1 "extract to a full device")
  expect_match("${full_ERR}" "full: cannot write the output: No space left on device" "extract to a full device stderr")
  run_sh(kind "test -c null && test -c full")
  expect_equal("${kind_EXIT}" "0" "extract replaced a device node")
else()
  message(STATUS "device nodes cannot be made here (not root): that part is left out")
endif()
expect_no_leftovers("${work}" "extract to devices and FIFOs")

# --- A symbolic link as OUT: the file it leads to is replaced and the link stays;
# a link that leads nowhere yet makes that file. A replaced file keeps its mode.
file(WRITE "${work}/target.raw" "earlier content")
file(CHMOD "${work}/target.raw" PERMISSIONS OWNER_READ OWNER_WRITE)
file(CREATE_LINK "target.raw" "${work}/link.raw" SYMBOLIC)
file(CREATE_LINK "new-target.raw" "${work}/dangling.raw" SYMBOLIC)
foreach(link "link.raw|target.raw" "dangling.raw|new-target.raw")
  string(REPLACE "|" ";" link "${link}")
  list(GET link 0 name)
  list(GET link 1 target)
  run_wavhost(linked extract "${wav}" -o "${work}/${name}")
  expect_exit(linked 0 "extract to the link ${name}")
  if(NOT IS_SYMLINK "${work}/${name}")
    fail("extract replaced the link ${name}")
  endif()
  expect_file_bytes("${work}/${target}" "${sample_data}" "extract through the link ${name}")
endforeach()
# A link to standard output, as /dev/stdout is: written in place when it leads to a
# pipe, and the file it leads to replaced when that is a regular file.
file(CREATE_LINK "/proc/self/fd/1" "${work}/stdout-link" SYMBOLIC)
run_sh(piped "\"$WAVHOST\" extract '${wav}' -o stdout-link -q | od -An -tx1 -v | tr -d ' \\n'")
expect_equal("${piped_EXIT}" "0" "extract to a link to a pipe: ${piped_ERR}")
expect_equal("${piped_OUT}" "${sample_data}" "extract to a link to a pipe")
run_sh(redirected "\"$WAVHOST\" extract '${wav}' -o stdout-link -q > redirected.raw")
expect_equal("${redirected_EXIT}" "0" "extract to a link to a redirected stdout: ${redirected_ERR}")
expect_file_bytes("${work}/redirected.raw" "${sample_data}" "extract to a link to a redirected stdout")
if(NOT IS_SYMLINK "${work}/stdout-link")
  fail("extract replaced the link to standard output")
endif()
run_sh(mode "stat -c %a target.raw")
expect_equal("${mode_OUT}" "600\n" "the mode of a replaced OUT")
expect_no_leftovers("${work}" "extract through links")

# --- A name that is not UTF-8: the JSON stays valid UTF-8 and tells the bytes.
run_sh(badname "cp '${SAMPLES}/pcm16.wav' \"$(printf 'bad-\\377.wav')\" && \"$WAVHOST\" info --json bad-*.wav > badname.json; code=$?; iconv -f UTF-8 -t UTF-8 badname.json > /dev/null || exit 9; exit $code")
expect_equal("${badname_EXIT}" "0" "info --json of a name that is not UTF-8 (9: the output is not UTF-8): ${badname_ERR}")
file(READ "${work}/badname.json" json)
string(JSON hex GET "${json}" pathHex)
expect_equal("${hex}" "6261642dff2e776176" "pathHex of a name that is not UTF-8")
string(JSON path GET "${json}" path)
expect_equal("${path}" "bad-�.wav" "path of a name that is not UTF-8")

# --- Standard input of 80 MiB, through its temporary copy.
run_sh(big "printf 'RIFF\\377\\377\\377\\377WAVEfmt \\020\\000\\000\\000\\001\\000\\002\\000\\104\\254\\000\\000\\020\\261\\002\\000\\004\\000\\020\\000data\\000\\000\\000\\005' > big-input.wav && truncate -s 83886124 big-input.wav && mkdir -p spill && TMPDIR=$PWD/spill \"$WAVHOST\" info --json - < big-input.wav")
expect_equal("${big_EXIT}" "0" "info - of 80 MiB: ${big_ERR}")
string(JSON length GET "${big_OUT}" fileDataLength)
expect_equal("${length}" "83886080" "info - of 80 MiB: fileDataLength")
# It does go through a copy: without a folder for it, the command says so.
run_sh(nospill "TMPDIR=$PWD/no-such-folder \"$WAVHOST\" info - < big-input.wav")
expect_equal("${nospill_EXIT}" "1" "info - of 80 MiB without a temporary folder")
expect_match("${nospill_ERR}" "^-: cannot open or read the file: cannot keep standard input in [^\n]*no-such-folder/: No such file or directory"
             "info - of 80 MiB without a temporary folder")
file(REMOVE "${work}/big-input.wav")
file(GLOB spilled "${work}/spill/*")
expect_equal("${spilled}" "" "standard input's temporary file left behind")

# --- The progress bar, on a terminal only: rate and time left.
find_program(SCRIPT_TOOL script)
if(SCRIPT_TOOL)
  run_sh(progress "printf 'RIFF\\377\\377\\377\\377WAVEfmt \\020\\000\\000\\000\\001\\000\\002\\000\\104\\254\\000\\000\\020\\261\\002\\000\\004\\000\\020\\000data\\000\\000\\000\\002' > progress.wav && truncate -s 33554476 progress.wav && script -qec \"\\\"$WAVHOST\\\" extract progress.wav -o progress.raw --piece 4096\" /dev/null")
  expect_equal("${progress_EXIT}" "0" "extract on a terminal: ${progress_OUT}")
  expect_match("${progress_OUT}" "100% 32\\.0/32\\.0 MiB [0-9.]+ MiB/s, 0:00 left" "the progress bar")
  run_sh(piped "\"$WAVHOST\" extract progress.wav -o progress.raw --piece 4096")
  expect_equal("${piped_EXIT}" "0" "extract of 32 MiB with stderr to a pipe")
  expect_equal("${piped_ERR}" "" "extract of 32 MiB with stderr to a pipe: no progress bar")
  file(REMOVE "${work}/progress.wav" "${work}/progress.raw")
endif()
