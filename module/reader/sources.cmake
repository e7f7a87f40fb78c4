target_sources(WAVRead PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/reader_instance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wav_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wav_scan.cpp)
