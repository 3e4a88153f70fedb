# Every folder of this directory that holds an args file is one end-to-end case, cli.<folder>.
file(GLOB QUILVEN_CLI_ARGS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*/args)
foreach(argsFile ${QUILVEN_CLI_ARGS})
    get_filename_component(caseDir ${argsFile} DIRECTORY)
    get_filename_component(caseName ${caseDir} NAME)
    add_test(NAME cli.${caseName}
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_case.sh $<TARGET_FILE_DIR:quilven> ${caseDir})
endforeach()
