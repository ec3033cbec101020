# Host faults around vecballs-headless: unwritable and full capture paths, bad BLASTER
# settings, a missing ffmpeg, an endless input line.
foreach(case shot_parent_is_a_file shot_full_disk shot_size_limit shots_folder_is_a_file
             shots_size_limit wav_parent_is_a_file wav_full_disk wav_size_limit
             blaster_malformed blaster_environment_malformed video_ffmpeg_missing
             video_parent_is_a_file video_size_limit
             endless_input_line)
  add_test(NAME hostile.host.${case}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/hostile_host.sh $<TARGET_FILE:vecballs-headless> ${case})
  set_tests_properties(hostile.host.${case} PROPERTIES LABELS hostile TIMEOUT 600
    SKIP_RETURN_CODE 77)
endforeach()
