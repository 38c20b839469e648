# Every library comes from Debian's packages (scripts/install-deps.sh installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
# Only the tests need GoogleTest; the run setup does not install it.
find_package(GTest)
pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
# GModule's flags ask every program that links GTK to export all of its symbols, for
# GtkBuilder's lookup of signal handlers by name, which the program does not use (it builds no
# interface from a description and connects every signal itself). Exported, the program's own
# copies of libstdc++'s inline functions would stand in for the copies that WebKit's libraries
# carry and call on their own objects. The programs that link GTK export nothing they do not
# mean to (nymra_ui's link options; CTest exported_symbols).
foreach(target PkgConfig::GTK PkgConfig::WEBKIT)
  get_target_property(options ${target} INTERFACE_LINK_OPTIONS)
  if(options)
    list(REMOVE_ITEM options "-Wl,--export-dynamic")
    set_target_properties(${target} PROPERTIES INTERFACE_LINK_OPTIONS "${options}")
  endif()
endforeach()
pkg_check_modules(SECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
