target_sources(WAVRead PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/registrar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound_receptor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wav_writer.cpp)
