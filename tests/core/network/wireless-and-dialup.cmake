velostra_add_gtest(core_network_wireless_and_dialup_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/WiFiAdapterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MbnAdapterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RasEntryTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ErrorLogTail.h
  LIBS velostra_network
  CODEPAGES
  RESOURCE_LOCK rasphone)
