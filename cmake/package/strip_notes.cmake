# Run by cpack on the staged files before it packs them: the program loses the
# sections that strip leaves in (the compiler's .comment and the .note section).
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/iicadj")
if(NOT programs)
  message(FATAL_ERROR "strip_notes: no bin/iicadj under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(p ${programs})
  execute_process(COMMAND "${CPACK_IICADJ_OBJCOPY}" --remove-section=.comment --remove-section=.note "${p}"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "strip_notes: objcopy failed on ${p}")
  endif()
endforeach()
