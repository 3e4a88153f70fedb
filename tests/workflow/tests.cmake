# The whole-genome workflow of workflow/: its Python scripts, and Snakemake runs on three
# synthetic chromosomes (skipped where snakemake is not installed).
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
    add_test(NAME workflow.scripts
             COMMAND ${Python3_EXECUTABLE} -m unittest discover -s ${CMAKE_CURRENT_LIST_DIR}
                     -p "test_*.py")
endif()
add_test(NAME workflow.local
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/workflow_local.sh $<TARGET_FILE:quilven>
                 $<TARGET_FILE:make_synthetic_maf>)
set_tests_properties(workflow.local PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
add_test(NAME workflow.slurm
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/workflow_slurm.sh $<TARGET_FILE:quilven>
                 $<TARGET_FILE:make_synthetic_maf>)
set_tests_properties(workflow.slurm PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
