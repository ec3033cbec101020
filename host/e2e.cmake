# End-to-end runs of vecballs-headless, each checked by e2e_check.cmake in its own folder.
set(VB_E2E_CHECK ${CMAKE_CURRENT_LIST_DIR}/e2e_check.cmake)

# The runs through the show need the whole program; they stay disabled until it has landed.
option(VECBALLS_E2E_SHOW "Enable the end-to-end runs through the whole show" OFF)

# vb_e2e(NAME STATUS <n[,m]> [SHOW] [STDOUT re] [STDERR re] [NOT_STDOUT re] [FILES f...]
#        [ENV VAR=value...] ARGS arg...)
function(vb_e2e name)
  cmake_parse_arguments(PARSE_ARGV 1 E "SHOW" "STATUS;STDOUT;STDERR;NOT_STDOUT" "FILES;ENV;ARGS")
  set(dir ${CMAKE_BINARY_DIR}/e2e/${name})
  set(command ${CMAKE_COMMAND} -E env ${E_ENV} $<TARGET_FILE:vecballs-headless> ${E_ARGS})
  string(JOIN "|" joined ${command})
  set(defs -DCOMMAND=${joined} -DSTATUS=${E_STATUS} -DWORKDIR=${dir})
  foreach(key STDOUT STDERR NOT_STDOUT)
    if(DEFINED E_${key})
      list(APPEND defs "-D${key}=${E_${key}}")
    endif()
  endforeach()
  if(E_FILES)
    list(TRANSFORM E_FILES PREPEND ${dir}/)
    string(JOIN "," files ${E_FILES})
    list(APPEND defs "-DFILES=${files}")
  endif()
  add_test(NAME host.e2e.${name} COMMAND ${CMAKE_COMMAND} ${defs} -P ${VB_E2E_CHECK})
  set_tests_properties(host.e2e.${name} PROPERTIES LABELS e2e)
  if(E_SHOW AND NOT VECBALLS_E2E_SHOW)
    set_tests_properties(host.e2e.${name} PROPERTIES DISABLED TRUE)
  endif()
endfunction()

# The front end itself.
vb_e2e(help STATUS 0 STDOUT "^usage: vecballs-headless" ARGS --help)
vb_e2e(bad_option STATUS 2 STDERR "unknown option --frobnicate\nusage:" ARGS --frobnicate)
vb_e2e(bad_key STATUS 2 STDERR "unknown key name \"f13\"" ARGS --key 3:f13)
vb_e2e(bad_blaster STATUS 2 STDERR "BLASTER" ARGS --blaster A2Z0 --answers n)
vb_e2e(bad_blaster_environment STATUS 2 STDERR "BLASTER" ENV BLASTER=I99 ARGS --answers n)
vb_e2e(run_ends STATUS 0,124 ARGS --answers n --blaster none --limit 5)
vb_e2e(unwritable_wav STATUS 1 STDERR "no_such_folder" ARGS --answers n --wav no_such_folder/x.wav)

# Through the show.
set(dialogue_first "Do you have an IBM PC 386 with more than 20MHz \\[Y/N\\] \\? n\n")
vb_e2e(show_without_card SHOW STATUS 0
  STDOUT "^${dialogue_first}.*-{79}.*>>> +[0-9]+\\.[0-9] frames per second on this system <<<\n$"
  NOT_STDOUT "SOUNDBLASTER"
  FILES intro.png show.png
  ARGS --blaster none --answers n --seed 7 --shot 3:intro.png --shot 20:show.png --key 25:esc
       --limit 120 -- bps)
vb_e2e(bps_only_in_lower_case SHOW STATUS 0 NOT_STDOUT "frames per second"
  ARGS --blaster none --answers n --key 20:esc --limit 120 -- BPS)
vb_e2e(limit_during_show SHOW STATUS 124 STDERR "virtual second 8; giving up"
  ARGS --blaster none --answers n --limit 8)
vb_e2e(music_on_a_pro SHOW STATUS 0
  STDOUT "Do you want to use your SOUNDBLASTER PRO for sound \\[Y/N\\] \\? y\nPlease specify your SOUNDBLASTER PRO Interrupt \\[2,3,5,7\\] \\? 7\n"
  FILES music.wav
  ARGS --answers "n\\ny\\n7" --blaster "A220 I7 D1 T4" --wav music.wav --key 20:esc --limit 120)
vb_e2e(music_file_missing SHOW STATUS 0
  STDOUT "I can't find the music-file. Turning music OFF.\n"
  ARGS --answers "n\\ny" --program-path ${CMAKE_BINARY_DIR}/e2e/nowhere/X.EXE --key 20:esc
       --limit 120)
