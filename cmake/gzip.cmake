# vb_gzip(OUT_VAR FILE...): FILE.gz in the build tree for each FILE (gzip -9n, reproducible, as
# distributions ship manual pages and changelogs); OUT_VAR lists them.
function(vb_gzip out_var)
  set(outputs)
  foreach(file ${ARGN})
    get_filename_component(name ${file} NAME)
    set(gz ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
    add_custom_command(OUTPUT ${gz}
      COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${CMAKE_CURRENT_SOURCE_DIR}/${file} ${gz}
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${file}
      VERBATIM)
    list(APPEND outputs ${gz})
  endforeach()
  set(${out_var} ${outputs} PARENT_SCOPE)
endfunction()
