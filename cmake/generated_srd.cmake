# Built-in reference data: tools/srd_seal seals data/srd/*.json under NYMRA_SRD_KEY into
# generated/srd_bundle.cpp (the sealed bundle and its key as constant bytes).
add_executable(srd_seal ${CMAKE_SOURCE_DIR}/tools/srd_seal/srd_seal.cpp
                        ${CMAKE_SOURCE_DIR}/src/platform/sealed_blob.cpp
                        ${CMAKE_SOURCE_DIR}/src/platform/aes256_gcm.cpp)
target_include_directories(srd_seal PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(srd_seal PRIVATE OpenSSL::Crypto nlohmann_json::nlohmann_json)

# The key goes through a file (rewritten only when it changes) rather than the command line.
string(LENGTH "${NYMRA_SRD_KEY}" _srd_key_length)
if(NOT _srd_key_length EQUAL 64 OR NOT NYMRA_SRD_KEY MATCHES "^[0-9A-Fa-f]+$")
  message(FATAL_ERROR "NYMRA_SRD_KEY must be 64 hexadecimal digits")
endif()
set(NYMRA_SRD_KEY_FILE ${CMAKE_BINARY_DIR}/generated/srd_key.hex)
file(CONFIGURE OUTPUT ${NYMRA_SRD_KEY_FILE} CONTENT "${NYMRA_SRD_KEY}\n")

file(GLOB NYMRA_SRD_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/srd/*.json)
list(SORT NYMRA_SRD_FILES)
set(NYMRA_SRD_SOURCE ${CMAKE_BINARY_DIR}/generated/srd_bundle.cpp)
add_custom_command(
  OUTPUT ${NYMRA_SRD_SOURCE}
  COMMAND srd_seal ${NYMRA_SRD_SOURCE} ${NYMRA_SRD_KEY_FILE} ${NYMRA_SRD_FILES}
  DEPENDS srd_seal ${NYMRA_SRD_KEY_FILE} ${NYMRA_SRD_FILES}
  COMMENT "Sealing the reference data (${CMAKE_SOURCE_DIR}/data/srd)"
  VERBATIM)
add_custom_target(srd_bundle DEPENDS ${NYMRA_SRD_SOURCE})

list(APPEND NYMRA_GENERATED_SOURCES ${NYMRA_SRD_SOURCE})
list(APPEND NYMRA_GENERATED_TARGETS srd_bundle)
