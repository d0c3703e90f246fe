# The plug-in host against plug-in doubles of our own, installed like a real
# plug-in in testbin\plugins\Velostra.TestPlugin with their definition.
set(test_plugin_dir ${VELOSTRA_TEST_BIN_DIR}/plugins/Velostra.TestPlugin)

add_library(velostra_test_plugin SHARED
  ${CMAKE_CURRENT_LIST_DIR}/doubles/TestPlugin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/doubles/TestPlugin.def)
target_link_libraries(velostra_test_plugin PRIVATE velostra_plugin_support velostra_platform_com velostra_pluginlib_idl)
set_target_properties(velostra_test_plugin PROPERTIES
  PREFIX "" OUTPUT_NAME TestPlugin RUNTIME_OUTPUT_DIRECTORY ${test_plugin_dir})
add_custom_command(TARGET velostra_test_plugin POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different
          ${CMAKE_SOURCE_DIR}/tests/fixtures/core/plugin/Velostra.TestPlugin/plugin.xml ${test_plugin_dir}/plugin.xml
  VERBATIM)

# No DllGetClassObject.
add_library(velostra_test_plugin_noentry SHARED ${CMAKE_CURRENT_LIST_DIR}/doubles/NoEntryPlugin.cpp)
set_target_properties(velostra_test_plugin_noentry PROPERTIES
  PREFIX "" OUTPUT_NAME NoEntry RUNTIME_OUTPUT_DIRECTORY ${test_plugin_dir})

# A library that imports from one that is not beside it: loading fails with 126.
add_library(velostra_test_plugin_vanished SHARED ${CMAKE_CURRENT_LIST_DIR}/doubles/NoEntryPlugin.cpp)
set_target_properties(velostra_test_plugin_vanished PROPERTIES
  PREFIX "" OUTPUT_NAME Vanished RUNTIME_OUTPUT_DIRECTORY ${VELOSTRA_TEST_BIN_DIR}/plugins-vanished)
add_library(velostra_test_plugin_needsmissing SHARED ${CMAKE_CURRENT_LIST_DIR}/doubles/NeedsMissingPlugin.cpp)
target_link_libraries(velostra_test_plugin_needsmissing PRIVATE velostra_test_plugin_vanished)
set_target_properties(velostra_test_plugin_needsmissing PROPERTIES
  PREFIX "" OUTPUT_NAME NeedsMissing RUNTIME_OUTPUT_DIRECTORY ${test_plugin_dir})

velostra_add_gtest(pluginhost_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PluginDatabaseTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PluginHostTestSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PluginTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/VelostraPluginWorkerTest.cpp
  LIBS velostra_pluginhost velostra_foundation)
target_include_directories(pluginhost_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
add_dependencies(pluginhost_test VelostraLib velostra_test_plugin velostra_test_plugin_noentry
                 velostra_test_plugin_needsmissing)
