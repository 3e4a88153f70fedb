target_sources(unit_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/BedpeCollectorTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RunFilesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZentrikMainTest.cpp
)
# Whole runs find the real alignments next to the repository.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/ZentrikMainTest.cpp PROPERTIES
    COMPILE_DEFINITIONS "QUILVEN_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\"")
