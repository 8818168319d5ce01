# Programs for 32-bit Windows: the Windows run-time v02rtl_win32.o, assembled with the
# mingw-w64 assembler when it is there (v02build --target win32 needs it, and links with
# i686-w64-mingw32-ld against kernel32), and the CTest label "windows" of the tests that
# build the end-to-end programs for Windows and run them under wine (tests/windows/).
# Without the assembler the run-time is not built and those tests skip themselves.

find_program(V02_MINGW_AS NAMES i686-w64-mingw32-as)
if(V02_MINGW_AS)
  add_custom_command(
    OUTPUT ${V02_PLATFORM_OUT}/v02rtl_win32.o
    COMMAND ${V02_MINGW_AS} -I ${CMAKE_CURRENT_SOURCE_DIR}/rtl -o ${V02_PLATFORM_OUT}/v02rtl_win32.o
            ${CMAKE_CURRENT_SOURCE_DIR}/rtl/v02rtl_win32.S
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/rtl/v02rtl_win32.S ${V02_RTL_SHARED}
    COMMENT "Assembling the Windows run-time v02rtl_win32.o"
    VERBATIM)
  list(APPEND V02_PLATFORM_FILES ${V02_PLATFORM_OUT}/v02rtl_win32.o)
else()
  message(STATUS "i686-w64-mingw32-as not found: no Windows run-time, the windows tests will skip")
endif()

# The tests of tests/windows are discovered when CTest runs (gtest_discover_tests of the
# top directory, which names them in test_windows_TESTS); a file included after the
# discovered ones gives each of them the label, and one lock: they share one wine prefix
# in the build directory, and each test starts the prefix's wineserver and stops it at its
# end, so no two of them may run at once. The file is added once the top directory has
# been read, so that it comes after the discovery's own file.
set(V02_WINDOWS_LABELS ${CMAKE_BINARY_DIR}/windows_labels.cmake)
file(WRITE ${V02_WINDOWS_LABELS}
     "if(test_windows_TESTS)\n"
     "  set_tests_properties(\${test_windows_TESTS} PROPERTIES LABELS windows RESOURCE_LOCK v02_wine_prefix)\n"
     "endif()\n")
# (A deferred call reads its variables when it runs, in the top directory's scope.)
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL
               set_property DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES
               ${CMAKE_BINARY_DIR}/windows_labels.cmake)
