# Network adapters: reading, applying by netsh, the item's worker; and the end-
# to-end proof of the netsh command lines with a recorder in place of netsh.exe.
add_executable(velostra_test_netsh_recorder ${CMAKE_CURRENT_LIST_DIR}/NetshRecorder.cpp)
set_target_properties(velostra_test_netsh_recorder PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${VELOSTRA_TEST_BIN_DIR}
  OUTPUT_NAME netsh-recorder)
target_link_options(velostra_test_netsh_recorder PRIVATE -municode)

add_library(velostra_test_network_scenario STATIC
  ${CMAKE_CURRENT_LIST_DIR}/NetworkFakes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkScenario.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RegistryScratch.cpp)
target_link_libraries(velostra_test_network_scenario PUBLIC velostra_network velostra_test_support)

velostra_add_gtest(core_network_interface_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/InterfaceReadTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/InterfaceApplyTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/NetworkInterfaceWorkerTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SystemTablesSmokeTest.cpp
  LIBS velostra_test_network_scenario velostra_network
  RESOURCE_LOCK velostra_network_registry)

velostra_add_gtest(core_network_netsh_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/NetshEndToEndTest.cpp
  LIBS velostra_test_network_scenario velostra_network
  ENVIRONMENT VELOSTRA_EXTRA_DLLOVERRIDES=netsh.exe=n
  RESOURCE_LOCK velostra_network_registry system32_netsh)
add_dependencies(core_network_netsh_test velostra_test_netsh_recorder)
