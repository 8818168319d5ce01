# v02c.exe: the translator for Windows, built from this same source tree with the mingw-w64
# cross compiler (cmake/mingw-w64.cmake; the translator alone) into windows/ of the build
# directory, and its tests under wine, all with the CTest label "windows": the golden cases
# and the acceptance tests run through v02c.exe against the same expected outputs, and
# test_windows compares its outputs with those of v02c for the same inputs. One wineserver
# serves them all: the fixture starts it before the first and stops it after the last.
# Without the cross compiler (no v02c.exe) or without wine, one test says so and is skipped.
option(V02C_WINDOWS "Build v02c.exe and test it under wine when mingw-w64 and wine are found" ON)
find_program(V02C_MINGW_CXX x86_64-w64-mingw32-g++)
find_program(V02C_WINE wine)
find_program(V02C_WINESERVER wineserver)

set(v02c_windows_missing "")
if(NOT V02C_WINDOWS)
  set(v02c_windows_missing "V02C_WINDOWS is OFF")
elseif(NOT V02C_MINGW_CXX)
  set(v02c_windows_missing "the cross compiler x86_64-w64-mingw32-g++ was not found")
endif()

if(v02c_windows_missing STREQUAL "")
  include(ExternalProject)
  set(V02C_WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows)
  set(V02C_WINDOWS_EXE ${V02C_WINDOWS_DIR}/v02c.exe)
  ExternalProject_Add(v02c_windows
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${V02C_WINDOWS_DIR}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-w64.cmake
               -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
               -DV02C_WERROR=${V02C_WERROR}
               -DV02C_TRANSLATOR_ONLY=ON
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${V02C_WINDOWS_EXE})
  # The system unit beside v02c.exe, as beside v02c: its library directory in a build tree.
  if(TARGET v02_platform)
    add_custom_command(
      OUTPUT ${V02C_WINDOWS_DIR}/system.vsm
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/system.vsm ${V02C_WINDOWS_DIR}/system.vsm
      DEPENDS ${CMAKE_BINARY_DIR}/system.vsm v02c_windows
      VERBATIM)
    add_custom_target(v02c_windows_library ALL DEPENDS ${V02C_WINDOWS_DIR}/system.vsm)
    add_dependencies(v02c_windows_library v02_platform)
  endif()
  if(NOT V02C_WINE OR NOT V02C_WINESERVER)
    set(v02c_windows_missing "wine was not found")
  endif()
endif()

if(v02c_windows_missing STREQUAL "")
  # v02c-wine runs v02c.exe with its arguments under wine in the build's own prefix.
  set(V02C_WINEPREFIX ${V02C_WINDOWS_DIR}/wineprefix)
  set(V02C_WINE_RUN ${V02C_WINDOWS_DIR}/v02c-wine)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/v02c-wine.in ${V02C_WINE_RUN} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(v02c_wine_environment WINEPREFIX=${V02C_WINEPREFIX} WINEDEBUG=-all
                            WINEDLLOVERRIDES=mscoree,mshtml=)

  add_test(NAME windows_wineserver_start
           COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/wine-session.sh start ${V02C_WINESERVER}
                   ${V02C_WINE_RUN})
  add_test(NAME windows_wineserver_stop
           COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/wine-session.sh stop ${V02C_WINESERVER})
  set_tests_properties(windows_wineserver_start PROPERTIES FIXTURES_SETUP wine)
  set_tests_properties(windows_wineserver_stop PROPERTIES FIXTURES_CLEANUP wine)

  # The golden cases and the acceptance tests, each suite in one process. Left to the Linux
  # suite: the tests that end a run with a POSIX signal or limit it with setrlimit, and the
  # one that cuts a unit file at each of its thousand bytes (a thousand wine starts).
  add_test(NAME windows_golden COMMAND test_codegen --gtest_filter=Cases/GoldenTest.*)
  set(v02c_linux_only
      WholeOutputs.ASignalRemovesTheTemporaryFiles
      WholeOutputs.AFullDiskLeavesEarlierOutputsAsTheyWere
      FailedRun.RunningOutOfMemoryIsReported
      DamagedUnitFiles.TruncatedFilesAreWrongFormat)
  list(JOIN v02c_linux_only ":" v02c_linux_only)
  add_test(NAME windows_acceptance COMMAND test_acceptance --gtest_filter=-${v02c_linux_only})

  file(GLOB windows_test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/windows/*.cpp)
  add_executable(test_windows ${windows_test_sources})
  target_link_libraries(test_windows PRIVATE GTest::gtest GTest::gtest_main)
  target_compile_options(test_windows PRIVATE ${V02C_WARNINGS})
  target_include_directories(test_windows PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(test_windows PRIVATE
    V02C_EXE="$<TARGET_FILE:v02c>"
    V02C_WINE_RUN="${V02C_WINE_RUN}"
    V02C_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    V02C_BUILD_DIR="${CMAKE_BINARY_DIR}"
    V02C_GENERATOR="${CMAKE_SOURCE_DIR}/../shared/bench/gen.py")
  add_dependencies(test_windows v02c v02c_windows)
  add_test(NAME windows_differential COMMAND test_windows)

  set(v02c_windows_tests windows_golden windows_acceptance windows_differential)
  set_tests_properties(${v02c_windows_tests} PROPERTIES
    FIXTURES_REQUIRED wine
    ENVIRONMENT "V02C_TRANSLATOR=${V02C_WINE_RUN}"
    TIMEOUT 1800)
  set_tests_properties(windows_wineserver_start windows_wineserver_stop ${v02c_windows_tests}
                       PROPERTIES LABELS windows)
  set_property(TEST windows_wineserver_start windows_wineserver_stop ${v02c_windows_tests}
               APPEND PROPERTY ENVIRONMENT ${v02c_wine_environment})
else()
  add_test(NAME windows COMMAND ${CMAKE_COMMAND} -E echo
           "Windows tests skipped: ${v02c_windows_missing}")
  set_tests_properties(windows PROPERTIES LABELS windows SKIP_REGULAR_EXPRESSION "skipped")
endif()
