# The saved configuration: config.xml of every version loaded for real from
# fixtures, saved and read back, and its shortcut on the prefix's desktop.
# The plug-in sections use the test plug-in installed under testbin\plugins;
# the old network sections read adapters from fake system tables.
velostra_add_gtest(core_config_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ConfigTestSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ConfigurationLoadTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ConfigurationSaveTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ConfigurationShortCutTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LegacyNetworkSectionTest.cpp
  LIBS velostra_config velostra_test_network_scenario
  RESOURCE_LOCK velostra_network_registry)
target_include_directories(core_config_test PRIVATE
  ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/tests/core/network ${CMAKE_SOURCE_DIR}/tests/support)
add_dependencies(core_config_test velostra_test_plugin)
