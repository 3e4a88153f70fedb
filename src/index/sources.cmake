target_sources(quilven_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/SortedCompressedSequence2.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MAFSearchTables3.cpp
)
