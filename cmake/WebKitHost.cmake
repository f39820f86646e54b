# The WebKit host module: WebKitGTK and GTK are linked only into this library, which the
# engine dlopens at its first web view (platform/linux/WebKitHost), so a process without
# a web view never maps them.
pkg_check_modules(PKG_webkit2gtk REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
file(GLOB TESSERA_WEBKIT_MODULE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/engine/platform/linux/webkit/*.cpp)
add_library(tessera_webkit MODULE ${TESSERA_WEBKIT_MODULE_SOURCES})
target_include_directories(tessera_webkit PRIVATE ${CMAKE_SOURCE_DIR}/engine)
target_link_libraries(tessera_webkit PRIVATE PkgConfig::PKG_webkit2gtk)
set_target_properties(tessera_webkit PROPERTIES CXX_VISIBILITY_PRESET hidden PREFIX "lib")
# Programs find the module where it was built, or beside themselves once installed.
target_compile_definitions(tessera PRIVATE TESSERA_WEBKIT_MODULE_PATH="$<TARGET_FILE:tessera_webkit>")
add_dependencies(tessera tessera_webkit)
