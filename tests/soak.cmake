# The ten-minute soak of the headless show: music, random keys, Esc at the end, no memory
# growth. The four-hour run is a step of the CI script.
add_test(NAME soak.ten_minutes
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/soak_run.sh $<TARGET_FILE:vecballs-headless> 600 7)
set_tests_properties(soak.ten_minutes PROPERTIES LABELS soak TIMEOUT 1800)
