target_sources(quilven_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/AnnotationTools.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IntervallIntSet.cpp
)
