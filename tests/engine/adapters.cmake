# The worker adapters: reports, catch rules and resource addresses in one
# program; the impersonation in another, run once with a stand-in shell
# window and once without (the shell-token state is process-wide).
add_executable(velostra_test_token_helper ${CMAKE_CURRENT_LIST_DIR}/TokenHelper.cpp)
set_target_properties(velostra_test_token_helper PROPERTIES
  OUTPUT_NAME token-helper RUNTIME_OUTPUT_DIRECTORY ${VELOSTRA_TEST_BIN_DIR})
target_link_options(velostra_test_token_helper PRIVATE -municode)
target_link_libraries(velostra_test_token_helper PRIVATE advapi32 user32)

set(engine_test_rc ${CMAKE_CURRENT_LIST_DIR}/EngineTest.rc)
set_source_files_properties(${engine_test_rc} PROPERTIES COMPILE_OPTIONS "--codepage=65001")

velostra_add_gtest(engine_adapters_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/EngineTestSupport.cpp
          ${CMAKE_CURRENT_LIST_DIR}/EngineFakes.cpp
          ${CMAKE_CURRENT_LIST_DIR}/WorkerAdapterTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ItemAdapterTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CatchRuleTest.cpp
          ${engine_test_rc}
  LIBS velostra_engine
  RESOURCE_LOCK hosts internet_options
  ENVIRONMENT VELOSTRA_EXTRA_DLLOVERRIDES=nbtstat.exe=n)
target_include_directories(engine_adapters_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
# The plug-in double and the recording nbtstat.exe of the plug-in host's and
# the workers' tests.
add_dependencies(engine_adapters_test VelostraLib velostra_test_plugin velostra_test_nbtstat)

velostra_add_gtest(engine_impersonation_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/EngineTestSupport.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ImpersonationTest.cpp
          ${engine_test_rc}
  LIBS velostra_engine
  RESOURCE_LOCK shell_window
  ENVIRONMENT GTEST_FILTER=ShellUser.*)
target_include_directories(engine_impersonation_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
add_dependencies(engine_impersonation_test velostra_test_token_helper)
# The same program without a shell window.
add_test(NAME engine_impersonation_test.no_shell_window
         COMMAND ${CMAKE_SOURCE_DIR}/tests/wine/run.sh $<TARGET_FILE:engine_impersonation_test> --gtest_brief=1)
set_tests_properties(engine_impersonation_test.no_shell_window PROPERTIES
  ENVIRONMENT "VELOSTRA_BUILD_DIR=${CMAKE_BINARY_DIR};LANG=C.UTF-8;GTEST_FILTER=NoShellWindow.*"
  FIXTURES_REQUIRED wineprefix TIMEOUT 300 RESOURCE_LOCK shell_window)
