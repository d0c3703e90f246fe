# Worker base, command lines and the applications, hosts/lmhosts, domain,
# default-printer and desktop items.
target_sources(velostra_workers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CommandLine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkDatabaseWorker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DomainWorker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Win32DomainPlatform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowsVersion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrinterWorker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesktopWorker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShellActiveDesktop.cpp)
target_link_libraries(velostra_workers PUBLIC velostra_foundation
  shell32 ole32 oleaut32 uuid netapi32 winspool user32 advapi32)
