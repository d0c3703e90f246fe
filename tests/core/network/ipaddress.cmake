velostra_add_gtest(core_network_ipaddress_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/IPAddressTest.cpp
  LIBS velostra_network)
