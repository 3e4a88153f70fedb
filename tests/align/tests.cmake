target_sources(unit_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/SimpleSequenceAlignmentTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MAFAlignmentTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MAFAlignmentToolsTest.cpp
)
# The reader's tests find the real alignments next to the repository.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/MAFAlignmentTest.cpp PROPERTIES
    COMPILE_DEFINITIONS "QUILVEN_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\"")
