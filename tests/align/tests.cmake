target_sources(unit_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/SimpleSequenceAlignmentTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MAFAlignmentTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MAFAlignmentToolsTest.cpp
)
