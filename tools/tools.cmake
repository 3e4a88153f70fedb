# The evaluation harness: an alignment evolved down a tree with planted helices, and its truth.
add_library(quilven_evolver STATIC ${CMAKE_CURRENT_LIST_DIR}/TreeEvolver.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/SyntheticMaf.cpp)
target_include_directories(quilven_evolver PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quilven_evolver PUBLIC quilven_core)

add_executable(evolve_maf ${CMAKE_CURRENT_LIST_DIR}/evolve_maf.cpp)
target_link_libraries(evolve_maf PRIVATE quilven_evolver)
