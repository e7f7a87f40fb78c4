# The sample files the wavhost tests read, made by sox (and one by wavtone) at test
# time: name, sox encoding, bits, channels, rate, and whether the module is to call
# the file PCM (format tag 1) or compressed (any other tag; sox writes
# WAVE_FORMAT_EXTENSIBLE for more than 16 bits or more than 2 channels).
set(WAVHOST_SAMPLES
  "pcm8 unsigned-integer 8 1 22050 pcm"
  "pcm16 signed-integer 16 2 22050 pcm"
  "pcm16_48k signed-integer 16 1 48000 pcm"
  "pcm24 signed-integer 24 1 22050 compressed"
  "pcm32 signed-integer 32 2 44100 compressed"
  "float32 floating-point 32 1 22050 compressed"
  "alaw a-law 8 1 8000 compressed"
  "ulaw u-law 8 1 8000 compressed"
  "ima_adpcm ima-adpcm 4 1 22050 compressed"
  "quad16 signed-integer 16 4 22050 compressed"
  "tone wavtone 16 1 44100 pcm")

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
