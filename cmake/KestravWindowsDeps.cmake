# Third-party pieces of the Windows cross build, all fetched or set up inside the build folder:
# nlohmann/json (header-only, from the host), libbrotli's decoder (from Debian's source package)
# and the WebView2 SDK (from NuGet). Nothing of theirs is committed.
set(KESTRAV_DEPS_DIR "${CMAKE_BINARY_DIR}/_deps")

# nlohmann/json: a folder holding only a link to the host's headers, so the cross compiler sees
# them without the rest of /usr/include.
find_path(KESTRAV_HOST_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT KESTRAV_HOST_NLOHMANN_INCLUDE)
  message(FATAL_ERROR "nlohmann/json.hpp not found (Debian package nlohmann-json3-dev)")
endif()
file(MAKE_DIRECTORY "${KESTRAV_DEPS_DIR}/nlohmann_json/include")
file(CREATE_LINK "${KESTRAV_HOST_NLOHMANN_INCLUDE}/nlohmann"
  "${KESTRAV_DEPS_DIR}/nlohmann_json/include/nlohmann" SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${KESTRAV_DEPS_DIR}/nlohmann_json/include")

# libbrotli's decoder, compiled from Debian's source package with this toolchain. The security
# archive's source is preferred; the release's is the fallback where a mirror lacks the former.
set(brotli_src_root "${KESTRAV_DEPS_DIR}/brotli-source")
file(GLOB brotli_dirs LIST_DIRECTORIES true "${brotli_src_root}/brotli-*")
if(NOT brotli_dirs)
  file(MAKE_DIRECTORY "${brotli_src_root}")
  foreach(attempt "brotli" "-t;bookworm;brotli")
    execute_process(COMMAND apt-get source -qq ${attempt}
      WORKING_DIRECTORY "${brotli_src_root}" RESULT_VARIABLE brotli_result
      OUTPUT_VARIABLE brotli_output ERROR_VARIABLE brotli_output)
    file(GLOB brotli_dirs LIST_DIRECTORIES true "${brotli_src_root}/brotli-*")
    if(brotli_result EQUAL 0 AND brotli_dirs)
      break()
    endif()
    message(WARNING "apt-get source ${attempt} failed:\n${brotli_output}")
    file(REMOVE_RECURSE "${brotli_src_root}")
    file(MAKE_DIRECTORY "${brotli_src_root}")
    set(brotli_dirs "")
  endforeach()
  if(NOT brotli_dirs)
    message(FATAL_ERROR "Could not fetch Debian's brotli source package; the install script adds "
      "the deb-src entry it needs (bash tools/install-deps.sh windows)")
  endif()
endif()
list(GET brotli_dirs 0 brotli_dir)
file(GLOB brotli_dsc "${brotli_src_root}/*.dsc")
message(STATUS "libbrotli decoder from ${brotli_dsc}")
file(GLOB brotli_sources "${brotli_dir}/c/common/*.c" "${brotli_dir}/c/dec/*.c")
add_library(kestrav_brotlidec STATIC ${brotli_sources})
target_include_directories(kestrav_brotlidec SYSTEM PUBLIC "${brotli_dir}/c/include")
# Third-party C: built as its authors ship it, without this project's warning flags.
target_compile_options(kestrav_brotlidec PRIVATE -w)
# Under the name the native build's pkg-config lookup gives it.
add_library(PkgConfig::BROTLIDEC ALIAS kestrav_brotlidec)

# The WebView2 SDK from NuGet.
include(WebView2Version)
set(KESTRAV_WEBVIEW2_VERSION "${KESTRAV_WEBVIEW2_DEFAULT_VERSION}" CACHE STRING "Version of the NuGet package Microsoft.Web.WebView2")
set(webview2_root "${KESTRAV_DEPS_DIR}/webview2")
execute_process(COMMAND "${CMAKE_COMMAND}" -D "DESTINATION=${webview2_root}"
  -D "VERSION=${KESTRAV_WEBVIEW2_VERSION}" -P "${CMAKE_CURRENT_LIST_DIR}/RestoreWebView2.cmake"
  RESULT_VARIABLE webview2_result)
if(NOT webview2_result EQUAL 0)
  message(FATAL_ERROR "The WebView2 SDK could not be restored")
endif()
set(webview2_native
  "${webview2_root}/packages/microsoft.web.webview2/${KESTRAV_WEBVIEW2_VERSION}/build/native")

# Compatibility headers generated from the SDK's: the header names a mingw header by its
# Windows SDK spelling, and the loader library defines the interface ids itself as COMDATs that
# GNU ld cannot merge with GCC's, so this program's copies get their own names.
set(webview2_compat "${webview2_root}/compat")
find_file(KESTRAV_MINGW_EVENTTOKEN_H eventtoken.h)
if(NOT KESTRAV_MINGW_EVENTTOKEN_H)
  message(FATAL_ERROR "eventtoken.h not found in the mingw-w64 headers")
endif()
file(MAKE_DIRECTORY "${webview2_compat}")
file(CREATE_LINK "${KESTRAV_MINGW_EVENTTOKEN_H}" "${webview2_compat}/EventToken.h" SYMBOLIC)
file(STRINGS "${webview2_native}/include/WebView2.h" iid_lines REGEX "const IID IID_[A-Za-z0-9_]+ =")
set(renames "#pragma once\n")
foreach(line IN LISTS iid_lines)
  string(REGEX MATCH "IID_[A-Za-z0-9_]+" iid "${line}")
  string(APPEND renames "#define ${iid} kestrav_${iid}\n")
endforeach()
file(CONFIGURE OUTPUT "${webview2_compat}/webview2_iid_names.h" CONTENT "${renames}")

# Used by shell/win32, which links the loader library together with its runtime support.
set(KESTRAV_WEBVIEW2_INCLUDE_DIRS "${webview2_compat}" "${webview2_native}/include")
set(KESTRAV_WEBVIEW2_LOADER_LIBRARY "${webview2_native}/x64/WebView2LoaderStatic.lib")
