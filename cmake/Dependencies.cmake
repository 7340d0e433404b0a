# System libraries, all from Debian's packages (scripts/install-deps.sh installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
if(NOT WIN32)
  # Windows has SHA-256 and random bytes of its own (src/platform/crypto_windows.cpp).
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
endif()
find_package(spdlog REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc)
if(WIN32 AND VELLUMARK_STATIC_LIBRARIES)
  # Static Windows libraries (cmake/mingw-w64.cmake): their headers must not ask for DLL imports.
  target_compile_definitions(PkgConfig::PCRE2 INTERFACE PCRE2_STATIC)
  target_compile_definitions(PkgConfig::ICU INTERFACE U_STATIC_IMPLEMENTATION)
endif()

# wxWidgets ships no pkg-config file here: FindwxWidgets (wx-config) gives variables, wrapped
# in an interface target so the window libraries can link it like any other.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base adv)
add_library(vellumark_wx INTERFACE)
target_include_directories(vellumark_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(vellumark_wx INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(vellumark_wx INTERFACE ${wxWidgets_CXX_FLAGS})
if(WIN32)
  # wx-config adds -mwindows: only the program is a window program, test programs write to the
  # console. The resource compiler with wxWidgets' include folders (wx-config --rescomp).
  list(REMOVE_ITEM wxWidgets_LIBRARIES -mwindows -Wl,--subsystem,windows)
  execute_process(COMMAND ${wxWidgets_CONFIG_EXECUTABLE} --rescomp OUTPUT_VARIABLE rescomp
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(VELLUMARK_WX_RESCOMP UNIX_COMMAND "${rescomp}")
endif()
target_link_libraries(vellumark_wx INTERFACE ${wxWidgets_LIBRARIES})

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
  pkg_check_modules(SPEECHD REQUIRED IMPORTED_TARGET speech-dispatcher)
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
endif()
