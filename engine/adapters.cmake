# Worker adapters: the item report, the token rules, the catch rules and the
# adapters of the built-in and plug-in items.
target_sources(velostra_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ApplicationLauncher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CDetailExplore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesktopWorkerAdapter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DomainWorkerAdapter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExecutionWorkerAdapter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IconResourceId.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InternetOptionWorkerAdapter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkDatabaseWorkerAdapter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkRedirectionWorkerAdapter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrinterWorkerAdapter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SharedResourceWorkerAdapter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VelostraPluginWorkerAdapter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkerAdapter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkerReportDocument.cpp)
target_link_libraries(velostra_engine PUBLIC velostra_foundation velostra_workers velostra_pluginhost
  velostra_platform_process advapi32 user32 shell32 shlwapi)
