# Benchmarks: each kind lists its own targets in a fragment of this folder.
file(GLOB QUILVEN_BENCH_FRAGMENTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.bench.cmake)
foreach(fragment ${QUILVEN_BENCH_FRAGMENTS})
    include(${fragment})
endforeach()
