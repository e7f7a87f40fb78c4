# Inputs made to harm: texts and names that would drive a terminal are printed with
# their control characters escaped (JSON keeps them, escaped its own way); more chunks
# and LIST entries than the walk keeps, which it says; memory bounded on a sparse file
# of zeros (natively, under a limit of the address space); a file renamed over while
# commands read it never mixes two files into one report; standard input's copy stops
# at the first failed write; the module is found without /proc, never in the current
# folder. Expects SAMPLES, SANITIZED and what tool_run.cmake expects.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/tool_run.cmake)

set(work "${WORK}/hostile_input")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
set(cases "${SAMPLES}/cases")
string(ASCII 27 esc)
string(ASCII 7 bel)
string(ASCII 127 del)
string(ASCII 194 155 csi)  # U+009B in UTF-8
string(ASCII 226 128 186 angle)  # U+203A, what the byte 0x9B is in Windows-1252

# --- Controls in LIST INFO texts: escaped as \xNN in text; an 8-bit text is read as
# Windows-1252, where the byte of the C1 control CSI is a quotation mark; the JSON
# text is the file's own.
tool_path("${cases}/controls.wav" controls)
run_wavhost(shown chunks "${controls}")
expect_exit(shown 0 "chunks of a file whose texts hold controls")
expect_match("${shown_OUT}" "\"\\\\x1B\\]0;title\\\\x07\\\\x1B\\[31mred\\\\x7F\"" "chunks: the title escaped")
expect_match("${shown_OUT}" "\"café ${angle}2J\"" "chunks: the 8-bit comment as Windows-1252")
foreach(raw "${esc}" "${bel}" "${del}")
  string(FIND "${shown_OUT}" "${raw}" at)
  expect_equal("${at}" "-1" "chunks prints a control character raw")
endforeach()
string(FIND "${shown_OUT}" "${csi}" at)
expect_equal("${at}" "-1" "chunks prints the C1 control CSI raw")
# info's tags come from the same texts, escaped the same way.
run_wavhost(tagged info "${controls}")
expect_match("${tagged_OUT}" "\n  title            \\\\x1B\\]0;title\\\\x07\\\\x1B\\[31mred\\\\x7F\n"
             "info: the title escaped")
foreach(raw "${esc}" "${bel}" "${del}" "${csi}")
  string(FIND "${tagged_OUT}" "${raw}" at)
  expect_equal("${at}" "-1" "info prints a control character of a tag raw")
endforeach()
run_wavhost(json chunks --json "${controls}")
expect_exit(json 0 "chunks --json of a file whose texts hold controls")
string(JSON title GET "${json_OUT}" chunks 2 entries 0 text)
expect_equal("${title}" "${esc}]0;title${bel}${esc}[31mred${del}" "chunks --json: the title as the file has it")
string(JSON comment GET "${json_OUT}" chunks 2 entries 1 text)
expect_equal("${comment}" "café ${angle}2J" "chunks --json: the comment as Windows-1252 read")

# --- Controls in every text a file carries (each INFO name, ids, a form type, bext
# fields and history, cue labels and notes), through every command that prints a
# file's text, in text, JSON and each --field: none reaches the output raw, every JSON
# line parses, and every --field value is one line. Once for a file the module reads,
# once for one it refuses, which info still describes.
string(ASCII 226 128 174 rlo)  # U+202E
string(ASCII 226 129 166 lri)  # U+2066
run_wavhost(names info --field nosuchfield "${controls}")
string(REGEX REPLACE "^.*; the fields are ([^\n]*)\n.*$" "\\1" field_names "${names_ERR}")
string(REPLACE ", " ";" field_names "${field_names}")
list(LENGTH field_names field_count)
if(field_count LESS 40)
  fail("info --field: the list of field names: ${names_ERR}")
endif()
if(EMULATOR)
  # A run under Wine takes a good part of a second: there the fields that carry a
  # file's text stand for all.
  set(field_names tags cuePoints codingHistory reason path)
endif()
foreach(name every_text every_text_48k)
  tool_path("${cases}/${name}.wav" file)
  tool_path("${work}/${name}" out)
  set(runs "info" "info --json" "chunks" "chunks --json" "extract -o ${out}.raw" "plot -o ${out}.svg")
  foreach(field IN LISTS field_names)
    list(APPEND runs "info --field ${field}")
  endforeach()
  foreach(run IN LISTS runs)
    separate_arguments(arguments UNIX_COMMAND "${run}")
    list(GET arguments 0 command)
    list(REMOVE_AT arguments 0)
    run_wavhost(each ${command} "${file}" ${arguments})
    foreach(raw "${esc}" "${bel}" "${del}" "${csi}" "${rlo}" "${lri}")
      string(FIND "${each_OUT}${each_ERR}" "${raw}" at)
      if(NOT at EQUAL -1)
        fail("${run} ${name}: a control reaches the output raw: ${each_OUT}${each_ERR}")
      endif()
    endforeach()
    if(run MATCHES "--json")
      string(JSON type ERROR_VARIABLE invalid TYPE "${each_OUT}")
      expect_equal("${invalid}" "NOTFOUND" "${run} ${name}: the JSON parses")
    endif()
    if(run MATCHES "--field|--json")
      string(REGEX MATCHALL "\n" ends "${each_OUT}")
      list(LENGTH ends count)
      expect_equal("${count}" "1" "${run} ${name}: one line")
    endif()
  endforeach()
endforeach()
run_wavhost(described info "${cases}/every_text_48k.wav")
expect_exit(described 1 "info of a file the module refuses")
expect_match("${described_OUT}" "\n  title            \\\\x1B\\[2J\\\\x1B\\]0;t\\\\x07\\\\x0D\\\\x0A\\\\x9B1m\\\\u202Eevil\\\\u2066x\n"
             "info: the refused file's title, escaped")

# --- More chunks and LIST entries than the walk keeps: it stops and says so, in
# text and in JSON; info warns that its walk covers only the first chunks.
tool_path("${cases}/many_chunks.wav" many)
run_wavhost(text chunks "${many}")
expect_exit(text 0 "chunks of a file of 10,000 chunks and more")
expect_match("${text_OUT}" "wavhost's own walk stopped after 10000 chunks" "chunks: the walk's limit")
run_wavhost(json chunks --json "${many}")
string(JSON reached GET "${json_OUT}" chunkLimitReached)
expect_equal("${reached}" "ON" "chunks --json: chunkLimitReached")
string(JSON kept LENGTH "${json_OUT}" chunks)
expect_equal("${kept}" "10000" "chunks --json: the chunks kept")
run_wavhost(info info --json "${many}")
expect_exit(info 0 "info of a file of 10,000 chunks and more")
string(JSON warning GET "${info_OUT}" warnings 0)
expect_match("${warning}" "^wavhost's own walk stopped after 10000 chunks" "info --json: the walk's limit")
tool_path("${cases}/many_entries.wav" entries)
run_wavhost(json chunks --json "${entries}")
string(JSON reached GET "${json_OUT}" entryLimitReached)
expect_equal("${reached}" "ON" "chunks --json: entryLimitReached")
string(JSON kept LENGTH "${json_OUT}" chunks 2 entries)
expect_equal("${kept}" "1000" "chunks --json: the LIST entries kept")
run_wavhost(text chunks "${entries}")
expect_match("${text_OUT}" "kept only the first 1000 LIST entries" "chunks: the entries' limit")

if(EMULATOR)
  return()
endif()
# What follows is POSIX: names with controls, memory limits, races, standard input.

function(run_sh prefix script)
  set(ENV{WAVHOST} "${WAVHOST}")
  set(ENV{SAMPLES} "${SAMPLES}")
  execute_process(COMMAND sh -c "${script}" WORKING_DIRECTORY "${work}" TIMEOUT 120
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${prefix}_EXIT "${code}" PARENT_SCOPE)
  set(${prefix}_OUT "${out}" PARENT_SCOPE)
  set(${prefix}_ERR "${err}" PARENT_SCOPE)
endfunction()

# --- A file name with controls, in a report and in a failure.
run_sh(named [=[
  name=$(printf 'esc-\033[2J.wav')
  cp "$SAMPLES/pcm16.wav" "$name" && "$WAVHOST" info "$name" | head -1
  "$WAVHOST" info "$(printf 'gone-\033]0;x\007.wav')"
]=])
expect_equal("${named_OUT}" "esc-\\x1B[2J.wav\n" "info: a name with controls, escaped")
expect_match("${named_ERR}" "^gone-\\\\x1B\\]0;x\\\\x07\\.wav: cannot open or read the file" "a failure: the name escaped")

# --- Memory bounded: a sparse file of 16 MiB of zeros after the format chunk reads as
# two million chunks of size 0; info (also four at a time), chunks and plot stay
# within 256 MiB of address space, and a failure is said in words, never an abort.
if(NOT SANITIZED)
  run_sh(bounded [=[
    printf 'RIFF\377\377\377\377WAVEfmt \020\000\000\000\001\000\001\000\100\037\000\000\100\037\000\000\001\000\010\000' > zeros.wav &&
      truncate -s 16777216 zeros.wav || exit 9
    ulimit -v 262144
    for run in "info zeros.wav" "info --json --jobs 4 zeros.wav zeros.wav zeros.wav zeros.wav" "chunks --json zeros.wav" \
               "plot zeros.wav -o zeros.svg" "extract zeros.wav -o zeros.raw"; do
      $WAVHOST $run > out.txt 2> err.txt; code=$?
      [ $code -le 1 ] || { echo "$run: exit $code"; cat err.txt; exit 1; }
      grep -q "memory" err.txt out.txt && { echo "$run ran out of memory"; cat err.txt; exit 1; }
    done
    $WAVHOST chunks zeros.wav | grep -q "walk stopped after 10000 chunks" || exit 1
    rm zeros.wav out.txt err.txt
  ]=])
  expect_equal("${bounded_EXIT}" "0" "a sparse file under a memory limit: ${bounded_OUT}${bounded_ERR}")
endif()

# --- A file renamed over again and again while info, plot and extract read it: each
# report is of one file (the PCM one or the float one), never a mix, and nothing
# fails for it.
run_sh(raced [=[
  cp "$SAMPLES/pcm16.wav" a.wav && cp "$SAMPLES/float32.wav" b.wav && cp a.wav raced.wav || exit 9
  ( i=0; while [ $i -lt 20000 ] && [ ! -e stop ]; do
      cp a.wav next-a && mv next-a raced.wav; cp b.wav next-b && mv next-b raced.wav; i=$((i + 1)); done ) &
  i=0
  while [ $i -lt 200 ]; do
    "$WAVHOST" info --json raced.wav >> reports.json || { echo "info failed"; tail -1 reports.json; touch stop; exit 1; }
    "$WAVHOST" plot raced.wav -o raced.svg > /dev/null || { echo "plot failed"; touch stop; exit 1; }
    "$WAVHOST" extract raced.wav -o raced.raw -q || { echo "extract failed"; touch stop; exit 1; }
    i=$((i + 1))
  done
  touch stop; wait
]=])
expect_equal("${raced_EXIT}" "0" "a file renamed over while read: ${raced_OUT}${raced_ERR}")
file(STRINGS "${work}/reports.json" reports)
list(LENGTH reports count)
expect_equal("${count}" "200" "a file renamed over while read: the reports")
set(kinds "")
foreach(report IN LISTS reports)
  string(JSON tag GET "${report}" formatTag)
  string(JSON bits GET "${report}" bitsPerSample)
  string(JSON rate GET "${report}" sampleRate)
  string(JSON warnings LENGTH "${report}" warnings)
  set(kind "${tag}/${bits}/${rate}/${warnings}")
  if(NOT kind MATCHES "^(1/16/22050|3/32/22050)/0$")
    fail("a report mixes two files (tag/bits/rate/warnings ${kind}): ${report}")
  endif()
  list(APPEND kinds "${tag}")
endforeach()
list(REMOVE_DUPLICATES kinds)
message(STATUS "kinds of file seen while racing: ${kinds}")
file(REMOVE "${work}/reports.json" "${work}/stop")

# --- Standard input's copy stops at its first failed write (here the file size
# limit, with SIGXFSZ ignored), from a source that never ends.
run_sh(spill [=[
  mkdir -p spill
  cat /dev/zero | ( trap '' XFSZ; ulimit -f 1024; TMPDIR=$PWD/spill timeout 60 "$WAVHOST" info - ); echo "exit $?"
  ls -A spill
]=])
expect_equal("${spill_OUT}" "exit 1\n" "standard input with its copy failing")
expect_match("${spill_ERR}" "^-: cannot open or read the file: cannot keep standard input in [^\n]*spill/: File too large"
             "standard input with its copy failing: stderr")

# --- Without /proc (a private mount namespace with an empty /proc, as root), the
# module is still found beside the tool, never taken from the current folder.
find_program(UNSHARE unshare)
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(UNSHARE AND uid STREQUAL "0")
  get_filename_component(beside "${WAVHOST}" DIRECTORY)
  run_sh(noproc "mkdir -p planted && cp '${beside}/WAVRead.so' planted/WAVRead.so && cd planted && ${UNSHARE} -m sh -c 'mount -t tmpfs none /proc && \"$WAVHOST\" --version'")
  if(noproc_EXIT EQUAL 0)
    expect_match("${noproc_OUT}" "\nmodule ${beside}/WAVRead.so\n$" "the module found without /proc")
  else()
    message(STATUS "no private mount namespace here (${noproc_ERR}): the test without /proc is left out")
  endif()
endif()
