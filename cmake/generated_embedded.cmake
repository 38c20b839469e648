# The embedded front-end file table: tools/embed_gen compresses every file of public/ and what
# the pages load of the dice kit (served under /vendor/dice-box/) into one blob and emits the
# perfect-hash table over their keys. Of the kit that is its minified module, the minified
# worlds it picks from and their dice (Dice.min.js), and its assets folder (the physics'
# WebAssembly, the themes); its source maps and unminified copies, half the blob, stay out.
# Its licence goes with it. The globs re-run at build time, so adding, changing or
# removing a file under public/ rebuilds the table. The dice kit counts by content: `npm ci`
# rewrites node_modules with new file times, and a digest of the kit's bytes (rewritten only
# when it differs) stands for it, so that a build with nothing changed rebuilds nothing.
set(NYMRA_DICE_KIT_DIR ${CMAKE_SOURCE_DIR}/node_modules/@3d-dice/dice-box)
if(NOT EXISTS ${NYMRA_DICE_KIT_DIR}/dist)
  message(FATAL_ERROR "The dice kit is missing: run scripts/install-deps.sh (npm ci) first.")
endif()

add_executable(embed_gen ${CMAKE_SOURCE_DIR}/tools/embed_gen/main.cpp)
target_include_directories(embed_gen PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(embed_gen PRIVATE PkgConfig::BROTLI Threads::Threads)

file(GLOB_RECURSE NYMRA_PUBLIC_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/public/*)
set(NYMRA_DICE_KIT_SCRIPTS dice-box.es.min.js world.none.min.js world.offscreen.min.js world.onscreen.min.js
    Dice.min.js)
file(GLOB_RECURSE NYMRA_DICE_KIT_FILES CONFIGURE_DEPENDS ${NYMRA_DICE_KIT_DIR}/dist/assets/*)
set(NYMRA_DICE_KIT_SCRIPT_ARGS)
foreach(script ${NYMRA_DICE_KIT_SCRIPTS})
  list(APPEND NYMRA_DICE_KIT_FILES ${NYMRA_DICE_KIT_DIR}/dist/${script})
  list(APPEND NYMRA_DICE_KIT_SCRIPT_ARGS --file /vendor/dice-box/${script} ${NYMRA_DICE_KIT_DIR}/dist/${script})
endforeach()

set(NYMRA_DICE_KIT_DIGEST ${CMAKE_BINARY_DIR}/generated/dice_kit.sha256)
set(NYMRA_DICE_KIT_INPUTS ${NYMRA_DICE_KIT_FILES} ${NYMRA_DICE_KIT_DIR}/LICENSE)
add_custom_target(nymra_dice_kit_digest
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${NYMRA_DICE_KIT_DIGEST} -DROOT=${NYMRA_DICE_KIT_DIR}
          "-DFILES=${NYMRA_DICE_KIT_INPUTS}" -P ${CMAKE_SOURCE_DIR}/cmake/content_digest.cmake
  BYPRODUCTS ${NYMRA_DICE_KIT_DIGEST}
  VERBATIM)

set(NYMRA_EMBEDDED_CPP ${CMAKE_BINARY_DIR}/generated/embedded_files.cpp)
set(NYMRA_EMBEDDED_BIN ${CMAKE_BINARY_DIR}/generated/embedded_files.bin)
add_custom_command(
  OUTPUT ${NYMRA_EMBEDDED_CPP} ${NYMRA_EMBEDDED_BIN}
  COMMAND embed_gen ${NYMRA_EMBEDDED_CPP} ${NYMRA_EMBEDDED_BIN}
          --dir / ${CMAKE_SOURCE_DIR}/public
          --dir /vendor/dice-box/assets/ ${NYMRA_DICE_KIT_DIR}/dist/assets
          ${NYMRA_DICE_KIT_SCRIPT_ARGS}
          --file /vendor/dice-box/LICENSE ${NYMRA_DICE_KIT_DIR}/LICENSE
  DEPENDS embed_gen ${NYMRA_PUBLIC_FILES} ${NYMRA_DICE_KIT_DIGEST}
  COMMENT "Embedding the front-end files"
  VERBATIM)
add_custom_target(nymra_embedded_files DEPENDS ${NYMRA_EMBEDDED_CPP})
add_dependencies(nymra_embedded_files nymra_dice_kit_digest)
list(APPEND NYMRA_GENERATED_SOURCES ${NYMRA_EMBEDDED_CPP})
list(APPEND NYMRA_GENERATED_TARGETS nymra_embedded_files)
# The generated source pulls the blob in with .incbin: recompile it when the blob changes.
set_source_files_properties(${NYMRA_EMBEDDED_CPP} PROPERTIES OBJECT_DEPENDS ${NYMRA_EMBEDDED_BIN})
