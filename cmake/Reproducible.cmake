# What the build makes depends on the sources alone: no build folder in the binaries, no link
# time in a Windows header, and every time stamp the packages carry taken from the commit.

# Build paths: the source folder is "." in debug information, assertion texts and file macros
# wherever the tree is checked out. The build folder, below it in every preset, is mapped last so
# that it wins over the source folder's prefix.
add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
  "-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")
if(MINGW)
  # Without this the linker writes the link time into every PE header.
  add_link_options(-Wl,--no-insert-timestamp)
endif()

# The packages' time stamps (file times in their archives, their build dates): SOURCE_DATE_EPOCH
# as given, else the time of the commit that is built, else the release day. Kept in a file, so
# that a package is made anew when the time changes.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(KESTRAV_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND git -C "${PROJECT_SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE KESTRAV_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE git_status ERROR_QUIET)
  if(NOT git_status EQUAL 0 OR KESTRAV_SOURCE_DATE_EPOCH STREQUAL "")
    execute_process(COMMAND date -u -d "${QUORVEL_RELEASE_DATE}" +%s
      OUTPUT_VARIABLE KESTRAV_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
      COMMAND_ERROR_IS_FATAL ANY)
  endif()
endif()
if(NOT KESTRAV_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH must be whole seconds since 1970, not '${KESTRAV_SOURCE_DATE_EPOCH}'")
endif()
# The same time as a UTC date, for tools that take the clock's time instead.
execute_process(COMMAND date -u -d "@${KESTRAV_SOURCE_DATE_EPOCH}" "+%Y-%m-%d %H:%M:%S"
  OUTPUT_VARIABLE KESTRAV_SOURCE_DATE_UTC OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(KESTRAV_SOURCE_DATE_FILE "${PROJECT_BINARY_DIR}/source-date-epoch")
file(CONFIGURE OUTPUT "${KESTRAV_SOURCE_DATE_FILE}" CONTENT "${KESTRAV_SOURCE_DATE_EPOCH}\n")
# Commands that make packages run under this time.
set(KESTRAV_SOURCE_DATE_ENV "${CMAKE_COMMAND}" -E env "SOURCE_DATE_EPOCH=${KESTRAV_SOURCE_DATE_EPOCH}" TZ=UTC)
