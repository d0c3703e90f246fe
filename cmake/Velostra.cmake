# Helpers shared by every area's CMakeLists.txt.

# The pictures engine/EngineImages.rc and engine/ConfigurationIcons.rc name: a
# resource script that includes them depends on them (OBJECT_DEPENDS), so a
# redrawn picture is built in.
file(GLOB VELOSTRA_ENGINE_PICTURES ${CMAKE_SOURCE_DIR}/engine/res/*.png)
set(VELOSTRA_CONFIGURATION_ICONS ${CMAKE_SOURCE_DIR}/processor/res/velostra.ico)
foreach(place 1 2 3 4 home office school outdoors)
  list(APPEND VELOSTRA_CONFIGURATION_ICONS ${CMAKE_SOURCE_DIR}/processor/res/place-${place}.ico)
endforeach()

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

# velostra_add_com_server(<target> OUTPUT_NAME <name> IDL <idl> DESTINATION <dir>
#                         SOURCES <src>... [DEF <def>] [RESOURCES <rc>...] [LIBS <lib>...])
# An in-process COM server DLL <name>.dll in <dir>: its type library is built
# from <idl> (with widl -m64 or -m32 as the tree is; the IDL may import
# "VelostraLib.idl" and importlib its type library) and embedded as TYPELIB 1.
# RESOURCES are UTF-8 resource scripts of its own (dialogs, strings).
function(velostra_add_com_server target)
  cmake_parse_arguments(S "" "OUTPUT_NAME;IDL;DESTINATION;DEF" "SOURCES;RESOURCES;LIBS" ${ARGN})
  if(VELOSTRA_32BIT)
    set(arch -m32)
  else()
    set(arch -m64)
  endif()
  get_filename_component(idl ${S_IDL} ABSOLUTE)
  get_filename_component(stem ${idl} NAME_WE)
  get_filename_component(contract_tlb_dir ${VELOSTRA_PLUGINLIB_TLB} DIRECTORY)
  set(tlb ${CMAKE_CURRENT_BINARY_DIR}/${stem}.tlb)
  add_custom_command(
    OUTPUT ${tlb}
    COMMAND ${VELOSTRA_WIDL} --nostdinc ${arch}
            -I ${VELOSTRA_WIDL_IDL_DIR} -I ${CMAKE_SOURCE_DIR}/pluginlib -L ${VELOSTRA_WIDL_TLB_DIR} -L ${contract_tlb_dir}
            -t -T ${tlb} ${idl}
    DEPENDS ${idl} ${CMAKE_SOURCE_DIR}/pluginlib/VelostraLib.idl ${VELOSTRA_PLUGINLIB_TLB} velostra_pluginlib_widl
    COMMENT "widl: ${S_OUTPUT_NAME} type library"
    VERBATIM)
  # Written through configure_file so a new configure does not rebuild it.
  set(typelib_rc ${CMAKE_CURRENT_BINARY_DIR}/${stem}.typelib.rc)
  file(WRITE ${typelib_rc}.in "1 TYPELIB \"${tlb}\"\n")
  configure_file(${typelib_rc}.in ${typelib_rc} COPYONLY)
  set_source_files_properties(${typelib_rc} PROPERTIES OBJECT_DEPENDS ${tlb})
  if(S_RESOURCES)
    set_source_files_properties(${S_RESOURCES} PROPERTIES COMPILE_OPTIONS "--codepage=65001")
  endif()

  add_library(${target} SHARED ${S_SOURCES} ${S_DEF} ${S_RESOURCES} ${typelib_rc})
  target_link_libraries(${target} PRIVATE ${S_LIBS} velostra_platform_com velostra_pluginlib_idl ole32 oleaut32 uuid)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${S_OUTPUT_NAME}
    RUNTIME_OUTPUT_DIRECTORY ${S_DESTINATION})
  if(VELOSTRA_32BIT)
    # The .def names the exports undecorated; bind them to the stdcall symbols.
    target_link_options(${target} PRIVATE -Wl,--enable-stdcall-fixup)
  endif()
endfunction()

# velostra_copy_file(<out-var> <source> <destination>): a build step that
# copies <source> to <destination> whenever <source> changes; <out-var> gets
# <destination>, for a target that must have it.
function(velostra_copy_file out source destination)
  add_custom_command(
    OUTPUT ${destination}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${destination}
    DEPENDS ${source}
    VERBATIM)
  set(${out} ${destination} PARENT_SCOPE)
endfunction()

# velostra_add_plugin(<target> ID <id> IDL <idl> SOURCES <src>... [DEF <def>]
#                     [RESOURCES <rc>...] [LIBS <lib>...] [BUILD_32BIT])
# A plug-in: the COM server <id>.dll in bin/plugins/<id>/ with its definition
# and its icon (plugin.xml and plugin.png of the calling folder) beside it.
# Plug-ins are 64-bit only unless BUILD_32BIT asks for the 32-bit tree as well.
function(velostra_add_plugin target)
  cmake_parse_arguments(P "BUILD_32BIT" "ID;IDL;DEF" "SOURCES;RESOURCES;LIBS" ${ARGN})
  if(VELOSTRA_32BIT AND NOT P_BUILD_32BIT)
    return()
  endif()
  set(folder ${VELOSTRA_BIN_DIR}/plugins/${P_ID})
  velostra_add_com_server(${target}
    OUTPUT_NAME ${P_ID}
    IDL ${P_IDL}
    DESTINATION ${folder}
    SOURCES ${P_SOURCES}
    DEF ${P_DEF}
    RESOURCES ${P_RESOURCES}
    LIBS ${P_LIBS})
  foreach(file plugin.xml plugin.png)
    velostra_copy_file(installed ${CMAKE_CURRENT_SOURCE_DIR}/${file} ${folder}/${file})
    target_sources(${target} PRIVATE ${installed})
  endforeach()
endfunction()

# The system DLLs only some items need: network interfaces (iphlpapi, wlanapi,
# rasapi32), drives (mpr), domain and shares (netapi32), applications
# (userenv), the default printer (winspool). Not among them: the RPC run-time,
# which ole32 loads into every process, and WinINet, which MSXML loads.
set(VELOSTRA_ITEM_DLLS iphlpapi wlanapi rasapi32 mpr netapi32 userenv winspool)

# velostra_delay_load(<target> [DLLS <import-library-name>...])
# Links the program <target> so that each DLL of VELOSTRA_ITEM_DLLS and DLLS
# (names of import libraries) is loaded at the first call into it instead of
# at start-up. A DLL that cannot be loaded, or lacks a function, then fails
# that call with a velostra::RuntimeException (platform/delayload), which the
# item that made it reports as its own error. Every -l<name> of the program,
# also those its static libraries bring, binds to a delay-load library of the
# same name made here from the toolchain's import library; test programs link
# the ordinary ones.
function(velostra_delay_load target)
  cmake_parse_arguments(D "" "" "DLLS" ${ARGN})
  list(APPEND D_DLLS ${VELOSTRA_ITEM_DLLS})
  list(REMOVE_DUPLICATES D_DLLS)
  set(dir ${CMAKE_BINARY_DIR}/delayload/all)
  file(MAKE_DIRECTORY ${dir})
  string(REGEX REPLACE "g\\+\\+(-posix)?$" "" tools ${CMAKE_CXX_COMPILER})
  foreach(name IN LISTS D_DLLS)
    set(delaylib ${dir}/lib${name}.a)
    if(EXISTS ${delaylib})
      continue()
    endif()
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=lib${name}.a
                    OUTPUT_VARIABLE implib OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${tools}dlltool --identify ${implib}
                    OUTPUT_VARIABLE dll OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed OR NOT IS_ABSOLUTE "${implib}")
      message(FATAL_ERROR "velostra_delay_load: no single-DLL import library lib${name}.a")
    endif()
    execute_process(COMMAND ${tools}nm -g --defined-only ${implib} OUTPUT_VARIABLE symbols)
    # Functions only: data cannot be delay-loaded. 32-bit names keep their
    # stdcall suffix for the linker and lose it (-k) in the import.
    string(REGEX MATCHALL "[ \t]T [^\r\n]+" functions "${symbols}")
    set(def "LIBRARY \"${dll}\"\nEXPORTS\n")
    foreach(function IN LISTS functions)
      string(REGEX REPLACE "^[ \t]T " "" function "${function}")
      if(VELOSTRA_32BIT)
        string(REGEX REPLACE "^_" "" function "${function}")
      endif()
      string(APPEND def "${function}\n")
    endforeach()
    file(WRITE ${dir}/${name}.def "${def}")
    execute_process(COMMAND ${tools}dlltool -k --output-delaylib ${delaylib} --def ${dir}/${name}.def
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "velostra_delay_load: dlltool failed for ${dll}")
    endif()
  endforeach()
  # The program's own folder holds exactly its list: any library there binds.
  set(own ${CMAKE_BINARY_DIR}/delayload/${target})
  file(REMOVE_RECURSE ${own})
  foreach(name IN LISTS D_DLLS)
    file(COPY ${dir}/lib${name}.a DESTINATION ${own})
    # A changed list relinks the program.
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${own}/lib${name}.a)
  endforeach()
  target_link_directories(${target} BEFORE PRIVATE ${own})
  target_link_libraries(${target} PRIVATE velostra_delayload)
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
