target_sources(quilven_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/BedpeWriter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ClusterSignificance.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CompensatoryChangeCounter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Correlation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CorrelationTools.cpp
    ${CMAKE_CURRENT_LIST_DIR}/InteractWriter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/InteractionClusterAnalyzer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PhyloTree.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SingleLinkage2DExactFilter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SingleLinkage2DProgressiveFilter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Stem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clusterAlgorithms.cpp
)
