target_sources(unit_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/GetArgTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/InputFileTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MemoryTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OrderedParallelTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OutputFileTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PhaseClockTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProgressBarTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RandomTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StringToolsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TimerTest.cpp
)
# Test helpers shared by the test folders, included as "util/TestArgv.h".
target_include_directories(unit_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
