# extract interrupted on the way: SIGINT, SIGTERM and SIGHUP end it as they would, with
# the temporary file removed and OUT not made (under Wine, SIGINT arrives as Ctrl-C;
# SIGTERM and SIGHUP end a Windows program without telling it, so they are left out);
# an input cut short while it is read ends in a read failure that says so, never in a
# signal or an exception. The input
# is 64 MiB of sample data (sparse), taken in pieces of 4 bytes so that the transfer
# lasts long enough to be caught under way. Expects what tool_run.cmake expects.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/tool_run.cmake)

set(work "${WORK}/interruptions")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")

# Starts the extraction of a fresh input in the background, waits until its temporary
# file has its first bytes, then runs `action` and reports the tool's exit status.
function(interrupt prefix action options)
  set(ENV{WAVHOST} "${WAVHOST}")
  set(ENV{EMULATOR} "${EMULATOR}")
  # A background job of a shell without job control starts with SIGINT ignored: env
  # gives it the default back, as in a terminal. The sanitizers keep out of SIGBUS,
  # so that the action the tool finds for it is the system's default, as elsewhere.
  set(ENV{ASAN_OPTIONS} "$ENV{ASAN_OPTIONS}:handle_sigbus=0")
  set(ENV{TSAN_OPTIONS} "$ENV{TSAN_OPTIONS}:handle_sigbus=0")
  set(script [=[
    rm -f .wavhost-* out.raw.part-* out.raw
    printf 'RIFF\044\000\000\004WAVEfmt \020\000\000\000\001\000\002\000\104\254\000\000\020\261\002\000\004\000\020\000data\000\000\000\004' > input.wav
    truncate -s 67108908 input.wav
    env --default-signal=INT $EMULATOR "$WAVHOST" extract input.wav -o out.raw --piece 4 OPTIONS 2> err.txt &
    pid=$!
    tries=0
    # The temporary file is unnamed where the system allows (seen only among the
    # tool's descriptors, as "folder/#number (deleted)"), else named .wavhost-*.
    written() {
      set -- .wavhost-*; [ -s "$1" ] && return 0
      for fd in /proc/$pid/fd/*; do
        case "$(readlink "$fd" 2>/dev/null)" in "$PWD/#"*) [ -s "$fd" ] && return 0 ;; esac
      done
      return 1
    }
    until written; do
      tries=$((tries + 1))
      if [ $tries -gt 2000 ]; then echo "no temporary file appeared" >&2; kill $pid; exit 99; fi
      sleep 0.005
    done
    ACTION
    wait $pid
    echo $?
    cat err.txt >&2
  ]=])
  string(REPLACE "ACTION" "${action}" script "${script}")
  string(REPLACE "OPTIONS" "${options}" script "${script}")
  execute_process(COMMAND sh -c "${script}" WORKING_DIRECTORY "${work}" TIMEOUT 120
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(STRIP "${out}" out)
  set(${prefix}_EXIT "${out}" PARENT_SCOPE)
  set(${prefix}_ERR "${err}" PARENT_SCOPE)
  if(NOT code EQUAL 0)
    fail("${action}: the script failed (${code}): ${err}")
  endif()
endfunction()

# signal | the exit status of a process it ends (128 + its number). SIGKILL gives the
# tool no chance to clean up: nothing is left all the same, the file being unnamed. A
# SIGBUS sent from outside is no fault of a mapped file: it ends the tool as it would
# end any program, rather than being swallowed by the handler for lost pages.
set(signals "INT|130" "TERM|143" "HUP|129" "KILL|137" "BUS|135")
if(EMULATOR)
  run_wavhost(server --help)  # a wine server up before the timing starts
  set(signals "INT|")  # and the exit status is Wine's
endif()
foreach(case IN LISTS signals)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 signal)
  list(GET case 1 status)
  interrupt(run "kill -s ${signal} $pid" "")
  if(NOT EMULATOR)
    expect_equal("${run_EXIT}" "${status}" "extract ended by SIG${signal}: ${run_ERR}")
  endif()
  expect_no_leftovers("${work}" "extract ended by SIG${signal}")
  if(EXISTS "${work}/out.raw")
    fail("extract ended by SIG${signal} made its output")
  endif()
endforeach()

# The input cut short under way, pushed and through the view.
foreach(mode "" "--stream")
  interrupt(run "truncate -s 1000000 input.wav" "${mode}")
  expect_equal("${run_EXIT}" "1" "extract ${mode} of an input cut short: ${run_ERR}")
  string(REPLACE "\r" "" run_ERR "${run_ERR}")
  expect_match("${run_ERR}" "^input\\.wav: cannot open or read the file: the file was cut short while it was read \\(67108908 bytes, now 1000000\\) \\(0x80041001\\)\n$"
               "extract ${mode} of an input cut short stderr")
  expect_no_leftovers("${work}" "extract ${mode} of an input cut short")
  if(EXISTS "${work}/out.raw")
    fail("extract ${mode} of an input cut short made its output")
  endif()
endforeach()
file(REMOVE "${work}/input.wav")

# Standard input's temporary copy leaves nothing on interruption either: the tool reads
# a FIFO that the test keeps open after 72 MiB, so that it waits for more with the copy
# made, and is interrupted there.
if(NOT EMULATOR)
  set(ENV{WAVHOST} "${WAVHOST}")
  execute_process(COMMAND sh -c [=[
    rm -rf spill input.fifo && mkdir spill && mkfifo input.fifo
    TMPDIR=$PWD/spill env --default-signal=INT "$WAVHOST" info - < input.fifo > /dev/null 2>&1 &
    pid=$!
    exec 3> input.fifo
    head -c 75497472 /dev/zero >&3
    tries=0
    # The copy is unnamed (or named only for a moment): it is seen among the tool's
    # descriptors once its first bytes are in.
    copying() {
      for fd in /proc/$pid/fd/*; do
        case "$(readlink "$fd" 2>/dev/null)" in "$PWD/spill/"*) [ -s "$fd" ] && return 0 ;; esac
      done
      return 1
    }
    until copying; do
      tries=$((tries + 1))
      if [ $tries -gt 2000 ]; then echo "no temporary file appeared" >&2; kill $pid; exit 99; fi
      sleep 0.005
    done
    kill -s INT $pid
    wait $pid
    echo $?
    exec 3>&-
    ls spill
  ]=] WORKING_DIRECTORY "${work}" TIMEOUT 60 RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  expect_equal("${code}" "0" "info - interrupted: ${err}")
  expect_equal("${out}" "130\n" "info - interrupted: its exit status, then what is left of standard input")
  file(REMOVE "${work}/input.fifo")
endif()
