# Address text conversions through the system's native routines.
target_sources(velostra_network PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/IPAddress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IPAddress.h)
target_link_libraries(velostra_network PUBLIC velostra_foundation)
