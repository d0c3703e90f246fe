# Restore run: the network-interface item with its connectivity wait, the run
# of all items under the system-wide mutex, and its observers.
target_sources(velostra_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CProcessorThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CProcessorThreadObserver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConnectivityWaitEntry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkConnectionObserver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkInterfaceWorkerAdapter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RunMutex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemConnectivityService.cpp)
target_link_libraries(velostra_engine PUBLIC velostra_config velostra_network ole32 oleaut32 uuid advapi32)
