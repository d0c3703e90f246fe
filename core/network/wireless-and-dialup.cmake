# Wi-Fi and mobile-broadband adapters, dial-up and VPN entries, with the
# system services they reach through narrow seams.
target_sources(velostra_network PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ConnectMode.h
  ${CMAKE_CURRENT_LIST_DIR}/MbnAdapter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MbnAdapter.h
  ${CMAKE_CURRENT_LIST_DIR}/MbnConnectRequest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MbnConnectRequest.h
  ${CMAKE_CURRENT_LIST_DIR}/MbnConnectionObserver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MbnConnectionObserver.h
  ${CMAKE_CURRENT_LIST_DIR}/MbnObjectFactory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MbnObjectFactory.h
  ${CMAKE_CURRENT_LIST_DIR}/RadioSwitch.h
  ${CMAKE_CURRENT_LIST_DIR}/RasConnectionStatus.h
  ${CMAKE_CURRENT_LIST_DIR}/RasEntry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RasEntry.h
  ${CMAKE_CURRENT_LIST_DIR}/RasService.h
  ${CMAKE_CURRENT_LIST_DIR}/SystemRadioSwitch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemRadioSwitch.h
  ${CMAKE_CURRENT_LIST_DIR}/SystemRasService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemRasService.h
  ${CMAKE_CURRENT_LIST_DIR}/SystemWlanService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemWlanService.h
  ${CMAKE_CURRENT_LIST_DIR}/WiFiAdapter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WiFiAdapter.h
  ${CMAKE_CURRENT_LIST_DIR}/WlanService.h
  ${CMAKE_CURRENT_LIST_DIR}/WlanSession.h
  ${CMAKE_CURRENT_LIST_DIR}/../../platform/mbn/MbnApi.h)
# The radio library is bound on first use, and only reached on Windows 10.
target_link_libraries(velostra_network PUBLIC
  velostra_foundation velostra_core_uwp_delayload wlanapi rasapi32)
