target_sources(quilven_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/GetArg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/InputFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Memory.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OrderedParallel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OutputFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PhaseClock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProgressBar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Random.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StringTools.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Timer.cpp
)
