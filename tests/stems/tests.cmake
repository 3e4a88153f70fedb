target_sources(unit_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/BedpeWriterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ClusterSignificanceTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CompensatoryChangeCounterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CorrelationTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CorrelationToolsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/InteractWriterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/InteractionClusterAnalyzerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PhyloTreeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SingleLinkage2DExactFilterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SingleLinkage2DProgressiveFilterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StemTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clusterAlgorithmsTest.cpp
)
# The interact test reads the schema next to the repository.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/InteractWriterTest.cpp PROPERTIES
    COMPILE_DEFINITIONS "QUILVEN_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\"")
