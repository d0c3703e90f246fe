# The network-interface section of config.xml 1.2 and the agent's agent.xml,
# over a test PC whose tables, neighbours and wireless services are fakes.
velostra_add_gtest(core_config_network_and_agent_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/NetworkPcFixture.cpp
          ${CMAKE_CURRENT_LIST_DIR}/NetworkPcFixture.h
          ${CMAKE_CURRENT_LIST_DIR}/NetworkInterfaceSectionTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/AutoMappingDocumentTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/AutoMappingRecognitionTest.cpp
  LIBS velostra_config velostra_test_network_scenario velostra_network
  RESOURCE_LOCK velostra_network_registry)
target_link_libraries(core_config_network_and_agent_test PRIVATE shlwapi)
target_include_directories(core_config_network_and_agent_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/core/network)
