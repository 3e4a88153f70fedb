# Clustering of many spread-out stems and the progressive filter on a long stream of pairs.
add_executable(cluster_bench ${CMAKE_CURRENT_LIST_DIR}/ClusterBenchmark.cpp)
target_link_libraries(cluster_bench PRIVATE quilven_core)
