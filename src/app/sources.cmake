target_sources(quilven_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/BedpeCollector.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RunFiles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZentrikMain.cpp
)
