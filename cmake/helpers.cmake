# Small helpers shared by the folders.

# Adds every direct subfolder of the current folder; each must have a CMakeLists.txt,
# so a folder that was forgotten stops the configure instead of going unbuilt.
# tests/, tools/, bench/ and fuzz/ use it so each subsystem owns its own subfolder.
# show_add_subfolders([EXCLUDE folder...]) leaves the named ones out.
function(show_add_subfolders)
  cmake_parse_arguments(S "" "" "EXCLUDE" ${ARGN})
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  if(S_EXCLUDE)
    list(REMOVE_ITEM children ${S_EXCLUDE})
  endif()
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child})
      if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
        message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${child} has no CMakeLists.txt")
      endif()
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# show_add_test(NAME name SOURCES a.cpp b.cpp LIBS lib... [LABELS gl] [TAKES_FOCUS])
# A GoogleTest binary registered with CTest, one CTest entry per test case
# (per binary when cross-built).
# Tests labelled gl need a display; `make test` runs the suite under Xvfb.
# TAKES_FOCUS: the tests open windows that take the keyboard focus, so they
# never run beside the end-to-end tests that click and type into the show.
function(show_add_test)
  cmake_parse_arguments(T "TAKES_FOCUS" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(SHOW_SANITIZE AND "gl" IN_LIST T_LABELS)
    target_sources(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/gl_test_asan_options.cpp)
  endif()
  # No test may wait on a sound card.
  set(properties ENVIRONMENT "SDL_AUDIODRIVER=dummy")
  if(T_LABELS)
    list(APPEND properties LABELS "${T_LABELS}")
  endif()
  if(T_TAKES_FOCUS)
    list(APPEND properties RESOURCE_LOCK x_input)
  endif()
  if(CMAKE_CROSSCOMPILING)
    # Under Wine every process start costs a second or more: one CTest entry
    # for the whole binary, run by the emulator (tests/support/wine_run.sh).
    add_test(NAME ${T_NAME} COMMAND ${T_NAME} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${T_NAME} PROPERTIES ${properties})
  else()
    gtest_discover_tests(${T_NAME}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES ${properties}
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# show_add_fuzz_target(NAME name SOURCES a.cpp LIBS lib... [CORPUS dir])
# With SHOW_FUZZ (clang) it is a libFuzzer binary. Otherwise it is linked with a
# replay driver that feeds each file named on the command line once, and CTest
# replays the seed corpus (when given) so the target keeps building and running.
function(show_add_fuzz_target)
  cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
  if(SHOW_FUZZ)
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    # `make fuzz` builds only these, and reads one line per target, "NAME SEED_FOLDER".
    if(NOT TARGET all_fuzz_targets)
      add_custom_target(all_fuzz_targets)
    endif()
    add_dependencies(all_fuzz_targets ${F_NAME})
    set_property(GLOBAL APPEND PROPERTY SHOW_FUZZ_TARGETS "${F_NAME} ${F_CORPUS}")
    get_property(targets GLOBAL PROPERTY SHOW_FUZZ_TARGETS)
    list(JOIN targets "\n" lines)
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz/targets.txt "${lines}\n")
  else()
    add_executable(${F_NAME} ${F_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
  endif()
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(F_CORPUS AND NOT SHOW_FUZZ)
    add_test(NAME fuzz_replay_${F_NAME} COMMAND ${F_NAME} ${F_CORPUS})
  endif()
endfunction()
