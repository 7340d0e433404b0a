# Cross-building for 64-bit Windows with Debian's mingw-w64 compilers (posix thread model, for
# std::thread and std::mutex). VELLUMARK_WINDOWS_PREFIX is the folder of the Windows libraries
# built by scripts/windows-deps.sh; test programs run under wine through scripts/wine-run.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT VELLUMARK_WINDOWS_PREFIX)
  set(VELLUMARK_WINDOWS_PREFIX "$ENV{VELLUMARK_WINDOWS_PREFIX}")
endif()
set(VELLUMARK_WINDOWS_PREFIX "${VELLUMARK_WINDOWS_PREFIX}" CACHE PATH "Windows libraries (scripts/windows-deps.sh)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELLUMARK_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${VELLUMARK_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config and wx-config answer for the Windows libraries, never the host's.
if(VELLUMARK_WINDOWS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} "${VELLUMARK_WINDOWS_PREFIX}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
  set(wxWidgets_CONFIG_EXECUTABLE "${VELLUMARK_WINDOWS_PREFIX}/bin/wx-config" CACHE FILEPATH "")
endif()

# Every library is static (scripts/windows-deps.sh builds them so), and so are the C++ and
# threads run-times: a program needs no DLL beside it but the system's.
set(VELLUMARK_STATIC_LIBRARIES ON)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh")
