target_sources(quilven_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ColumnStore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HashCorrelationFinder3.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PackedColumnIds.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PartnerCountTable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ResultBins.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StemPValues.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ThreadedPValues.cpp
)
