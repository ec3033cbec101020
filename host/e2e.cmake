# End-to-end runs of vecballs-headless, checked by e2e_check.cmake.
set(VB_CHECK ${CMAKE_CURRENT_LIST_DIR}/e2e_check.cmake)
