# vb_bash_completion(TARGET [INSTALL]): the program's bash completion, printed by TARGET
# --bash-completion from its option table after each build into completions/; with INSTALL
# true (or absent), installed where bash-completion loads it on first use
# (share/bash-completion/completions/TARGET).
set(VECBALLS_COMPLETION_DIR ${CMAKE_BINARY_DIR}/completions)
function(vb_bash_completion target)
  set(script ${VECBALLS_COMPLETION_DIR}/${target})
  add_custom_command(
    OUTPUT ${script}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VECBALLS_COMPLETION_DIR}
    COMMAND sh -c "\"$0\" --bash-completion >\"$1\"" $<TARGET_FILE:${target}> ${script}
    DEPENDS ${target}
    COMMENT "Bash completion for ${target}"
    VERBATIM)
  add_custom_target(${target}_completion ALL DEPENDS ${script})
  if("${ARGN}" STREQUAL "" OR ARGN)
    install(FILES ${script} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  endif()
endfunction()
