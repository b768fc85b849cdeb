# Tests of the window-free part of the application (profile checks and tag
# texts): GoogleTest on QtCore, no display needed.
if(TARGET profilecheck)
  add_executable(profilecheck_tests ${CMAKE_CURRENT_LIST_DIR}/test_profilecheck.cpp
                                    ${CMAKE_CURRENT_LIST_DIR}/test_taghelper.cpp)
  target_link_libraries(profilecheck_tests PRIVATE profilecheck GTest::gtest GTest::gtest_main)
  target_include_directories(profilecheck_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/support
                                                        ${CMAKE_CURRENT_LIST_DIR})
  gtest_discover_tests(profilecheck_tests DISCOVERY_TIMEOUT 60)
endif()
