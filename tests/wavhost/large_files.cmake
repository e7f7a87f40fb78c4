# Files past 2 GiB on every target (32-bit Linux too): a WAV file whose data chunk holds
# 2 GiB + 1 MiB, sparse so that it takes no room, described by info and extracted whole
# into an output of that size, which is checked and removed. Expects what tool_run.cmake
# expects and TRUNCATE.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/tool_run.cmake)

set(work "${WORK}/large_files")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
set(big "${work}/big.wav")
# The header of 16-bit stereo at 44100 Hz with 0x80100000 bytes of sample data.
execute_process(COMMAND sh -c [=[printf 'RIFF\044\000\020\200WAVEfmt \020\000\000\000\001\000\002\000\104\254\000\000\020\261\002\000\004\000\020\000data\000\000\020\200' > "$0"]=] "${big}"
                RESULT_VARIABLE code)
expect_equal("${code}" "0" "writing the header")
math(EXPR data_length "0x80100000")
math(EXPR file_size "${data_length} + 44")
execute_process(COMMAND ${TRUNCATE} -s ${file_size} "${big}" RESULT_VARIABLE code)
expect_equal("${code}" "0" "making the large file")

tool_path("${big}" in)
run_wavhost(info info --json "${in}")
expect_exit(info 0 "info of a file past 2 GiB")
string(JSON length GET "${info_OUT}" fileDataLength)
expect_equal("${length}" "${data_length}" "info of a file past 2 GiB: fileDataLength")

tool_path("${work}/big.raw" out)
run_wavhost(extract extract "${in}" -o "${out}" --piece 1048576)
set(written "nothing")
if(EXISTS "${work}/big.raw")
  file(SIZE "${work}/big.raw" written)
endif()
file(REMOVE "${work}/big.raw" "${big}")
expect_exit(extract 0 "extract of 2 GiB + 1 MiB")
expect_equal("${extract_ERR}" "" "extract of 2 GiB + 1 MiB stderr")
expect_equal("${written}" "${data_length}" "the size of an output past 2 GiB")
expect_no_leftovers("${work}" "extract of 2 GiB + 1 MiB")
