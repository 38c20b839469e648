# Installs the build into a scratch prefix and checks what a per-user install needs: the
# program, the desktop entry that names its icon and the nymra: scheme, and the icons.
# cmake -DBUILD_DIR=<build> -DPREFIX=<scratch> -P check_install.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(file bin/nymra bin/sheet_sealer share/applications/nymra.desktop
             share/icons/hicolor/32x32/apps/nymra.png share/icons/hicolor/256x256/apps/nymra.png)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# The installed program carries no test hooks (scripts from standard input, the blank test
# page, the echo commands): only the test program, which is never installed, has them.
file(STRINGS ${PREFIX}/bin/nymra hooks REGEX "NYMRA_TEST_|nymra-test:|__test__/blank|test_echo")
if(hooks)
  message(FATAL_ERROR "the installed program carries test hooks: ${hooks}")
endif()
file(READ ${PREFIX}/share/applications/nymra.desktop entry)
foreach(line "Icon=nymra" "Exec=nymra %u" "MimeType=x-scheme-handler/nymra;")
  string(FIND "${entry}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()
file(READ ${PREFIX}/share/icons/hicolor/256x256/apps/nymra.png head LIMIT 8 HEX)
if(NOT head STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "the icon is not a PNG file")
endif()
file(REMOVE_RECURSE ${PREFIX})
