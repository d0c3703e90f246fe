# Internet options, network drives and shared folders items, each with the
# platform calls it makes behind an interface of its own.
target_sources(velostra_workers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/InternetOptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InternetOptions.h
  ${CMAKE_CURRENT_LIST_DIR}/InternetOptionWorker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InternetOptionWorker.h
  ${CMAKE_CURRENT_LIST_DIR}/NetworkConnections.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkConnections.h
  ${CMAKE_CURRENT_LIST_DIR}/Redirection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Redirection.h
  ${CMAKE_CURRENT_LIST_DIR}/NetworkRedirectionWorker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkRedirectionWorker.h
  ${CMAKE_CURRENT_LIST_DIR}/NetworkShares.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkShares.h
  ${CMAKE_CURRENT_LIST_DIR}/Resource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Resource.h
  ${CMAKE_CURRENT_LIST_DIR}/SharedResourceWorker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SharedResourceWorker.h)
target_link_libraries(velostra_workers PUBLIC velostra_foundation wininet mpr netapi32 advapi32)
