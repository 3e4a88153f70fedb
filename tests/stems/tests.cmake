target_sources(unit_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/BedpeWriterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CompensatoryChangeCounterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CorrelationTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CorrelationToolsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/InteractionClusterAnalyzerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PhyloTreeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SingleLinkage2DProgressiveFilterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StemTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clusterAlgorithmsTest.cpp
)
