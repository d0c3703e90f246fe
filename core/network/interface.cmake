# Network adapters: reading, applying by netsh, and the item's worker with its
# global settings; the system tables, neighbour resolution and tool runs sit
# behind small seams.
target_sources(velostra_network PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AddressEntry.h
  ${CMAKE_CURRENT_LIST_DIR}/IPSettings.h
  ${CMAKE_CURRENT_LIST_DIR}/Interface.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Interface.h
  ${CMAKE_CURRENT_LIST_DIR}/InterfaceIdentity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InterfaceIdentity.h
  ${CMAKE_CURRENT_LIST_DIR}/NeighborResolver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NeighborResolver.h
  ${CMAKE_CURRENT_LIST_DIR}/NetworkInterfaceWorker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkInterfaceWorker.h
  ${CMAKE_CURRENT_LIST_DIR}/NetworkServices.h
  ${CMAKE_CURRENT_LIST_DIR}/NetworkTables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkTables.h
  ${CMAKE_CURRENT_LIST_DIR}/PipeReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PipeReader.h
  ${CMAKE_CURRENT_LIST_DIR}/ProcessRunner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProcessRunner.h)
target_link_libraries(velostra_network PUBLIC velostra_foundation iphlpapi ws2_32 ole32 oleaut32 shell32 uuid)
