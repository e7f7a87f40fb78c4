target_sources(WAVRead PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/class_catalogue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/format_descriptor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_aux_object.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_memory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/live_objects.cpp)
