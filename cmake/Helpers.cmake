# Adds each listed folder. Every folder in a list must exist and hold a
# CMakeLists.txt: a misspelt or missing folder stops the configuration instead
# of leaving a part of the tree out without a word.
#
# A new folder is listed by the change that creates it: a library under src/
# goes into the root CMakeLists.txt (the Qt-free engine list when the fuzz
# build needs it), its tests into tests/CMakeLists.txt, its fuzz targets into
# fuzz/CMakeLists.txt and its benchmarks into bench/CMakeLists.txt, each in
# the same commit that adds the folder's CMakeLists.txt.
function(grid_add_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      message(FATAL_ERROR "grid_add_subdirectories: ${CMAKE_CURRENT_SOURCE_DIR}/${dir} has no CMakeLists.txt")
    endif()
    add_subdirectory(${dir})
  endforeach()
endfunction()

# grid_add_test(NAME name SOURCES ... LIBS ... [QT])
# A GoogleTest program registered with CTest. QT marks a test that needs a
# QApplication: it gets the shared main that selects the offscreen platform.
function(grid_add_test)
  cmake_parse_arguments(T "QT" "NAME" "SOURCES;LIBS" ${ARGN})
  # Several people share one working tree: with GRID_SKIP_INCOMPLETE a test
  # whose sources are not all there yet is left out instead of failing the
  # whole configuration. Off by default, so CI never skips anything.
  if(GRID_SKIP_INCOMPLETE)
    foreach(src IN LISTS T_SOURCES)
      if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${src})
        message(STATUS "skipping ${T_NAME}: ${src} missing")
        return()
      endif()
    endforeach()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_QT)
    target_sources(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/qt_test_main.cpp)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock Qt6::Widgets Qt6::Test)
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  endif()
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  # One CTest entry per program: starting a process per test case costs more
  # than the tests themselves (Qt start-up, sanitizer runtime).
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_color=no)
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 1200)
endfunction()

# grid_add_fuzzer(NAME name SOURCES ... LIBS ...)
# A libFuzzer target; its seed corpus lives in fuzz/corpus/<name>.
function(grid_add_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_include_directories(${F_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  set_property(GLOBAL APPEND PROPERTY GRID_FUZZERS ${F_NAME})
endfunction()

# grid_add_benchmark(NAME name SOURCES ... LIBS ...)
function(grid_add_benchmark)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
  target_include_directories(${B_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/src)
endfunction()
