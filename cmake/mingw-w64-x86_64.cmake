# Cross build for 64-bit Windows with Debian's mingw-w64 toolchain (posix thread model).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KESTRAV_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KESTRAV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KESTRAV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KESTRAV_MINGW_TRIPLE}-windres)

# Only the toolchain's own headers and libraries are visible; the host's stay out.
set(CMAKE_FIND_ROOT_PATH /usr/${KESTRAV_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/${KESTRAV_MINGW_TRIPLE}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Wide-character Windows API, Windows 10 declarations. An executable whose entry is wmain or
# wWinMain adds -municode itself.
set(KESTRAV_WINDOWS_FLAGS "-DUNICODE -D_UNICODE -D_WIN32_WINNT=0x0A00 -ffunction-sections -fdata-sections")
set(CMAKE_C_FLAGS_INIT "${KESTRAV_WINDOWS_FLAGS}")
# No run-time type information: nothing asks for it, and each function object a std::function
# holds would otherwise carry its type's name into the executable (some 30 KB in all).
set(CMAKE_CXX_FLAGS_INIT "${KESTRAV_WINDOWS_FLAGS} -fno-rtti")
# Static: the executables import system DLLs only (no libstdc++, libgcc or winpthread DLLs).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--gc-sections")
set(CMAKE_EXE_LINKER_FLAGS_MINSIZEREL_INIT "-s")
