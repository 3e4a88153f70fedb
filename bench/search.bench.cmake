# Synthetic alignments with planted helices (tools/) and the search benchmark.
add_library(quilven_synthetic STATIC ${PROJECT_SOURCE_DIR}/tools/SyntheticMaf.cpp)
target_include_directories(quilven_synthetic PUBLIC ${PROJECT_SOURCE_DIR}/tools)

add_executable(make_synthetic_maf ${PROJECT_SOURCE_DIR}/tools/make_synthetic_maf.cpp)
target_link_libraries(make_synthetic_maf PRIVATE quilven_synthetic quilven_core)

add_executable(search_bench ${CMAKE_CURRENT_LIST_DIR}/SearchBenchmark.cpp)
target_link_libraries(search_bench PRIVATE quilven_synthetic quilven_core)
target_compile_definitions(search_bench PRIVATE
    QUILVEN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
