# Helpers shared by every area's CMakeLists.txt.

# velostra_windows_path(<out-var> <unix-path>): the path as a Wine program sees it.
function(velostra_windows_path out path)
  string(REPLACE "/" "\\\\" win "${path}")
  set(${out} "Z:${win}" PARENT_SCOPE)
endfunction()

# velostra_add_gtest(<name> SOURCES ... [LIBS ...] [CODEPAGES] [LABELS ...]
#                    [ENVIRONMENT ...] [RESOURCE_LOCK ...] [TIMEOUT s])
# Builds a GoogleTest program for Windows and registers it to run under Wine
# in the build's test prefix. CODEPAGES runs it twice: ANSI code page 1252
# (LANG=C.UTF-8) and 932 (LANG=ja_JP.UTF-8).
function(velostra_add_gtest name)
  cmake_parse_arguments(T "CODEPAGES" "TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT;RESOURCE_LOCK" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VELOSTRA_TEST_BIN_DIR})
  target_link_libraries(${name} PRIVATE ${T_LIBS} velostra_test_support gtest)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(T_CODEPAGES)
    _velostra_register_test(${name}.cp1252 ${name} "LANG=C.UTF-8")
    _velostra_register_test(${name}.cp932 ${name} "LANG=ja_JP.UTF-8")
  else()
    _velostra_register_test(${name} ${name} "LANG=C.UTF-8")
  endif()
endfunction()

function(_velostra_register_test test_name target lang)
  add_test(NAME ${test_name}
           COMMAND ${CMAKE_SOURCE_DIR}/tests/wine/run.sh $<TARGET_FILE:${target}> --gtest_brief=1)
  set_tests_properties(${test_name} PROPERTIES
    ENVIRONMENT "VELOSTRA_BUILD_DIR=${CMAKE_BINARY_DIR};${lang};${T_ENVIRONMENT}"
    FIXTURES_REQUIRED wineprefix
    TIMEOUT ${T_TIMEOUT})
  if(T_LABELS)
    set_tests_properties(${test_name} PROPERTIES LABELS "${T_LABELS}")
  endif()
  if(T_RESOURCE_LOCK)
    set_tests_properties(${test_name} PROPERTIES RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  endif()
endfunction()

# Adds every immediate sub-folder that has a CMakeLists.txt.
function(velostra_add_existing_subdirs)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# velostra_program_manifest(<template> <output>): the program's manifest from
# its template, with VelostraLib.dll's classes, type library and interfaces put
# in at @VELOSTRA_LIB_MANIFEST_PART@, so the program creates them without
# registration. <output> is relative to the build tree, where the program's .rc
# finds it.
function(velostra_program_manifest template output)
  set(part ${CMAKE_SOURCE_DIR}/pluginlib/VelostraLib.manifest-part.xml)
  file(READ ${part} VELOSTRA_LIB_MANIFEST_PART)
  string(REGEX REPLACE "\n$" "" VELOSTRA_LIB_MANIFEST_PART "${VELOSTRA_LIB_MANIFEST_PART}")
  configure_file(${template} ${CMAKE_BINARY_DIR}/${output} @ONLY)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${part})
endfunction()
