# Restores the WebView2 SDK (NuGet package Microsoft.Web.WebView2) with the dotnet CLI.
#   cmake -D DESTINATION=<folder> [-D VERSION=<version>] -P RestoreWebView2.cmake
# The package lands in <folder>/packages/microsoft.web.webview2/<version>/. Nothing is built.
if(NOT DEFINED DESTINATION)
  message(FATAL_ERROR "RestoreWebView2.cmake needs -D DESTINATION=<folder>")
endif()
if(NOT DEFINED VERSION)
  include("${CMAKE_CURRENT_LIST_DIR}/WebView2Version.cmake")
  set(VERSION "${KESTRAV_WEBVIEW2_DEFAULT_VERSION}")
endif()

set(package_dir "${DESTINATION}/packages/microsoft.web.webview2/${VERSION}")
if(EXISTS "${package_dir}/build/native/include/WebView2.h")
  return()
endif()

find_program(DOTNET dotnet)
if(NOT DOTNET)
  message(FATAL_ERROR "The dotnet CLI is not installed: it restores the WebView2 SDK from NuGet")
endif()
# The restore project targets the framework of the installed SDK, so no targeting pack is fetched.
execute_process(COMMAND "${DOTNET}" --version OUTPUT_VARIABLE sdk_version
  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE version_result)
if(NOT version_result EQUAL 0 OR NOT sdk_version MATCHES "^([0-9]+)\\.")
  message(FATAL_ERROR "dotnet --version failed: ${sdk_version}")
endif()
set(framework "net${CMAKE_MATCH_1}.0")

file(MAKE_DIRECTORY "${DESTINATION}")
file(WRITE "${DESTINATION}/restore.csproj" "<Project Sdk=\"Microsoft.NET.Sdk\">
  <PropertyGroup>
    <TargetFramework>${framework}</TargetFramework>
  </PropertyGroup>
  <ItemGroup>
    <PackageDownload Include=\"Microsoft.Web.WebView2\" Version=\"[${VERSION}]\" />
  </ItemGroup>
</Project>
")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1
    DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1
    "${DOTNET}" restore "${DESTINATION}/restore.csproj" --packages "${DESTINATION}/packages"
  RESULT_VARIABLE restore_result
  OUTPUT_VARIABLE restore_output
  ERROR_VARIABLE restore_output)
if(NOT restore_result EQUAL 0 OR NOT EXISTS "${package_dir}/build/native/include/WebView2.h")
  message(FATAL_ERROR "Could not restore Microsoft.Web.WebView2 ${VERSION} from NuGet:\n${restore_output}")
endif()
