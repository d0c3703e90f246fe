# Worker adapters: the item report, the token rules, the catch rules and the
# adapters of the built-in and plug-in items.
target_sources(velostra_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CDetailExplore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IconResourceId.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkerReportDocument.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkerAdapter.cpp)
target_link_libraries(velostra_engine PUBLIC velostra_foundation velostra_workers velostra_pluginhost
  advapi32 user32 shlwapi userenv)
