# The browser build's C libraries, libmpg123 and TurboJPEG, built for
# WebAssembly from Debian's source packages by web_third_party.sh into
# build-web/third_party (once; later configures find them there and work
# offline). Gives the imported targets web_mpg123 and web_turbojpeg.
set(web_third_party ${CMAKE_BINARY_DIR}/third_party)
if(NOT EXISTS ${web_third_party}/prefix/.complete)
  message(STATUS "Building libmpg123 and libjpeg-turbo for WebAssembly (a few minutes, once)")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs NODE_OPTIONS=--no-experimental-fetch
          sh ${CMAKE_CURRENT_LIST_DIR}/web_third_party.sh ${web_third_party}
  RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "The browser build's libraries did not build (cmake/web_third_party.sh)")
endif()
foreach(library mpg123 turbojpeg)
  add_library(web_${library} STATIC IMPORTED)
  set_target_properties(web_${library} PROPERTIES
    IMPORTED_LOCATION ${web_third_party}/prefix/lib/lib${library}.a
    INTERFACE_INCLUDE_DIRECTORIES ${web_third_party}/prefix/include)
endforeach()
