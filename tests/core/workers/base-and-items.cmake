# Helper programs the workers start: a recording nbtstat.exe that the test
# puts into the prefix's system folder, and a probe for command lines.
foreach(helper IN ITEMS nbtstat worker-probe)
  string(REPLACE "-" "_" helper_target velostra_test_${helper})
  add_executable(${helper_target} ${CMAKE_CURRENT_LIST_DIR}/ProcessRecorder.cpp)
  set_target_properties(${helper_target} PROPERTIES
    OUTPUT_NAME ${helper}
    RUNTIME_OUTPUT_DIRECTORY ${VELOSTRA_TEST_BIN_DIR})
  target_link_libraries(${helper_target} PRIVATE shell32)
endforeach()

velostra_add_gtest(core_workers_base_and_items_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CommandLineTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/NetworkDatabaseWorkerTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/DomainWorkerTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/PrinterWorkerTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/DesktopWorkerTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/BaseAndItemsTest.rc
  LIBS velostra_workers
  CODEPAGES
  RESOURCE_LOCK hosts
  ENVIRONMENT VELOSTRA_EXTRA_DLLOVERRIDES=nbtstat.exe=n)
add_dependencies(core_workers_base_and_items_test velostra_test_nbtstat velostra_test_worker_probe)
