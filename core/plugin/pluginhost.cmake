# The plug-in host: definitions, the plug-in object and the plug-in item.
target_sources(velostra_pluginhost PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Plugin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PluginDatabase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PluginSiteObserver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VelostraPluginWorker.cpp)
target_link_libraries(velostra_pluginhost PUBLIC velostra_foundation velostra_pluginlib_idl ole32 oleaut32 uuid)
