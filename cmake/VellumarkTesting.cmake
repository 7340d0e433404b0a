# vellumark_add_test(NAME SOURCES ... LIBRARIES ... [GUI [SCREEN_READER]])
# One test program per library. Plain tests are registered case by case and run in parallel;
# a GUI test program needs the display and runs alone under the "display" lock.
# SCREEN_READER: the program's test suites named *Orca run as a test of their own, orca_NAME
# (label "orca"). Their windows open on an X display and D-Bus session of their own, under the
# real screen reader, but the program itself is a client of the test display that does not
# answer while it listens, and that alone keeps the keyboard focus from a window test beside
# it: they hold the display lock too.
# Under wine (a cross build) every test program marks its start (scripts/wine-run.sh finds the
# mark's name in its file): a start that wine ended before the program ran, to run its tests or
# to list them, is then made again, and never counts as the test's result.
function(vellumark_add_test name)
  cmake_parse_arguments(T "GUI;SCREEN_READER" "" "SOURCES;LIBRARIES" ${ARGN})
  set(discovery_timeout 60)
  if(CMAKE_CROSSCOMPILING AND WIN32)
    list(APPEND T_SOURCES ${PROJECT_SOURCE_DIR}/tests/support/started_mark_windows.cpp)
    # A guard against a listing that never ends, far beyond what wine takes on a busy machine.
    set(discovery_timeout 600)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBRARIES} vellumark_test_support GTest::gmock)
  if(T_GUI)
    if(T_SCREEN_READER)
      add_test(NAME ${name} COMMAND ${name} --gtest_filter=-*Orca.*)
      add_test(NAME orca_${name} COMMAND ${name} --gtest_filter=*Orca.*)
      set_tests_properties(orca_${name} PROPERTIES RESOURCE_LOCK display TIMEOUT 600 LABELS orca)
    else()
      add_test(NAME ${name} COMMAND ${name})
    endif()
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK display TIMEOUT 1200)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
    # A cross-built program lists its cases when the tests run (under the emulator's session),
    # not during the build.
    set(discovery)
    if(CMAKE_CROSSCOMPILING)
      set(discovery DISCOVERY_MODE PRE_TEST)
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT ${discovery_timeout} ${discovery}
      PROPERTIES TIMEOUT 600)
  endif()
endfunction()

# vellumark_add_window_test(NAME SOURCE LIBRARY): a GUI test program of one source file; one that
# also listens to Orca (it calls orca_listen) runs its *Orca test suites as a test of their own.
function(vellumark_add_window_test name source library)
  file(STRINGS ${source} listens REGEX "orca_listen\\(")
  if(listens)
    vellumark_add_test(${name} SOURCES ${source} LIBRARIES ${library} GUI SCREEN_READER)
  else()
    vellumark_add_test(${name} SOURCES ${source} LIBRARIES ${library} GUI)
  endif()
endfunction()
