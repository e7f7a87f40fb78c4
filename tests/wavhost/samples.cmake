# The sample files that the CMake scripts still to be moved read: the rows of
# samples.txt, where make_samples.py and the Python tests find them.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/samples.txt WAVHOST_SAMPLES REGEX "^[a-z]")

# Splits one row of WAVHOST_SAMPLES into SAMPLE_NAME, SAMPLE_ENCODING, SAMPLE_BITS,
# SAMPLE_CHANNELS, SAMPLE_RATE and SAMPLE_KIND.
macro(wavhost_sample_fields row)
  string(REPLACE " " ";" _fields "${row}")
  list(GET _fields 0 SAMPLE_NAME)
  list(GET _fields 1 SAMPLE_ENCODING)
  list(GET _fields 2 SAMPLE_BITS)
  list(GET _fields 3 SAMPLE_CHANNELS)
  list(GET _fields 4 SAMPLE_RATE)
  list(GET _fields 5 SAMPLE_KIND)
endmacro()
