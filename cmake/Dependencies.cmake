# Every library the engine links, from Debian's packages (scripts/install-deps.sh).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

set(TESSERA_PKG_MODULES
  luajit
  zlib
  liblz4
  minizip
  tinyxml2
  flatbuffers
  libxxhash
  libplist-2.0
  libpng
  libjpeg
  freetype2
  fontconfig
  egl
  glesv2
  openal
  sndfile
  libcurl
  libwebsockets
  libuv
  openssl
  polyclipping
)

set(TESSERA_DEPENDENCIES Threads::Threads ${CMAKE_DL_LIBS})
foreach(mod IN LISTS TESSERA_PKG_MODULES)
  string(MAKE_C_IDENTIFIER "${mod}" var)
  pkg_check_modules(PKG_${var} REQUIRED IMPORTED_TARGET ${mod})
  list(APPEND TESSERA_DEPENDENCIES PkgConfig::PKG_${var})
endforeach()

# GLFW is opened at run time on the first window request (platform/linux/GLFWLibrary):
# only its header is compiled against, so headless programs never map it.
pkg_check_modules(PKG_glfw3 REQUIRED glfw3)
add_library(tessera_glfw_header INTERFACE)
target_include_directories(tessera_glfw_header INTERFACE ${PKG_glfw3_INCLUDE_DIRS})
list(APPEND TESSERA_DEPENDENCIES tessera_glfw_header)

# LuaJIT from its static archive when there is one: a script's call into a
# binding crosses into LuaJIT's API several times, and direct calls cost less
# than calls through the shared library's PLT (about a tenth of a bound call).
find_library(LUAJIT_STATIC_LIBRARY NAMES libluajit-5.1.a)
if(LUAJIT_STATIC_LIBRARY)
  add_library(luajit_static STATIC IMPORTED)
  set_target_properties(luajit_static PROPERTIES IMPORTED_LOCATION ${LUAJIT_STATIC_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES "${PKG_luajit_INCLUDE_DIRS}"
    INTERFACE_LINK_LIBRARIES "m;${CMAKE_DL_LIBS}")
  list(TRANSFORM TESSERA_DEPENDENCIES REPLACE "^PkgConfig::PKG_luajit$" luajit_static)
endif()

# tolua++ ships only a static archive and a header, no pkg-config file.
find_library(TOLUA_LIBRARY NAMES tolua++5.1 REQUIRED)
find_path(TOLUA_INCLUDE_DIR tolua++.h REQUIRED)
add_library(tolua STATIC IMPORTED)
set_target_properties(tolua PROPERTIES IMPORTED_LOCATION ${TOLUA_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${TOLUA_INCLUDE_DIR})
list(APPEND TESSERA_DEPENDENCIES tolua)

# libunwind walks the crashing thread's stack in the crash handler. Only its per-architecture
# library is linked: the general one also defines the _Unwind_* functions of the C++ runtime,
# which must keep resolving to libgcc (LuaJIT unwinds through them).
find_library(UNWIND_GENERIC_LIBRARY NAMES unwind-generic REQUIRED)
list(APPEND TESSERA_DEPENDENCIES ${UNWIND_GENERIC_LIBRARY})

# The in-process HTTP(S) servers of the network tests and benchmarks; not linked into the engine.
pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

# LuaSocket's "socket.core" and "mime.core" (lua-socket-dev: static archives for the Lua 5.1
# interface, which LuaJIT serves) and its modules written in Lua (lua-socket), which the engine
# compiles in and preloads.
find_library(LUASOCKET_CORE_LIBRARY NAMES liblua5.1-socket.a REQUIRED)
find_library(LUASOCKET_MIME_LIBRARY NAMES liblua5.1-mime.a REQUIRED)
find_path(LUASOCKET_SCRIPT_DIR socket.lua PATHS /usr/share/lua/5.1 NO_DEFAULT_PATH REQUIRED)
list(APPEND TESSERA_DEPENDENCIES ${LUASOCKET_CORE_LIBRARY} ${LUASOCKET_MIME_LIBRARY})
