# The desktop entry's icon: tools/icon_png draws the window icon's design at the sizes of the
# freedesktop icon theme (hicolor); `cmake --install` puts them under share/icons/hicolor.
pkg_check_modules(GDK_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
add_executable(icon_png ${CMAKE_SOURCE_DIR}/tools/icon_png/main.cpp ${CMAKE_SOURCE_DIR}/src/context/window_icon.cpp)
target_include_directories(icon_png PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(icon_png PRIVATE PkgConfig::GDK_PIXBUF nlohmann_json::nlohmann_json)

set(NYMRA_ICON_SIZES 32 48 64 128 256)
set(NYMRA_ICON_DIR ${CMAKE_BINARY_DIR}/icons/hicolor)
set(NYMRA_ICON_FILES)
foreach(size IN LISTS NYMRA_ICON_SIZES)
  list(APPEND NYMRA_ICON_FILES ${NYMRA_ICON_DIR}/${size}x${size}/apps/nymra.png)
endforeach()
add_custom_command(
  OUTPUT ${NYMRA_ICON_FILES}
  COMMAND icon_png ${NYMRA_ICON_DIR} ${NYMRA_ICON_SIZES}
  DEPENDS icon_png
  COMMENT "Drawing the desktop entry's icons"
  VERBATIM)
add_custom_target(nymra_icons ALL DEPENDS ${NYMRA_ICON_FILES})
