# The browser build (Emscripten): the libraries come from the prefix that
# tools/web/deps.sh builds from Debian's source packages, under the same
# target names the desktop build gets from pkg-config and CMake's finders.
if(NOT TRUCKYARD_WEB_PREFIX OR NOT EXISTS "${TRUCKYARD_WEB_PREFIX}/.complete")
  message(FATAL_ERROR "TRUCKYARD_WEB_PREFIX must name the folder tools/web/deps.sh made")
endif()
set(p "${TRUCKYARD_WEB_PREFIX}")
function(truckyard_web_target name)
  cmake_parse_arguments(T "" "" "INCLUDES;LIBS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${T_INCLUDES}"
                                           INTERFACE_LINK_LIBRARIES "${T_LIBS}")
endfunction()
truckyard_web_target(PkgConfig::TY_RENDER_DEPS
  INCLUDES "${p}/include;${p}/include/SDL2"
  LIBS "${p}/lib/libSDL2_ttf.a;${p}/lib/libfreetype.a;${p}/lib/libSDL2.a;${p}/lib/libpng16.a;${p}/lib/libz.a")
truckyard_web_target(PkgConfig::BULLET
  INCLUDES "${p}/include/bullet"
  LIBS "${p}/lib/libBulletDynamics.a;${p}/lib/libBulletCollision.a;${p}/lib/libLinearMath.a")
truckyard_web_target(SQLite::SQLite3 INCLUDES "${p}/include" LIBS "${p}/lib/libsqlite3.a")
# Emscripten's own OpenAL, over the browser's Web Audio.
truckyard_web_target(OpenAL::OpenAL LIBS "-lopenal")
set(TRUCKYARD_WEB ON)
