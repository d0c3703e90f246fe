# The saved configuration: config.xml of every version into workers and back,
# its desktop shortcut and jump-list entry.
target_sources(velostra_config PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ConfigElements.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigElements.h
  ${CMAKE_CURRENT_LIST_DIR}/Configuration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Configuration.h
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationLoader_10.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationLoader_10.h
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationLoader_11.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationLoader_11.h
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationLoader_12.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationLoader_12.h
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationWriter.h
  ${CMAKE_CURRENT_LIST_DIR}/JumpList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JumpList.h
  ${CMAKE_CURRENT_LIST_DIR}/LegacyNetworkInterfaceSection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LegacyNetworkInterfaceSection.h
  ${CMAKE_CURRENT_LIST_DIR}/NetworkInterfaceSection.h
  ${CMAKE_CURRENT_LIST_DIR}/NetworkSectionReading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkSectionReading.h)
target_link_libraries(velostra_config PUBLIC
  velostra_pluginhost velostra_network velostra_workers velostra_foundation
  shell32 shlwapi ole32 oleaut32 propsys uuid)
