# The network-interface item's connectivity wait and the restore run, with a
# second process that holds the run mutex.
add_executable(velostra_test_run_mutex_holder ${CMAKE_CURRENT_LIST_DIR}/RunMutexHolder.cpp)
set_target_properties(velostra_test_run_mutex_holder PROPERTIES
  OUTPUT_NAME run-mutex-holder RUNTIME_OUTPUT_DIRECTORY ${VELOSTRA_TEST_BIN_DIR})
target_link_options(velostra_test_run_mutex_holder PRIVATE -municode)

set(restore_run_test_rc ${CMAKE_CURRENT_LIST_DIR}/RestoreRunTest.rc)
set_source_files_properties(${restore_run_test_rc} PROPERTIES COMPILE_OPTIONS "--codepage=65001")

velostra_add_gtest(engine_restore_run_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConnectivityWaitTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/RestoreRunTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/NetworkInterfaceItemTest.cpp
          ${restore_run_test_rc}
  LIBS velostra_engine velostra_test_network_scenario
  RESOURCE_LOCK velostra_network_registry
  TIMEOUT 120)
target_include_directories(engine_restore_run_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
add_dependencies(engine_restore_run_test velostra_test_run_mutex_holder)
