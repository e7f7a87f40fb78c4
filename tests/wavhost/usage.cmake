# wavhost's command line: help, usage errors, and where the module is found; the
# exit codes scripts rely on. Expects SAMPLES and what tool_run.cmake expects.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/tool_run.cmake)

# A folder of its own, made here: the test may run before any other made WORK.
set(work "${WORK}/usage")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
tool_path("${SAMPLES}/pcm16.wav" wav)
tool_path("${work}/usage.raw" out)
tool_path("${work}" work_dir)

# --- Help: the tool's lists every command and the exit codes; each command has its own.
run_wavhost(help --help)
expect_exit(help 0 "--help")
foreach(text "catalogue \\[--json\\]" "registry \\[--json\\]" "info FILE\\.\\.\\. \\[--json\\]"
             "chunks FILE\\.\\.\\. \\[--json\\]" "extract FILE\\.\\.\\. \\[-o OUT\\]" "plot FILE -o wave\\.png\\|wave\\.svg"
             "WAVREAD_MODULE" "  0  success" "  1  a file failed" "  2  usage error" "  3  the module cannot be loaded")
  expect_match("${help_OUT}" "${text}" "--help")
endforeach()
# Each command's help: its usage, one example, and the words a person knows (sample
# data, whole file, stream) rather than the module's inner ones.
foreach(command catalogue registry info chunks extract plot)
  run_wavhost(help ${command} --help)
  expect_exit(help 0 "${command} --help")
  expect_match("${help_OUT}" "^Usage: wavhost \\[--module PATH\\] ${command}" "${command} --help")
  expect_match("${help_OUT}" "\nExample:\n  wavhost ${command}[^\n]*\n" "${command} --help example")
  if(help_OUT MATCHES "[Rr]eceptor|sample-data mode|proposal|IRegistrar|Register into")
    fail("${command} --help speaks of the module's insides: ${CMAKE_MATCH_0}")
  endif()
endforeach()
run_wavhost(help --help)
# A person's files come first: the commands for files, then the module's own under a
# heading of their own.
expect_match("${help_OUT}"
             "\nCommands for files:\n  info [^\n]*\n[^\n]*\n  chunks [^\n]*\n[^\n]*\n  extract [^\n]*\n[^\n]*\n  levels [^\n]*\n[^\n]*\n  plot [^\n]*\n[^\n]*\n\nCommands about the module[^\n]*:\n  catalogue [^\n]*\n[^\n]*\n  registry "
             "--help lists the file commands first")
# After the usage lines (which name --module), nothing of the module before the files.
string(FIND "${help_OUT}" "\n\n" usage_end)
string(SUBSTRING "${help_OUT}" ${usage_end} -1 after_usage)
string(FIND "${after_usage}" "Commands for files:" files_at)
foreach(word "module" "status in hex" "stand-in host")
  string(FIND "${after_usage}" "${word}" word_at)
  if(NOT word_at EQUAL -1 AND word_at LESS files_at)
    fail("--help speaks of '${word}' before the commands for files")
  endif()
endforeach()
# Each command's help is short: the description before the option table is a few lines.
foreach(command info chunks extract plot catalogue registry)
  run_wavhost(help ${command} --help)
  string(REGEX MATCH "^Usage: [^\n]*\n\n([^\n]+\n)+\n" description "${help_OUT}")
  string(REGEX MATCHALL "\n" lines "${description}")
  list(LENGTH lines line_count)
  if(line_count GREATER 10)
    fail("${command} --help opens with ${line_count} lines before its options")
  endif()
endforeach()
if(help_OUT MATCHES "[Rr]eceptor|sample-data mode")
  fail("--help speaks of the module's insides: ${CMAKE_MATCH_0}")
endif()

# --- Usage errors: exit 2, a line naming the problem, nothing written.
# arguments (comma-separated) | what stderr says
set(usage_errors
  "|no command given"
  "frobnicate|unknown command frobnicate"
  "info|no file given"
  "info,--jsn,${wav}|unknown option --jsn"
  "catalogue,extra|unexpected operand extra"
  "extract,${wav},-o|option --output needs a value"
  "extract,${wav},${wav},-o,${out}|several files go into a folder: --into DIR"
  "extract,${wav},${wav}|several files go into a folder"
  "extract,${wav},-o,${out},--into,${work_dir}|-o and --into both name the output"
  "extract,${wav},-o,${out},--start,1.5x|--start needs a frame number or a time"
  "extract,${wav},-o,${out},--end,-3|--end needs a frame number"
  "extract,${wav},-o,${out},--frames,2m|--frames needs a frame number"
  "extract,${wav},-o,${out},--end,9,--frames,3|--end and --frames both say where the range ends"
  "extract,${wav},-o,${out},--whole-file,--start,10|--whole-file writes the file's headers, which a range cannot cut"
  "extract,${wav},${wav},--into,${work_dir}|${wav} and ${wav} would both be written to"
  "info,--files-from,-,-|standard input cannot give both a file and the list of files"
  "info,-r|no file given"
  "info,${wav},--field,path,--json|--field prints one value per file"
  "info,${wav},-j,0|--jobs needs a thread count from 1 to 256"
  "extract,${wav},-o,${out},--piece,0|--piece needs a byte count"
  "extract,${wav},-o,${out},--piece,12k|--piece needs a byte count"
  "extract,${wav},-o,${out},--json|unknown option --json"
  "extract,${wav},-o,${out},-o,${out}.2|option --output given twice"
  "extract,${wav},--output=${out},-o,${out}|option --output given twice"
  "info,${wav},--json,--json|option --json given twice"
  "--module,${MODULE},--module,${MODULE},catalogue|option --module given twice"
  "--check,catalogue,--check|option --check given twice")
foreach(case IN LISTS usage_errors)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 arguments)
  list(GET case 1 words)
  string(REPLACE "," ";" arguments "${arguments}")
  run_wavhost(bad ${arguments})
  expect_exit(bad 2 "wavhost ${arguments}")
  expect_match("${bad_ERR}" "${words}" "wavhost ${arguments} stderr")
  expect_equal("${bad_OUT}" "" "wavhost ${arguments} stdout")
endforeach()
if(EXISTS "${work}/usage.raw")
  fail("a usage error wrote the output")
endif()

# --- The module: --module before or after the command, or WAVREAD_MODULE; exit 3
# when it cannot be loaded, with the path in the message.
tool_path("${work}/nowhere/WAVRead.module" nowhere)
foreach(arguments "--module;${nowhere};info;${wav}" "info;${wav};--module=${nowhere}")
  run_wavhost(nomodule ${arguments})
  expect_exit(nomodule 3 "wavhost ${arguments}")
  expect_match("${nomodule_ERR}" "^wavhost: cannot load the module: [^\n]*nowhere" "wavhost ${arguments} stderr")
endforeach()
set(ENV{WAVREAD_MODULE} "${nowhere}")
run_wavhost(nomodule catalogue)
expect_exit(nomodule 3 "WAVREAD_MODULE naming no module")
# --module wins over the environment.
tool_path("${MODULE}" module)
run_wavhost(chosen --module "${module}" catalogue)
expect_exit(chosen 0 "--module over WAVREAD_MODULE")
set(ENV{WAVREAD_MODULE} "${module}")
run_wavhost(chosen catalogue)
expect_exit(chosen 0 "WAVREAD_MODULE naming the module")
unset(ENV{WAVREAD_MODULE})

# --- wavtone: a tone other than the default, as the module reads it, and its usage errors.
tool_path("${work}/tone_8k_stereo_24.wav" tone)
run_program(made ${WAVTONE} "${tone}" --seconds 2 --rate 8000 --channels 2 --bits 24 --frequency 1000)
expect_exit(made 0 "wavtone with options")
run_wavhost(info info --json "${tone}")
expect_exit(info 0 "info of a wavtone file")
foreach(field "sampleRate=8000" "channelCount=2" "bitsPerSample=24" "blockAlign=6" "bytesPerSecond=48000"
              "frameCount=16000" "dataLength=96000" "fileDataOffset=44" "compressionId={00000000-0000-0000-0000-000000000000}")
  string(REPLACE "=" ";" field "${field}")
  list(GET field 0 name)
  list(GET field 1 value)
  string(JSON actual GET "${info_OUT}" ${name})
  expect_equal("${actual}" "${value}" "wavtone file ${name}")
endforeach()
foreach(arguments "" "${tone};--bits;12" "${tone};--rate;0" "${tone};--loud")
  run_program(bad ${WAVTONE} ${arguments})
  expect_exit(bad 2 "wavtone ${arguments}")
endforeach()
