if(KESTRAV_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  # Build targets with only the executables of one label (or the threaded ones), for the
  # sanitizer presets.
  foreach(label unit integration threaded)
    add_custom_target(all_${label}_tests)
  endforeach()
endif()
if(KESTRAV_FUZZ)
  add_custom_target(fuzz_all)
endif()

# kestrav_add_gtest(NAME <exe> LABEL <unit|integration|e2e> [THREADED] SOURCES ... LIBS ...)
# THREADED: the cases run work on several threads; the ThreadSanitizer build takes them.
# Cases are registered once their executable is built, so a sanitizer build that builds only
# `all_<label>_tests` (or `all_threaded_tests`) runs only those.
function(kestrav_add_gtest)
  cmake_parse_arguments(T "THREADED" "NAME;LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${T_NAME} PRIVATE
    KESTRAV_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  set(groups ${T_LABEL})
  if(T_THREADED)
    list(APPEND groups threaded)
  endif()
  foreach(group IN LISTS groups)
    if(TARGET all_${group}_tests)
      add_dependencies(all_${group}_tests ${T_NAME})
    endif()
  endforeach()
  gtest_discover_tests(${T_NAME} PROPERTIES LABELS ${T_LABEL} DISCOVERY_TIMEOUT 60)
endfunction()

# kestrav_add_fuzz(NAME <exe> SOURCES ... LIBS ... [SECONDS n])
# Built only in the fuzz preset; CTest runs each target briefly under the `fuzz` label.
function(kestrav_add_fuzz)
  if(NOT KESTRAV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "NAME;SECONDS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_SECONDS)
    set(F_SECONDS 20)
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz_all ${F_NAME})
  set(corpus "${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}-corpus")
  set(seeds "${PROJECT_SOURCE_DIR}/fuzz/seeds/${F_NAME}")
  add_test(NAME ${F_NAME}
    COMMAND sh -c "mkdir -p '${corpus}' && exec \"$0\" -max_total_time=${F_SECONDS} -timeout=5 -rss_limit_mb=2048 '${corpus}' $(test -d '${seeds}' && echo '${seeds}')"
      $<TARGET_FILE:${F_NAME}>)
  set_tests_properties(${F_NAME} PROPERTIES LABELS fuzz TIMEOUT ${F_SECONDS}0)
endfunction()
