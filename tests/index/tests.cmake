target_sources(unit_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/SortedCompressedSequence2Test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MAFSearchTables3Test.cpp
)
