# Installs the build into a fresh prefix, away from the build tree, and runs the installed
# headless front end through the show: it must find and play the installed music, and
# VECBALLS_DATA_DIR must override where it looks.
#   cmake -DBINARY_DIR=... -DWORKDIR=... -P install_check.cmake
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
set(prefix ${WORKDIR}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${prefix}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(file bin/vecballs-headless bin/modplay share/vecballs/vecballs.MOD
             share/man/man6/vecballs.6.gz share/man/man1/modplay.1.gz
             share/doc/vecballs/copyright share/icons/hicolor/48x48/apps/vecballs.png)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

execute_process(
  COMMAND ${prefix}/bin/vecballs-headless --answers "n\\ny\\n7" --seed 1 --key 30:esc --wav x.wav
  WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(SIZE ${WORKDIR}/x.wav size)
if(NOT status EQUAL 0 OR out MATCHES "find the music" OR size LESS 100000)
  message(FATAL_ERROR "the installed show did not play its music: status ${status}, "
                      "${size} bytes of sound\n${out}\n${err}")
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env VECBALLS_DATA_DIR=${WORKDIR}/nowhere
          ${prefix}/bin/vecballs-headless --answers "n\\ny\\n7" --seed 1 --key 30:esc
  WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT out MATCHES "I can't find the music-file")
  message(FATAL_ERROR "VECBALLS_DATA_DIR was not where the music was looked for: "
                      "\n${out}")
endif()
