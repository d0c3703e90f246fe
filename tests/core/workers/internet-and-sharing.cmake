velostra_add_gtest(core_workers_internet_and_sharing_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/InternetOptionWorkerTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/NetworkRedirectionWorkerTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SharedResourceWorkerTest.cpp
  LIBS velostra_workers
  RESOURCE_LOCK internet_options)
