# wavhost chunks: the tool's own walk of a file's chunks, in text and JSON, for a
# crafted file of known layout (LIST INFO, an odd chunk with its pad byte, a data
# chunk that ends the file without one), an extensible format, a file cut short and
# a chunk past the last 32-bit position. Expects SAMPLES and what tool_run.cmake expects.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/tool_run.cmake)

function(chunks_json name out)
  tool_path("${SAMPLES}/${name}" file)
  run_wavhost(json chunks --json "${file}")
  expect_exit(json 0 "chunks --json ${name}")
  string(STRIP "${json_OUT}" json)
  set(${out} "${json}" PARENT_SCOPE)
endfunction()

# Checks "path=value" pairs, path being JSON keys and indexes separated by spaces.
function(expect_json json what)
  foreach(pair IN LISTS ARGN)
    string(FIND "${pair}" "=" equals)
    string(SUBSTRING "${pair}" 0 ${equals} path)
    math(EXPR equals "${equals} + 1")
    string(SUBSTRING "${pair}" ${equals} -1 expected)
    string(REPLACE " " ";" path "${path}")
    string(JSON actual ERROR_VARIABLE error GET "${json}" ${path})
    if(error)
      fail("${what}: no ${path} in ${json}")
    endif()
    expect_equal("${actual}" "${expected}" "${what} ${path}")
  endforeach()
endfunction()

# --- The crafted layout: RIFF(WAVE) [fmt 16] [LIST INFO: INAM "A title" + pad, ISFT]
# [odd 3 + pad] [data 301, the file's last byte].
file(SIZE "${SAMPLES}/cases/structure.wav" size)
chunks_json("cases/structure.wav" json)
math(EXPR riff_size "${size} - 8")
expect_json("${json}" "chunks --json structure.wav"
  "fileSize=${size}" "trailingBytes=0"
  "chunks 0 id=RIFF" "chunks 0 offset=0" "chunks 0 size=${riff_size}" "chunks 0 form=WAVE" "chunks 0 pastEnd=OFF"
  "chunks 1 id=fmt " "chunks 1 offset=12" "chunks 1 size=16" "chunks 1 format tag=1" "chunks 1 format name=PCM"
  "chunks 1 format channels=1" "chunks 1 format sampleRate=8000" "chunks 1 format bitsPerSample=8"
  "chunks 2 id=LIST" "chunks 2 offset=36" "chunks 2 size=40" "chunks 2 form=INFO"
  "chunks 2 entries 0 id=INAM" "chunks 2 entries 0 offset=48" "chunks 2 entries 0 size=7" "chunks 2 entries 0 text=A title"
  "chunks 2 entries 0 pad=present" "chunks 2 entries 1 id=ISFT" "chunks 2 entries 1 text=wavhost_case"
  "chunks 3 id=odd " "chunks 3 offset=84" "chunks 3 size=3" "chunks 3 pad=present"
  "chunks 4 id=data" "chunks 4 offset=96" "chunks 4 size=301" "chunks 4 present=301" "chunks 4 pad=end of file"
  "chunks 4 pastEnd=OFF")
string(JSON count LENGTH "${json}" chunks)
expect_equal("${count}" "5" "chunks --json structure.wav chunks")

tool_path("${SAMPLES}/cases/structure.wav" file)
run_wavhost(text chunks "${file}")
expect_exit(text 0 "chunks structure.wav")
foreach(line
    "^[^\n]*structure\\.wav  ${size} bytes, RIFF\n"
    "\n +0  RIFF +${riff_size}  form WAVE\n"
    "\n +12    fmt  +16\n"
    "\n +36    LIST +40  form INFO\n"
    "\n +48      INAM +7  \"A title\"; odd size, pad byte follows\n"
    "\n +84    odd  +3  odd size, pad byte follows\n"
    "\n +96    data +301  odd size, the file ends without the pad byte\n"
    "\n    tag +1 \\(PCM\\)\n"
    "\n  sample data +from offset 104: 301 bytes declared, 301 present\n")
  expect_match("${text_OUT}" "${line}" "chunks structure.wav")
endforeach()

# --- An extensible format chunk decoded.
chunks_json("cases/extensible_24in32.wav" json)
expect_json("${json}" "chunks --json extensible_24in32.wav"
  "chunks 1 format tag=65534" "chunks 1 format name=extensible" "chunks 1 format extensionSize=22"
  "chunks 1 format validBitsPerSample=24" "chunks 1 format channelMask=3" "chunks 1 format speakers=FL FR"
  "chunks 1 format subFormat=PCM" "chunks 1 format subFormatId={00000001-0000-0010-8000-00AA00389B71}")

# --- Declared against present: a file cut short inside its sample data.
if(EXISTS "${SAMPLES}/cut_short.wav")
  file(READ "${SAMPLES}/cut_short.wav" bytes HEX)
  walk_wav("${bytes}")
  file(SIZE "${SAMPLES}/cut_short.wav" size)
  math(EXPR present "${size} - ${WAV_DATA_OFFSET}")
  chunks_json("cut_short.wav" json)
  expect_json("${json}" "chunks --json cut_short.wav"
    "chunks 2 id=data" "chunks 2 size=${WAV_DATA_LENGTH}" "chunks 2 present=${present}" "chunks 2 pastEnd=ON")
  tool_path("${SAMPLES}/cut_short.wav" file)
  run_wavhost(text chunks "${file}")
  expect_match("${text_OUT}" "\n +36    data +${WAV_DATA_LENGTH}  runs past the end of the file: ${present} bytes present\n"
               "chunks cut_short.wav")
endif()

# --- A chunk whose size carries it past the last 32-bit position ends the walk.
chunks_json("cases/past_4gib.wav" json)
expect_json("${json}" "chunks --json past_4gib.wav"
  "chunks 2 id=junk" "chunks 2 size=4294967280" "chunks 2 pastLastPosition=ON" "chunks 2 pastEnd=ON")
string(JSON count LENGTH "${json}" chunks)
expect_equal("${count}" "3" "chunks --json past_4gib.wav chunks")

# --- A file that cannot be read: named on stderr, exit 1.
tool_path("${SAMPLES}/missing.wav" file)
run_wavhost(missing chunks "${file}")
expect_exit(missing 1 "chunks of a missing file")
expect_match("${missing_ERR}" "missing\\.wav: cannot open or read the file: " "chunks of a missing file")

# --- RIFX: sizes and fields big-endian (sox -B writes it).
chunks_json("rifx.wav" json)
file(SIZE "${SAMPLES}/rifx.wav" size)
math(EXPR riff_size "${size} - 8")
expect_json("${json}" "chunks --json rifx.wav" "form=RIFX"
  "chunks 0 id=RIFX" "chunks 0 size=${riff_size}" "chunks 0 form=WAVE"
  "chunks 1 id=fmt " "chunks 1 size=16" "chunks 1 format channels=1" "chunks 1 format sampleRate=22050"
  "chunks 1 format bitsPerSample=16" "chunks 1 format blockAlign=2"
  "chunks 2 id=data" "chunks 2 size=22050" "chunks 2 present=22050" "chunks 2 pastEnd=OFF")

# --- RF64: the sizes of 0xFFFFFFFF come from the ds64 chunk.
chunks_json("cases/rf64_sizes.wav" json)
expect_json("${json}" "chunks --json rf64_sizes.wav" "form=RF64"
  "chunks 0 id=RF64" "chunks 0 size=4294967295" "chunks 0 size64=472" "chunks 0 pastEnd=OFF"
  "chunks 1 id=ds64" "chunks 2 id=fmt " "chunks 2 format sampleRate=22050"
  "chunks 3 id=data" "chunks 3 size=4294967295" "chunks 3 size64=400" "chunks 3 present=400" "chunks 3 pastEnd=OFF")
tool_path("${SAMPLES}/cases/rf64_sizes.wav" file)
run_wavhost(text chunks "${file}")
expect_match("${text_OUT}" "\n +72    data +4294967295  size 400 from the ds64 chunk\n" "chunks rf64_sizes.wav")

# --- A file of none of the three forms: said so, exit 1.
tool_path("${SAMPLES}/not_a_wav.txt" file)
run_wavhost(text chunks "${file}")
expect_exit(text 1 "chunks of a text file")
expect_match("${text_ERR}" "not_a_wav\\.txt: not a RIFF file: it begins with 'This' \\(54 68 69 73\\), not RIFF, RIFX or RF64"
             "chunks of a text file")
if(text_OUT MATCHES "hell|This")
  fail("chunks of a text file shows chunks: ${text_OUT}")
endif()

# --- A data chunk past the end the RIFF chunk declares, and a block align that
# disagrees with channels x bits.
chunks_json("cases/past_riff_end.wav" json)
expect_json("${json}" "chunks --json past_riff_end.wav" "chunks 1 pastRiffEnd=OFF" "chunks 2 id=data" "chunks 2 pastRiffEnd=ON")
tool_path("${SAMPLES}/cases/past_riff_end.wav" file)
run_wavhost(text chunks "${file}")
expect_match("${text_OUT}" "\n +36    data +400  runs past the end the RIFF chunk declares\n" "chunks past_riff_end.wav")
chunks_json("cases/odd_block_align.wav" json)
expect_json("${json}" "chunks --json odd_block_align.wav" "chunks 1 format blockAlign=6" "chunks 1 format expectedBlockAlign=4")
tool_path("${SAMPLES}/cases/odd_block_align.wav" file)
run_wavhost(text chunks "${file}")
expect_match("${text_OUT}" "\n    block align +6 bytes, but 2 channels of 16 bits make 4\n" "chunks odd_block_align.wav")
