# One libFuzzer executable per harness; the library is instrumented by the top-level QUILVEN_FUZZ.
foreach(harness maf bed annotation density)
    add_executable(${harness}_fuzzer ${CMAKE_CURRENT_LIST_DIR}/${harness}_fuzzer.cpp)
    target_compile_options(${harness}_fuzzer PRIVATE -fsanitize=fuzzer)
    target_link_options(${harness}_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${harness}_fuzzer PRIVATE quilven_core)
endforeach()
