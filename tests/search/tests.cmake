target_sources(unit_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ColumnStoreTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HashCorrelationFinder3Test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HashCorrelationFinder3StatisticsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PackedColumnIdsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PartnerCountTableTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ResultBinsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StemPValuesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ThreadedPValuesTest.cpp
    ${PROJECT_SOURCE_DIR}/tools/SyntheticMaf.cpp
)
target_include_directories(unit_tests PRIVATE ${PROJECT_SOURCE_DIR}/tools)
