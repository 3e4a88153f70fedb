# Reading a MAF file up to the finished column index (plain or gzip), with throughput.
add_executable(read_bench ${CMAKE_CURRENT_LIST_DIR}/ReadBenchmark.cpp)
target_link_libraries(read_bench PRIVATE quilven_core)
