# The installed kit as a host developer meets it: installs the build into a fresh
# prefix, checks the layout, writes a tone with the installed wavtone, builds the
# consumer project out of tree with find_package(WAVRead), reads the tone through the
# installed module with it, and reads it once more with the installed wavhost, which
# must find the module on its own.
#
# Expects BUILD_DIR, CONSUMER_DIR, WORK, GENERATOR, BUILD_TYPE, TOOLCHAIN (may be
# empty), EMULATOR and PATH_PREFIX (as tests/wavhost/tool_run.cmake), WINDOWS (ON/OFF).

if(WINDOWS)
  set(exe ".exe")
  set(module_file bin/WAVRead.dll)
  set(layer_file bin/WAVReadCheck.dll)
else()
  set(exe "")
  set(module_file lib/wavread/WAVRead.so)
  set(layer_file lib/wavread/WAVReadCheck.so)
endif()
set(prefix ${WORK}/prefix)
set(WAVHOST ${prefix}/bin/wavhost${exe})
include(${CMAKE_CURRENT_LIST_DIR}/../wavhost/tool_run.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    fail("${what} failed (${code}):\n${out}\n${err}")
  endif()
endfunction()

run_step("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

set(expected
  include/wavread/host/exports.h
  include/wavread/host/module_interfaces.h
  include/wavread/host/sound_description.h
  include/wavread/standin/standin_host.h
  lib/cmake/WAVRead/WAVReadConfig.cmake
  lib/cmake/WAVRead/WAVReadConfigVersion.cmake
  ${module_file}
  ${layer_file}
  share/doc/wavread-dev/host-guide.md
  share/doc/wavread-dev/compatibility.md
  share/doc/wavread-dev/performance.md
  share/doc/wavread-dev/wavhost.md
  bin/wavhost${exe}
  bin/wavtone${exe}
  share/doc/wavread/README.md)
foreach(file IN LISTS expected)
  if(NOT EXISTS ${prefix}/${file})
    fail("the installed tree has no ${file}")
  endif()
endforeach()

if(WINDOWS)
  # Every installed file is listed in SHA256SUMS with its checksum.
  file(STRINGS ${prefix}/SHA256SUMS sums)
  file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
  list(REMOVE_ITEM installed SHA256SUMS)
  list(LENGTH installed installed_count)
  list(LENGTH sums sums_count)
  expect_equal("${sums_count}" "${installed_count}" "lines in SHA256SUMS against installed files")
  foreach(line IN LISTS sums)
    string(REGEX MATCH "^([0-9a-f]+)  (.+)$" matched "${line}")
    if(NOT matched)
      fail("SHA256SUMS line '${line}' is not in the form of sha256sum")
    endif()
    file(SHA256 ${prefix}/${CMAKE_MATCH_2} actual)
    expect_equal("${CMAKE_MATCH_1}" "${actual}" "SHA256SUMS for ${CMAKE_MATCH_2}")
  endforeach()
endif()

# The checking layer is found without guessing: pkg-config names it beside the module.
find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG AND NOT WINDOWS)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/lib/pkgconfig
                          ${PKG_CONFIG} --variable=checkmodule wavread
                  RESULT_VARIABLE code OUTPUT_VARIABLE layer ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
  expect_equal("${code}" "0" "pkg-config --variable=checkmodule wavread: ${err}")
  file(REAL_PATH "${layer}" layer_real)
  file(REAL_PATH "${prefix}/${layer_file}" expected_real)
  expect_equal("${layer_real}" "${expected_real}" "pkg-config's checkmodule")
endif()

tool_path(${WORK}/tone.wav tone)
run_program(tone ${prefix}/bin/wavtone${exe} ${tone})
expect_exit(tone 0 "installed wavtone")

set(configure ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK}/build -G ${GENERATOR}
    -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DCMAKE_PREFIX_PATH=${prefix})
if(TOOLCHAIN)
  list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
run_step("configuring the consumer" ${configure})
run_step("building the consumer" ${CMAKE_COMMAND} --build ${WORK}/build)

tool_path(${WORK}/delivered.pcm delivered)
run_program(consumer ${WORK}/build/wavread_consumer${exe} ${tone} ${delivered})
expect_exit(consumer 0 "the consumer")
expect_equal("${consumer_OUT}" "rate 44100 channels 1 bits 16 data 88200 delivered 88200 unload 00000000\n"
             "the consumer's report")
# What arrived is the file's sample data, byte for byte (wavtone writes a 44-byte header).
file(READ ${WORK}/tone.wav samples OFFSET 44 HEX)
file(READ ${WORK}/delivered.pcm arrived HEX)
if(NOT arrived STREQUAL samples)
  fail("the consumer received other bytes than the file's sample data")
endif()

run_wavhost(info info ${tone})
expect_exit(info 0 "installed wavhost info")
expect_match("${info_OUT}" "data +88200 bytes at offset 44" "installed wavhost info")
