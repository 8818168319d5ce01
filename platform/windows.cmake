# Programs for 32-bit Windows: the Windows run-time v02rtl_win32.o, assembled with the
# mingw-w64 assembler when it is there (v02build --target win32 needs it, and links with
# i686-w64-mingw32-ld against kernel32). The tests that build the end-to-end programs for
# Windows and run them under wine are in tests/win32_programs/; without the assembler the
# run-time is not built and those tests skip themselves.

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
