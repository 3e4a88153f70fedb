# The progressive cluster filter on a stream shaped like the search's results.
add_executable(filter_bench ${CMAKE_CURRENT_LIST_DIR}/FilterBenchmark.cpp)
target_link_libraries(filter_bench PRIVATE quilven_core)
