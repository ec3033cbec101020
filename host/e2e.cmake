# End-to-end runs of the front ends, each checked by e2e_check.cmake in its own folder.
set(VB_E2E_CHECK ${CMAKE_CURRENT_LIST_DIR}/e2e_check.cmake)

option(VECBALLS_E2E_SHOW "Run the end-to-end tests that go through the whole show" ON)

# vb_e2e(NAME STATUS <n[,m]> [SHOW] [TWICE] [NOTHING_WRITTEN] [PROGRAM target] [WRAP command...]
#        [STDOUT re] [NOT_STDOUT re] [STDERR re] [INPUT text] [FILES f...] [MIN_SIZE n]
#        [ENV VAR=value... or --unset=VAR...] ARGS arg...)
function(vb_e2e name)
  cmake_parse_arguments(PARSE_ARGV 1 E "SHOW;TWICE;NOTHING_WRITTEN"
    "STATUS;STDOUT;STDERR;NOT_STDOUT;INPUT;MIN_SIZE;PROGRAM" "FILES;ENV;WRAP;ARGS")
  if(NOT E_PROGRAM)
    set(E_PROGRAM vecballs-headless)
  endif()
  if(NOT TARGET ${E_PROGRAM})
    return()
  endif()
  set(command ${CMAKE_COMMAND} -E env ${E_ENV} ${E_WRAP} $<TARGET_FILE:${E_PROGRAM}> ${E_ARGS})
  string(JOIN "|" joined ${command})
  set(defs -DCOMMAND=${joined} -DSTATUS=${E_STATUS} -DWORKDIR=${CMAKE_BINARY_DIR}/e2e/${name})
  foreach(key STDOUT STDERR NOT_STDOUT INPUT MIN_SIZE)
    if(DEFINED E_${key})
      list(APPEND defs "-D${key}=${E_${key}}")
    endif()
  endforeach()
  if(E_FILES)
    string(JOIN "," files ${E_FILES})
    list(APPEND defs "-DFILES=${files}")
  endif()
  if(E_TWICE)
    list(APPEND defs -DTWICE=1)
  endif()
  if(E_NOTHING_WRITTEN)
    list(APPEND defs -DNOTHING_WRITTEN=1)
  endif()
  add_test(NAME host.e2e.${name} COMMAND ${CMAKE_COMMAND} ${defs} -P ${VB_E2E_CHECK})
  set_tests_properties(host.e2e.${name} PROPERTIES LABELS e2e)
  if(E_SHOW AND NOT VECBALLS_E2E_SHOW)
    set_tests_properties(host.e2e.${name} PROPERTIES DISABLED TRUE)
  endif()
endfunction()

# The headless front end's own behaviour.
vb_e2e(help STATUS 0 STDOUT "^usage: vecballs-headless" ARGS --help)
vb_e2e(bad_option STATUS 2
  STDERR "^vecballs-headless: unknown option --frobnicate \\(see vecballs-headless --help\\)\n$"
  NOT_STDOUT "." ARGS --frobnicate)
vb_e2e(bad_key STATUS 2 STDERR "unknown key name \"f13\"" ARGS --key 3:f13)
vb_e2e(bad_blaster STATUS 2 STDERR "BLASTER" ARGS --blaster A2Z0 --answers n)
vb_e2e(bad_blaster_environment STATUS 2 STDERR "BLASTER" ENV BLASTER=I99 ARGS --answers n)
vb_e2e(bad_simd_level STATUS 2
  STDERR "^vecballs-headless: VECBALLS_SIMD=neon: not a level; this processor has .*plain\n$"
  ENV VECBALLS_SIMD=neon ARGS --answers n)
vb_e2e(unwritable_wav STATUS 1 STDERR "no_such_folder" ARGS --answers n --wav no_such_folder/x.wav)
# Times are decimal numbers; an exponent form is refused by the option that has it.
vb_e2e(time_in_exponent_form STATUS 2
  STDERR "^vecballs-headless: --shot wants T:FILE.png with T in decimal seconds, not 1e3:x.png \\(see vecballs-headless --help\\)\n$"
  ARGS --shot 1e3:x.png)
# Esc during the intro reaches the BIOS, not the program: the run goes on to its limit, and
# says why.
vb_e2e(key_before_the_keyboard_handler STATUS 124
  STDERR "^vecballs-headless: warning: the scripted key esc at virtual second 5 comes before the program's keyboard handler is in place; the program never sees it\nvecballs-headless: the program had not ended by virtual second 8"
  ARGS --answers n --blaster none --key 5:esc --limit 8)
vb_e2e(run_ends STATUS 0,124 ARGS --answers n --blaster none --limit 5)

# Through the show.
set(dialogue_first "\nDo you have an IBM PC 386 with more than 20MHz \\[Y/N\\] \\? n\n")
string(REPEAT "-" 79 rule)
string(REPEAT " " 15 indent)
vb_e2e(show_without_card SHOW STATUS 0
  STDOUT "${dialogue_first}.*${rule}\n\n${indent}>>> +[0-9]+\\.[0-9] frames per second on this system <<<\n$"
  NOT_STDOUT "Do you want to use"
  FILES intro.png show.png MIN_SIZE 500
  ARGS --blaster none --answers n --seed 7 --shot 3:intro.png --shot 20:show.png --key 25:esc
       --limit 120 -- bps)
# The closing text ends with the two lines after its row of hyphens.
vb_e2e(bps_only_in_lower_case SHOW STATUS 0 STDOUT "${rule}\n\n[^\n]+\n\n[^\n]+\n\n$"
  NOT_STDOUT "frames per second"
  ARGS --blaster none --answers n --key 20:esc --limit 120 -- BPS)
vb_e2e(answers_from_standard_input SHOW STATUS 0 INPUT "y\\nn\\n"
  STDOUT "20MHz \\[Y/N\\] \\? y\nDo you want to use your SOUNDBLASTER 2\\.1 for sound \\[Y/N\\] \\? n\n"
  ARGS --blaster "A220 I5 D1 T3" --key 15:esc --limit 120)
vb_e2e(limit_during_show SHOW STATUS 124 STDERR "virtual second 8; giving up"
  ARGS --blaster none --answers n --limit 8)
vb_e2e(music_on_a_pro SHOW STATUS 0
  STDOUT "Do you want to use your SOUNDBLASTER PRO for sound \\[Y/N\\] \\? y\nPlease specify your SOUNDBLASTER PRO Interrupt \\[2,3,5,7\\] \\? 7\n"
  FILES music.wav MIN_SIZE 100000
  ARGS --answers "n\\ny\\n7" --blaster "A220 I7 D1 T4" --wav music.wav --key 20:esc --limit 120)
vb_e2e(music_file_missing SHOW STATUS 0
  STDOUT "I can't find the music-file. Turning music OFF.\n"
  ARGS --answers "n\\ny" --program-path ${CMAKE_BINARY_DIR}/e2e/nowhere/X.EXE --key 20:esc
       --limit 120)
# The virtual clock makes a run with a fixed seed repeat exactly, picture and sound.
vb_e2e(same_seed_same_show SHOW TWICE STATUS 0 FILES frames/000600.png show.png music.wav
  ARGS --answers "y\\ny\\n7" --seed 99 --shots frames --shot 14.5:show.png --wav music.wav
       --key 12:space --key 16:esc --limit 120)
# The X-ray view: the same pictures from the same seed, in the intro, the show and the ending.
vb_e2e(xray_same_seed_same_view SHOW TWICE STATUS 0 FILES intro.png show.png ending.png MIN_SIZE 20000
  ARGS --answers "n\\ny\\n7" --seed 4 --xray 3:intro.png --xray 12.5:show.png --xray 16.2:ending.png
       --key 12:space --key 16:esc --limit 120)

# Machine classes: an unknown one is refused with the names; the slow one shows a lower rate
# and keeps the music going; the figures of --stats.
vb_e2e(bad_machine STATUS 2
  STDERR "unknown machine \"8088-4\"; the machines are 386sx-16, [^\n]*486dx2-66"
  NOT_STDOUT "." ARGS --machine 8088-4)
vb_e2e(stats_on_the_slow_machine SHOW STATUS 0
  STDOUT ">>> (5[0-8]|[1-4][0-9])\\.[0-9] frames per second on this system <<<\n$"
  STDERR "program frames: [0-9]+\nvecballs-headless: retraces in graphics modes: [0-9]+\nvecballs-headless: retraces with no new frame: [0-9]+\nvecballs-headless: retraces with more than one flip: 0\nvecballs-headless: frames per second: (5[0-8]|[1-4][0-9])\\.[0-9][0-9]\nvecballs-headless: gaps of more than 1 ms in the sound after it started: 0\n$"
  ARGS --machine 386sx-16 --stats --answers "n\\ny\\n7" --seed 5 --key 30:esc --limit 120 -- bps)
vb_e2e(modplay_bad_machine PROGRAM modplay STATUS 2 STDERR "unknown machine \"x\"; the machines are"
  ARGS --machine x ${CMAKE_BINARY_DIR}/bin/vecballs.MOD --out never.wav)
# An empty BLASTER is no setting, as in every front end.
vb_e2e(modplay_empty_blaster PROGRAM modplay STATUS 2 STDERR "^modplay: BLASTER: [^\n]*\n$"
  NOTHING_WRITTEN ENV BLASTER= ARGS ${CMAKE_BINARY_DIR}/bin/vecballs.MOD --out never.wav)
# A text file is no module: one line naming it and why, and nothing played or written.
vb_e2e(modplay_text_file PROGRAM modplay STATUS 2 NOTHING_WRITTEN
  STDERR "^modplay: [^\n]*/LICENSE: not a four-channel module: its patterns and samples end past the file \\([0-9]+ bytes needed, [0-9]+ there\\)\n$"
  ARGS ${PROJECT_SOURCE_DIR}/LICENSE --out never.wav)

# The window front end, where it can run without a screen or a sound card.
vb_e2e(window_bad_blaster PROGRAM vecballs STATUS 2 STDERR "BLASTER" ENV BLASTER=I99)
vb_e2e(window_bad_machine PROGRAM vecballs STATUS 2 STDERR "VECBALLS_MACHINE: unknown machine"
  ENV VECBALLS_MACHINE=pentium)
vb_e2e(window_no_display PROGRAM vecballs STATUS 1 STDERR "^vecballs: no display[^\n]*\n$"
  ENV --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER)
# Ctrl+C ends it wherever it is: in the dialogue, loading, or the show. (The drivers SDL
# loads keep some memory to the end, which a leak-checking build would report.) One
# interrupt, as Ctrl+C sends: timeout without --foreground also signals its own process
# group, and the second interrupt would end the window at once.
vb_e2e(window_interrupted SHOW PROGRAM vecballs STATUS 130 INPUT "n\\nn\\n"
  STDOUT "Do you have an IBM PC 386" STDERR "vecballs: interrupted\n$"
  ENV SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0
  WRAP timeout --foreground --preserve-status -s INT 4)

# Runs by scripts of their own: the window on an X server it starts (Xvfb), and the video
# through ffmpeg (without it on PATH, the refusal). Status 77 means a tool is missing.
set(VB_HOST_DIR ${CMAKE_CURRENT_LIST_DIR})
find_program(VB_BASH bash)
function(vb_script_test name script program)
  if(NOT VB_BASH OR NOT TARGET ${program})
    return()
  endif()
  add_test(NAME host.e2e.${name} COMMAND ${VB_BASH} ${VB_HOST_DIR}/${script}
    $<TARGET_FILE:${program}> ${CMAKE_BINARY_DIR}/e2e/${name} ${ARGN})
  set_tests_properties(host.e2e.${name} PROPERTIES LABELS e2e TIMEOUT 150 SKIP_RETURN_CODE 77)
  if(NOT VECBALLS_E2E_SHOW)
    set_tests_properties(host.e2e.${name} PROPERTIES DISABLED TRUE)
  endif()
endfunction()
# As the program chooses to present, and through each of SDL's renderers by name.
vb_script_test(window_show window/window_test.sh vecballs default)
vb_script_test(window_show_opengl window/window_test.sh vecballs opengl)
vb_script_test(window_show_software window/window_test.sh vecballs software)
# The view beside the show on a laptop's screen and a large one, through both ways of
# presenting.
vb_script_test(window_xray_1366 window/xray_window_test.sh vecballs 1366x768)
vb_script_test(window_xray_1920 window/xray_window_test.sh vecballs 1920x1080 software)
foreach(t host.e2e.window_xray_1366 host.e2e.window_xray_1920)
  if(TEST ${t})
    set_tests_properties(${t} PROPERTIES TIMEOUT 150)
  endif()
endforeach()
# A window run typed by xdotool, replayed headless and played back in the window.
if(TARGET vecballs)
  vb_script_test(window_replay window/replay_window_test.sh vecballs
    $<TARGET_FILE:vecballs-headless>)
  if(TEST host.e2e.window_replay)
    set_tests_properties(host.e2e.window_replay PROPERTIES TIMEOUT 240)
  endif()
endif()
# Seeks in the window with the X-ray view open: each frame shown is the straight run's.
if(TARGET vecballs)
  vb_script_test(window_seek window/seek_window_test.sh vecballs
    $<TARGET_FILE:vecballs-headless>)
endif()
vb_script_test(video capture/video_test.sh vecballs-headless)
vb_script_test(xray_only_reads xray/xray_test.sh vecballs-headless)
vb_script_test(replay run/replay_test.sh vecballs-headless)
vb_script_test(seek run/seek_test.sh vecballs-headless)
# Draws and writes the view at each of 640 retraces: 35-45 s in the sanitizer build.
if(TEST host.e2e.xray_only_reads)
  set_tests_properties(host.e2e.xray_only_reads PROPERTIES TIMEOUT 180)
endif()
# A minute of show locked to a simulated 60 Hz display, a run with stalls and one with pauses;
# the gaps in what the sound device played, counted from its file, and the window's pictures
# as the X server reports them drawn, watched from outside the program (without the xcb
# libraries to watch with, the tests skip).
add_executable(sound_gaps ${PROJECT_SOURCE_DIR}/tests/sound_gaps.cpp)
find_path(VB_XCB_INCLUDE xcb/damage.h)
find_path(VB_XCB_COMPOSITE_INCLUDE xcb/composite.h)
find_library(VB_XCB xcb)
find_library(VB_XCB_DAMAGE xcb-damage)
find_library(VB_XCB_COMPOSITE xcb-composite)
set(vb_x_presents none)
if(VB_XCB_INCLUDE AND VB_XCB_COMPOSITE_INCLUDE AND VB_XCB AND VB_XCB_DAMAGE AND VB_XCB_COMPOSITE)
  add_executable(x_presents ${PROJECT_SOURCE_DIR}/tests/x_presents.cpp)
  target_include_directories(x_presents PRIVATE ${VB_XCB_INCLUDE})
  target_link_libraries(x_presents PRIVATE ${VB_XCB_DAMAGE} ${VB_XCB_COMPOSITE} ${VB_XCB})
  set(vb_x_presents $<TARGET_FILE:x_presents>)
  add_executable(x_covered_drawings ${PROJECT_SOURCE_DIR}/tests/x_covered_drawings.cpp)
  target_include_directories(x_covered_drawings PRIVATE ${VB_XCB_INCLUDE})
  target_link_libraries(x_covered_drawings PRIVATE ${VB_XCB})
  vb_script_test(x_presents window/x_presents_test.sh x_presents
    $<TARGET_FILE:x_covered_drawings>)
endif()
foreach(mode plain stall pause)
  set(name window_lock_${mode})
  if(mode STREQUAL plain)
    set(name window_lock)
  endif()
  vb_script_test(${name} window/lock_test.sh vecballs $<TARGET_FILE:sound_gaps>
    ${vb_x_presents} ${mode})
  # Alone: beside the suite's other tests the host is too busy to judge the pacing, and the
  # test would only skip.
  if(TEST host.e2e.${name})
    set_tests_properties(host.e2e.${name} PROPERTIES TIMEOUT 150 RUN_SERIAL TRUE)
  endif()
endforeach()
# Closing the window in the intro and in the show, by a close request as a window manager sends.
find_package(X11 QUIET)
if(X11_FOUND AND TARGET vecballs)
  add_executable(x_close_request ${PROJECT_SOURCE_DIR}/tests/x_close_request.cpp)
  target_include_directories(x_close_request PRIVATE ${X11_INCLUDE_DIR})
  target_link_libraries(x_close_request PRIVATE ${X11_LIBRARIES})
  vb_script_test(window_close window/window_close_test.sh vecballs $<TARGET_FILE:x_close_request>)
endif()
# The dialogue on the window's text screen when standard input gives nothing, checked
# against the text screen drawn by the same font; by the default presentation and through
# SDL's renderer. The X server's record of the events sent meanwhile (without the xcb
# library to record with, that check is left out).
find_path(VB_XCB_RECORD_INCLUDE xcb/record.h)
find_library(VB_XCB_RECORD xcb-record)
set(vb_x_send_events none)
if(VB_XCB_RECORD_INCLUDE AND VB_XCB_RECORD AND VB_XCB)
  add_executable(x_send_events ${PROJECT_SOURCE_DIR}/tests/x_send_events.cpp)
  target_include_directories(x_send_events PRIVATE ${VB_XCB_RECORD_INCLUDE})
  target_link_libraries(x_send_events PRIVATE ${VB_XCB_RECORD} ${VB_XCB})
  set(vb_x_send_events $<TARGET_FILE:x_send_events>)
endif()
if(TARGET vbwindow)
  add_executable(text_screen_picture ${PROJECT_SOURCE_DIR}/tests/text_screen_picture.cpp)
  target_link_libraries(text_screen_picture PRIVATE vbwindow)
  vb_script_test(window_dialogue window/window_dialogue_test.sh vecballs
    $<TARGET_FILE:text_screen_picture> default ${vb_x_send_events})
  vb_script_test(window_dialogue_software window/window_dialogue_test.sh vecballs
    $<TARGET_FILE:text_screen_picture> software ${vb_x_send_events})
endif()
vb_e2e(video_without_ffmpeg STATUS 2 STDERR "^vecballs-headless: --video needs the ffmpeg program"
  NOT_STDOUT "." ENV PATH=/nonexistent ARGS --answers n --video x.mp4)
vb_e2e(video_without_extension STATUS 2 STDERR "--video wants a file name with an extension"
  ARGS --video show)

# Every program's --help (standard output, status 0) and --version (its name and the
# project's version); options are never taken for file names, and a bad one is status 2.
foreach(program vecballs-headless vecballs modplay compose glyphart)
  vb_e2e(${program}_help PROGRAM ${program} STATUS 0 STDOUT "^usage: ${program} .*Exit status"
    NOTHING_WRITTEN ARGS --help)
  vb_e2e(${program}_version PROGRAM ${program} STATUS 0 STDOUT "^${program} ${PROJECT_VERSION}\n$"
    NOTHING_WRITTEN ARGS --version)
endforeach()
foreach(program vecballs modplay compose glyphart)
  vb_e2e(${program}_unknown_option PROGRAM ${program} STATUS 2
    STDERR "^${program}: unknown option --frobnicate[^\n]*\n$" NOT_STDOUT "." NOTHING_WRITTEN
    ARGS --frobnicate)
endforeach()
vb_e2e(compose_two_outputs PROGRAM compose STATUS 2 STDERR "more than one output file"
  NOTHING_WRITTEN ARGS a.mod b.mod)
vb_e2e(compose_dash_file PROGRAM compose STATUS 0 FILES -x.mod MIN_SIZE 1000 ARGS -- -x.mod)
vb_e2e(glyphart_value_is_no_option PROGRAM glyphart STATUS 2 STDERR "--preview needs"
  NOTHING_WRITTEN ARGS --preview --icon 16:a.png)
vb_e2e(glyphart_icon PROGRAM glyphart STATUS 0 FILES ball.png MIN_SIZE 100 ARGS --icon 16:ball.png)
vb_e2e(window_bad_scale PROGRAM vecballs STATUS 2
  STDERR "^vecballs: --scale wants a whole number from 1 to 16, not \"0\" \\(see vecballs --help\\)\n$"
  ARGS --scale 0)
vb_e2e(window_bad_scale_environment PROGRAM vecballs STATUS 2
  STDERR "^vecballs: VECBALLS_SCALE wants a whole number from 1 to 16, not \"big\"\n$"
  ENV VECBALLS_SCALE=big)
# modplay's status display is for terminals only: into a pipe or a file, nothing of it.
vb_e2e(modplay_quiet_when_not_a_terminal PROGRAM modplay STATUS 0 NOT_STDOUT "."
  STDERR "^modplay: 2\\.0 s, [0-9]+ bytes played\n$" FILES x.wav
  ARGS $<TARGET_FILE_DIR:modplay>/vecballs.MOD --out x.wav --seconds 2)

# The bash completions the package installs, as bash uses them.
if(VB_BASH)
  add_test(NAME host.completion
    COMMAND ${VB_BASH} ${PROJECT_SOURCE_DIR}/tests/completion_test.sh ${VECBALLS_COMPLETION_DIR})
  set_tests_properties(host.completion PROPERTIES LABELS e2e TIMEOUT 60)
endif()

# ./run on the build it makes itself (build/release): only there is it up to date.
if(VB_BASH AND TARGET vecballs AND CMAKE_BINARY_DIR STREQUAL "${PROJECT_SOURCE_DIR}/build/release")
  add_test(NAME host.run_script
    COMMAND ${VB_BASH} ${PROJECT_SOURCE_DIR}/tests/run_script_test.sh ${PROJECT_SOURCE_DIR})
  # It looks at the build tree the other tests run from: alone, so nothing changes meanwhile.
  set_tests_properties(host.run_script PROPERTIES LABELS e2e TIMEOUT 120 RUN_SERIAL TRUE)
endif()
