# The Windows build's tests, run under Wine (CMAKE_CROSSCOMPILING_EMULATOR,
# tests/windows/wine-run) inside tests/windows/wine_session.py, which
# scripts/test starts around CTest. The suites draw on Wine's own windows.
# System DPI awareness: Wine lacks the per-monitor calls, and Qt would say
# so for every window.
set(TESSALINE_TEST_PLATFORM "QT_QPA_PLATFORM=windows:dpiawareness=1")
include(${CMAKE_CURRENT_SOURCE_DIR}/portable_tests.cmake)

# The program as a player meets it: the shell, the window, the installer.
add_test(NAME wine_e2e COMMAND Python3::Interpreter
         ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine_e2e.py ${CMAKE_BINARY_DIR})
set_tests_properties(wine_e2e PROPERTIES LABELS e2e TIMEOUT 600)

