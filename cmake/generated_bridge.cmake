# The page bridge: src/context/bridge.js becomes generated/bridge_script.cpp, which defines
# page_bridge_script() (context/bridge_script.hpp) over the file's bytes. The script is
# injected into pages, never served: it lives outside public/.
set(NYMRA_BRIDGE_JS ${CMAKE_SOURCE_DIR}/src/context/bridge.js)
set(NYMRA_BRIDGE_SOURCE ${CMAKE_BINARY_DIR}/generated/bridge_script.cpp)
add_custom_command(
  OUTPUT ${NYMRA_BRIDGE_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${NYMRA_BRIDGE_JS} -DOUTPUT=${NYMRA_BRIDGE_SOURCE}
          -P ${CMAKE_SOURCE_DIR}/cmake/embed_bridge_script.cmake
  DEPENDS ${NYMRA_BRIDGE_JS} ${CMAKE_SOURCE_DIR}/cmake/embed_bridge_script.cmake
  COMMENT "Embedding the page bridge (src/context/bridge.js)"
  VERBATIM)
add_custom_target(bridge_script DEPENDS ${NYMRA_BRIDGE_SOURCE})

list(APPEND NYMRA_GENERATED_SOURCES ${NYMRA_BRIDGE_SOURCE})
list(APPEND NYMRA_GENERATED_TARGETS bridge_script)
