target_sources(WAVRead PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sound_data_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound_transfer.cpp)
