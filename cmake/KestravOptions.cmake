# Compiler settings shared by every target of the project.
add_compile_options(-Wall -Wextra -Wpedantic)
if(KESTRAV_WERROR)
  add_compile_options(-Werror)
endif()
if(KESTRAV_SANITIZE)
  add_compile_options(-fsanitize=${KESTRAV_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${KESTRAV_SANITIZE})
  # Our instrumented copies of the standard library's inline functions would otherwise be
  # exported and taken by the web engine's libraries too, which are built without type
  # information: the vptr check then fails inside the engine's own objects.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fvisibility-inlines-hidden>)
endif()
if(KESTRAV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KESTRAV_FUZZ needs clang (libFuzzer)")
  endif()
  # A long campaign may trade ASan for speed and replay its corpus under ASan afterwards.
  set(KESTRAV_FUZZ_SANITIZERS "address,undefined" CACHE STRING "Sanitizers of the fuzz targets")
  # Every object is instrumented for coverage; only the fuzz executables link the driver. Any
  # sanitizer report ends the run, so that it counts as a crash.
  add_compile_options(-fsanitize=fuzzer-no-link,${KESTRAV_FUZZ_SANITIZERS} -fno-omit-frame-pointer
    -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${KESTRAV_FUZZ_SANITIZERS})
endif()
