# profilecheck: opening and checking a profile with the program's messages, and
# the texts of its tags (taghelper), on QtCore alone, for the window and the
# command-line tools alike.
find_package(Qt6 QUIET COMPONENTS Core)
if(Qt6Core_FOUND AND NOT TARGET profilecheck)
  add_library(profilecheck STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ProfileCheck.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProfileCheck.h
    ${CMAKE_CURRENT_LIST_DIR}/taghelper.cpp
    ${CMAKE_CURRENT_LIST_DIR}/taghelper.h)
  target_include_directories(profilecheck PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(profilecheck PUBLIC Qt6::Core analysis engine)
endif()
