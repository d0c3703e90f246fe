# The network-interface section of config.xml 1.2, read and written, and the
# agent's auto-mapping file agent.xml.
target_sources(velostra_config PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AutoMappingDocument.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AutoMappingDocument.h
  ${CMAKE_CURRENT_LIST_DIR}/AutoMappingRecognition.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkInterfaceSection.cpp)
