target_sources(quilven_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/SimpleSequenceAlignment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MAFAlignment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MAFAlignmentTools.cpp
)
