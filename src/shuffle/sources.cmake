target_sources(quilven_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/SequenceAlignmentTools.cpp
)
