# Every folder of this directory that holds an args file is one end-to-end case, cli.<folder>.
file(GLOB QUILVEN_CLI_ARGS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*/args)
foreach(argsFile ${QUILVEN_CLI_ARGS})
    get_filename_component(caseDir ${argsFile} DIRECTORY)
    get_filename_component(caseName ${caseDir} NAME)
    add_test(NAME cli.${caseName}
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_case.sh $<TARGET_FILE_DIR:quilven> ${caseDir})
endforeach()

# Whole-run properties of the outputs that a single case cannot show: kills and concurrent
# runs, permissions, hard links, standard streams.
add_test(NAME cli.output_atomic
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/output_atomic.sh $<TARGET_FILE:quilven>
                 $<TARGET_FILE:make_synthetic_maf>)
add_test(NAME cli.output_streams
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/output_streams.sh $<TARGET_FILE:quilven>)
# Repeatable shuffles and compressed outputs, each of which takes more than one run to show.
add_test(NAME cli.cli_repeatable_outputs
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/cli_repeatable_outputs.sh $<TARGET_FILE:quilven>
                 ${PROJECT_SOURCE_DIR}/examples/example.maf)
# The BEDPE output as bedtools reads it; skipped where bedtools is not installed.
add_test(NAME cli.bedpe_bedtools
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/bedpe_bedtools.sh $<TARGET_FILE:quilven>)
set_tests_properties(cli.bedpe_bedtools PROPERTIES SKIP_RETURN_CODE 77)
# --interact to a .gz name: a gzip file of the plain name's bytes.
add_test(NAME cli.interact_gzip
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/interact_gzip.sh $<TARGET_FILE:quilven>)
# E-values on alignments evolved without helices: as many clusters at E <= x as x, within 2x.
add_test(NAME cli.bedpe_evalue_calibration
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/bedpe_evalue_calibration.sh
                 $<TARGET_FILE:quilven> $<TARGET_FILE:evolve_maf>)
# -t 1, 2, 3 and 8 give the same files and listing; the real alignments are used when present.
add_test(NAME cli.threads_identical
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/threads_identical.sh $<TARGET_FILE:quilven>
                 ${CMAKE_CURRENT_LIST_DIR}/fixtures ${PROJECT_SOURCE_DIR}/../shared/data)
