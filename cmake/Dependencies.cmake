# System libraries, all from Debian's packages (scripts/install-deps.sh installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(spdlog REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc)

# wxWidgets ships no pkg-config file here: FindwxWidgets (wx-config) gives variables, wrapped
# in an interface target so the window libraries can link it like any other.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base adv)
add_library(vellumark_wx INTERFACE)
target_include_directories(vellumark_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(vellumark_wx INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(vellumark_wx INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(vellumark_wx INTERFACE ${wxWidgets_LIBRARIES})

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
  pkg_check_modules(SPEECHD REQUIRED IMPORTED_TARGET speech-dispatcher)
endif()
