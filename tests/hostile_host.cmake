# Host faults around vecballs-headless and modplay: unwritable and full capture paths,
# devices, FIFOs, standard output and links as capture paths, planted links, signals during
# each kind of capture, bad BLASTER settings and undrivable ones, a missing ffmpeg, an
# endless input line, modules of more than four channels; links of other users in shared
# folders, closed standard descriptors, ignored and late signals, a stopped ffmpeg, names
# at the length limit, two outputs on one file.
foreach(case shot_parent_is_a_file shot_full_disk shot_through_link shot_size_limit
             shots_folder_is_a_file shots_size_limit wav_parent_is_a_file wav_full_disk
             wav_size_limit wav_null_device wav_device_node wav_fifo wav_standard_output
             wav_standard_output_full standard_output_full wav_through_link wav_planted_links
             wav_keeps_permissions wav_is_a_folder wav_interrupted
             interrupted_at_the_first_question shots_interrupted video_interrupted
             video_encoder_stuck_interrupted wav_fifo_without_reader_interrupted
             modplay_interrupted modplay_fifo_without_reader_interrupted modplay_full_disk modplay_trace_full
             modplay_seconds_beyond_wav modplay_many_channels card_undrivable terminal_echo
             blaster_malformed blaster_environment_malformed video_ffmpeg_missing
             video_parent_is_a_file video_size_limit
             endless_input_line protected_links replace_refused closed_standard_descriptors
             video_segmenting_container nohup_hangup_ignored video_signal_during_mux
             video_encoder_stopped_interrupted fifo_without_reader_interrupted
             modplay_broken_pipe video_url_like_folder long_names conflicting_outputs
             blaster_control_bytes)
  add_test(NAME hostile.host.${case}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/hostile_host.sh $<TARGET_FILE:vecballs-headless> ${case})
  set_tests_properties(hostile.host.${case} PROPERTIES LABELS hostile TIMEOUT 600
    SKIP_RETURN_CODE 77)
endforeach()

# Outputs opened without a race, streams as streams, and the front ends' and modplay's
# smaller edges.
foreach(case link_race series_folder_through_links frame_log_fifo_without_reader_interrupted
             standard_output_by_name modplay_trace_into_the_sound modplay_files_that_are_no_modules
             hash_reader_gone modplay_trace_line_at_a_time info_into_a_full_device
             refusals_show_control_bytes)
  add_test(NAME hostile.host.${case}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/hostile_host.sh $<TARGET_FILE:vecballs-headless> ${case})
  set_tests_properties(hostile.host.${case} PROPERTIES LABELS hostile TIMEOUT 600
    SKIP_RETURN_CODE 77)
endforeach()
