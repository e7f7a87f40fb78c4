# extract beyond one file to one OUT: to standard output when no -o is given (never to
# a terminal), several files into a folder (--into DIR, -o DIR/), and a range of
# frames or seconds cut at whole frames, refused where a coding has no whole frames.
# Expects SAMPLES, SOX, TRUNCATE, SCRIPT (may be empty) and what tool_run.cmake expects.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/tool_run.cmake)

set(work "${WORK}/extract")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}/in/sub" "${work}/out")
file(COPY_FILE "${SAMPLES}/pcm16.wav" "${work}/in/b.wav")
file(COPY_FILE "${SAMPLES}/tone.wav" "${work}/in/sub/a.wav")
tool_path("${SAMPLES}/pcm16.wav" wav)
tool_path("${work}/in" in)
tool_path("${work}/out" out)

# The sample data of a sample file, as hex.
function(sample_data name out)
  file(READ "${SAMPLES}/${name}.wav" bytes HEX)
  walk_wav("${bytes}")
  math(EXPR from "${WAV_DATA_OFFSET} * 2")
  math(EXPR digits "${WAV_DATA_LENGTH} * 2")
  string(SUBSTRING "${bytes}" ${from} ${digits} data)
  set(${out} "${data}" PARENT_SCOPE)
endfunction()
sample_data(pcm16 pcm16_data)  # 2 channels of 16 bits: 4 bytes a frame, 22050 Hz
sample_data(tone tone_data)

# --- No -o: standard output when it is not a terminal, the summary on stderr.
execute_process(COMMAND ${EMULATOR} ${WAVHOST} extract "${wav}" OUTPUT_FILE "${work}/piped.raw"
                ERROR_VARIABLE err RESULT_VARIABLE code)
expect_equal("${code}" "0" "extract FILE > out: ${err}")
expect_file_bytes("${work}/piped.raw" "${pcm16_data}" "extract FILE > out")
expect_match("${err}" "bytes written to standard output" "extract FILE > out stderr")
if(SCRIPT)
  execute_process(COMMAND ${SCRIPT} -qec "${EMULATOR} '${WAVHOST}' extract '${wav}'" /dev/null
                  RESULT_VARIABLE code OUTPUT_VARIABLE terminal)
  string(ASCII 27 escape)
  string(REGEX REPLACE "${escape}\\[1C" " " terminal "${terminal}")
  string(REGEX REPLACE "${escape}\\[[?0-9;]*[A-Za-z]" "" terminal "${terminal}")
  string(REGEX REPLACE "[\r\n]" "" terminal "${terminal}")
  expect_equal("${code}" "2" "extract FILE on a terminal")
  expect_match("${terminal}" "standard output is a terminal" "extract FILE on a terminal")
endif()

# --- Into a folder: each file as NAME.raw (NAME.wav with --whole-file).
foreach(how "--into;${out}" "-o;${out}/")
  file(REMOVE_RECURSE "${work}/out")
  file(MAKE_DIRECTORY "${work}/out")
  run_wavhost(into extract -r "${in}" ${how})
  expect_exit(into 0 "extract -r ${how}: ${into_ERR}")
  expect_file_bytes("${work}/out/b.raw" "${pcm16_data}" "extract ${how}: b.raw")
  expect_file_bytes("${work}/out/a.raw" "${tone_data}" "extract ${how}: a.raw")
  expect_match("${into_OUT}" "^[^\n]*b\\.wav: [0-9]+ bytes written to [^\n]*b\\.raw\n[^\n]*a\\.wav: [0-9]+ bytes written to [^\n]*a\\.raw\n$"
               "extract ${how}: a summary line per file, in order")
endforeach()
file(READ "${SAMPLES}/pcm16.wav" whole HEX)
walk_wav("${whole}")
math(EXPR digits "(${WAV_DATA_OFFSET} + ${WAV_DATA_LENGTH}) * 2")
string(SUBSTRING "${whole}" 0 ${digits} whole)
run_wavhost(into extract --whole-file "${wav}" "${work}/in/sub/a.wav" --into "${out}")
expect_exit(into 0 "extract --whole-file --into")
expect_file_bytes("${work}/out/pcm16.wav" "${whole}" "extract --whole-file --into: NAME.wav")
# A file that fails is named; the others are still written.
file(REMOVE_RECURSE "${work}/out")
file(MAKE_DIRECTORY "${work}/out")
tool_path("${SAMPLES}/not_a_wav.txt" text)
run_wavhost(into extract "${text}" "${wav}" --into "${out}")
expect_exit(into 1 "extract --into with a bad file")
expect_match("${into_ERR}" "^[^\n]*not_a_wav\\.txt: not a usable WAV file" "extract --into with a bad file")
expect_file_bytes("${work}/out/pcm16.raw" "${pcm16_data}" "extract --into: the good file")
expect_no_leftovers("${work}/out" "extract --into with a bad file")
# The folder must be there; nothing is written otherwise.
tool_path("${work}/no-folder-yet" none)
foreach(how "--into;${none}" "-o;${none}/")
  run_wavhost(nofolder extract "${wav}" ${how})
  expect_exit(nofolder 1 "extract ${how}")
  expect_match("${nofolder_ERR}" "no-folder-yet/?: is not a folder; make it first" "extract ${how}")
endforeach()
if(EXISTS "${work}/no-folder-yet")
  fail("extract made the folder it was not given")
endif()

# --- Ranges: bytes start × 4 to end × 4 of the sample data (4 bytes a frame).
# arguments | first frame | frames
set(ranges
  "--start,100,--end,300|100|200"
  "--frames,10|0|10"
  "--start,11000|11000|25"
  # 0.25 s at 22050 Hz is 5512.5 frames: to the nearest, 5513.
  "--start,0.1s,--frames,0.25s|2205|5513"
  # The same times written as a clock, in milliseconds and in bare seconds.
  "--start,0:00.1,--frames,250ms|2205|5513"
  "--start,0.1,--end,0.35|2205|5513"
  "--start,100ms,--end,0:00:00.35|2205|5513"
  "--end,0.5s|0|11025")
foreach(road "" "--stream")
  foreach(case IN LISTS ranges)
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 arguments)
    list(GET case 1 first)
    list(GET case 2 frames)
    string(REPLACE "," ";" arguments "${arguments}")
    tool_path("${work}/range.raw" range_out)
    file(REMOVE "${work}/range.raw")
    run_wavhost(range extract "${wav}" ${road} ${arguments} -o "${range_out}")
    expect_exit(range 0 "extract ${road} ${arguments}: ${range_ERR}")
    math(EXPR from "${first} * 8")
    math(EXPR digits "${frames} * 8")
    string(LENGTH "${pcm16_data}" all)
    if(from LESS all)
      string(SUBSTRING "${pcm16_data}" ${from} ${digits} expected)
    else()
      set(expected "")
    endif()
    expect_file_bytes("${work}/range.raw" "${expected}" "extract ${road} ${arguments}")
  endforeach()
endforeach()
# A range past the end of the sample data is written as far as it goes, with a warning.
run_wavhost(past extract "${wav}" --start 11000 --frames 100 -o "${range_out}")
expect_match("${past_ERR}" "warning: the sample data ends at frame 11025, before the range does: 25 frames written"
             "extract past the end")
run_wavhost(inside extract "${wav}" --start 100 --frames 100 -o "${range_out}")
expect_equal("${inside_ERR}" "" "extract of a range inside the data: no warning")
# Float and A-law have whole frames too.
sample_data(float32 float_data)
tool_path("${SAMPLES}/float32.wav" float)
run_wavhost(range extract "${float}" --start 3 --frames 5 -o "${range_out}")
expect_exit(range 0 "extract float32 --start 3 --frames 5")
string(SUBSTRING "${float_data}" 24 40 expected)
expect_file_bytes("${work}/range.raw" "${expected}" "extract float32 --start 3 --frames 5")
# A block coding has no whole frames of bytes: refused, and nothing written.
file(REMOVE "${work}/range.raw")
foreach(sample ima_adpcm ms_adpcm gsm)
  tool_path("${SAMPLES}/${sample}.wav" coded)
  run_wavhost(coded extract "${coded}" --start 10 -o "${range_out}")
  expect_exit(coded 1 "extract ${sample} --start 10")
  expect_match("${coded_ERR}" "a range is cut at whole frames, and this coding has none" "extract ${sample} --start 10")
  if(EXISTS "${work}/range.raw")
    fail("extract ${sample} --start 10 wrote its output")
  endif()
endforeach()
# An empty range is a usage error; one that starts at or past the end of the sample
# data (11025 frames) an error of the file. Neither writes anything.
foreach(case "--start,0.5s,--end,0.25s|2|the range is empty: it ends at frame 5513, not after its start at frame 11025"
             "--frames,0|2|the range is empty"
             "--start,0.5s,--frames,0.25s|1|the range starts at frame 11025, at or past the end of the sample data, which holds 11025 frames"
             "--start,1s|1|the range starts at frame 22050, at or past the end")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 arguments)
  list(GET case 1 code)
  list(GET case 2 words)
  string(REPLACE "," ";" arguments "${arguments}")
  foreach(road "" "--stream")
    file(REMOVE "${work}/range.raw")
    run_wavhost(refused extract "${wav}" ${road} ${arguments} -o "${range_out}")
    expect_exit(refused ${code} "extract ${road} ${arguments}")
    expect_match("${refused_ERR}" "${words}" "extract ${road} ${arguments}")
    if(EXISTS "${work}/range.raw")
      fail("extract ${road} ${arguments} wrote its output")
    endif()
  endforeach()
endforeach()
expect_no_leftovers("${work}" "extract of ranges")

# --- A file cut inside a frame gives whole frames, and says what it left out.
if(TRUNCATE)
  file(READ "${SAMPLES}/pcm16.wav" pcm16_bytes HEX)
  walk_wav("${pcm16_bytes}")
  math(EXPR cut_size "${WAV_DATA_OFFSET} + 10001")
  file(COPY_FILE "${SAMPLES}/pcm16.wav" "${work}/cut.wav")
  execute_process(COMMAND ${TRUNCATE} -s ${cut_size} "${work}/cut.wav" RESULT_VARIABLE code)
  expect_equal("${code}" "0" "truncate the cut file")
  tool_path("${work}/cut.wav" cut)
  string(SUBSTRING "${pcm16_data}" 0 20000 whole_frames)
  foreach(arguments "" "--start;2000")
    run_wavhost(cut extract "${cut}" ${arguments} -o "${range_out}")
    expect_exit(cut 0 "extract of a file cut inside a frame ${arguments}: ${cut_ERR}")
    if(arguments STREQUAL "")
      expect_file_bytes("${work}/range.raw" "${whole_frames}" "extract of a file cut inside a frame")
    else()
      string(SUBSTRING "${whole_frames}" 16000 -1 expected)
      expect_file_bytes("${work}/range.raw" "${expected}" "extract --start 2000 of a file cut inside a frame")
    endif()
    expect_match("${cut_ERR}" "the sample data ends inside a frame \\(of 4 bytes\\): 1 byte after the last whole frame left out"
                 "extract of a file cut inside a frame ${arguments}")
  endforeach()
  # A range past the end of a file cut short: both the file's shortfall and the range's.
  run_wavhost(cut extract "${cut}" --start 2000 --frames 100000 -o "${range_out}")
  expect_exit(cut 0 "extract of a range past the end of a file cut short: ${cut_ERR}")
  string(SUBSTRING "${whole_frames}" 16000 -1 expected)
  expect_file_bytes("${work}/range.raw" "${expected}" "extract of a range past the end of a file cut short")
  math(EXPR short_by "${WAV_DATA_LENGTH} - 10001")
  expect_match("${cut_ERR}" "warning: the file ends ${short_by} bytes before its sample data does"
               "extract of a range past the end of a file cut short")
  expect_match("${cut_ERR}" "warning: the sample data ends at frame 2500, before the range does: 500 frames written"
               "extract of a range past the end of a file cut short")
endif()

# --- --wav (or an OUT named .wav): a WAV file of the range, in the file's own format
# chunk byte for byte (the extensible one of pcm24 too), that sox reads back.
# 301 frames: pcm8 (mono) has data of odd size, which a pad byte ends.
foreach(sample pcm8 pcm16 pcm24 float32)
  file(READ "${SAMPLES}/${sample}.wav" source HEX)
  walk_wav("${source}")
  set(source_extension "${WAV_EXTENSION}")
  set(source_tag ${WAV_TAG})
  math(EXPR frame_digits "${WAV_BLOCK_ALIGN} * 2")
  math(EXPR from "(${WAV_DATA_OFFSET} + 100 * ${WAV_BLOCK_ALIGN}) * 2")
  math(EXPR digits "301 * ${frame_digits}")
  string(SUBSTRING "${source}" ${from} ${digits} expected_data)
  tool_path("${SAMPLES}/${sample}.wav" source_file)
  foreach(how "--wav;-o;${work}/range.out" "-o;${work}/range.WAV")
    string(REPLACE "${work}" "" shown "${how}")
    list(GET how -1 written)
    string(REPLACE ";${written}" "" how "${how}")
    tool_path("${written}" written_out)
    run_wavhost(wav extract "${source_file}" --start 100 --frames 301 ${how} "${written_out}")
    expect_exit(wav 0 "extract ${sample} ${shown}: ${wav_ERR}")
    file(READ "${written}" out_bytes HEX)
    walk_wav("${out_bytes}")
    expect_equal("${WAV_TAG}/${WAV_EXTENSION}" "${source_tag}/${source_extension}" "extract ${sample} ${shown}: format chunk")
    math(EXPR from "${WAV_DATA_OFFSET} * 2")
    string(SUBSTRING "${out_bytes}" ${from} ${digits} out_data)
    expect_equal("${out_data}" "${expected_data}" "extract ${sample} ${shown}: sample data")
    string(LENGTH "${out_bytes}" out_digits)
    math(EXPR riff_size "${out_digits} / 2 - 8")
    le_value("${out_bytes}" 4 4 declared)
    expect_equal("${declared}" "${riff_size}" "extract ${sample} ${shown}: RIFF size")
    execute_process(COMMAND ${SOX} --i -s "${written}" OUTPUT_VARIABLE samples RESULT_VARIABLE code)
    string(STRIP "${samples}" samples)
    expect_equal("${code}:${samples}" "0:301" "sox reads the range of ${sample} written ${shown}")
    # A fact chunk with the frames for float (not PCM, also not extensible PCM).
    math(EXPR header_digits "${WAV_DATA_OFFSET} * 2")
    string(SUBSTRING "${out_bytes}" 0 ${header_digits} out_header)
    string(FIND "${out_header}" "66616374" fact_at)  # "fact", among the chunks before the data
    if(sample STREQUAL "float32")
      math(EXPR fact_at "${fact_at} / 2 + 8")
      le_value("${out_bytes}" ${fact_at} 4 fact_frames)
      expect_equal("${fact_frames}" "301" "extract ${sample} ${shown}: the fact chunk's frames")
    elseif(NOT fact_at EQUAL -1)
      fail("extract ${sample} ${shown}: a fact chunk in a PCM file")
    endif()
    file(REMOVE "${written}")
  endforeach()
endforeach()
# PCM of a width between whole bytes (12 bits in 16) has frames by its block align (8
# bytes for 4 channels): ranges are cut at them, and plot and levels read it.
file(READ "${SAMPLES}/cases/pcm12_quad.wav" source HEX)
walk_wav("${source}")
math(EXPR from "(${WAV_DATA_OFFSET} + 10 * 8) * 2")
string(SUBSTRING "${source}" ${from} 80 expected)
tool_path("${SAMPLES}/cases/pcm12_quad.wav" twelve)
file(REMOVE "${work}/range.raw")
run_wavhost(twelve extract "${twelve}" --start 10 --frames 5 -o "${range_out}")
expect_exit(twelve 0 "extract of 12-bit PCM --start 10 --frames 5: ${twelve_ERR}")
expect_file_bytes("${work}/range.raw" "${expected}" "extract of 12-bit PCM --start 10 --frames 5")
tool_path("${work}/twelve.svg" twelve_picture)
run_wavhost(twelve plot "${twelve}" -o "${twelve_picture}")
expect_exit(twelve 0 "plot of 12-bit PCM: ${twelve_ERR}")
expect_match("${twelve_OUT}" "100 frames in 4 channels drawn to" "plot of 12-bit PCM")
file(REMOVE "${work}/twelve.svg")
run_wavhost(twelve levels "${twelve}")
expect_exit(twelve 0 "levels of 12-bit PCM: ${twelve_ERR}")
expect_match("${twelve_OUT}" "100 frames in 4 channels\n" "levels of 12-bit PCM")

run_wavhost(wav extract "${wav}" --wav --whole-file -o "${range_out}")
expect_exit(wav 2 "extract --wav --whole-file")
expect_no_leftovers("${work}" "extract --wav")
