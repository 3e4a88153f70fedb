target_sources(unit_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/TreeEvolverTest.cpp
    ${PROJECT_SOURCE_DIR}/tools/TreeEvolver.cpp
)

# The scorer against a hand-made truth, cluster table and BEDPE file.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
    add_test(NAME tools.score_clusters
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/score_clusters/run.sh ${Python3_EXECUTABLE}
                     ${PROJECT_SOURCE_DIR}/tools/score_clusters.py)
endif()
