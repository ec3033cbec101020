# Stops while the program draws: a limit, a picture that cannot be written (into a full
# device, over a folder, onto a full file system of the test's own).
foreach(case limit_while_drawing write_fails_while_drawing full_disk_while_drawing)
  add_test(NAME hostile.stop.${case}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/hostile_stop.sh $<TARGET_FILE:vecballs-headless> ${case})
  set_tests_properties(hostile.stop.${case} PROPERTIES LABELS hostile TIMEOUT 600
    SKIP_RETURN_CODE 77)
endforeach()
