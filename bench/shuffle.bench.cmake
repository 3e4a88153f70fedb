# The shuffles of a real alignment: the vertical column shuffle and the dinucleotide shuffle.
add_executable(shuffle_bench ${CMAKE_CURRENT_LIST_DIR}/ShuffleBenchmark.cpp)
target_link_libraries(shuffle_bench PRIVATE quilven_core)
