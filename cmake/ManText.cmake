# cmake -DGROFF=groff -DPAGE=quorvix.1 -DTEXT=quorvix.txt -P ManText.cmake
# The manual page as plain text, for a system without man: UTF-8, no bold, underline, overstriking or
# hyphenation.
execute_process(COMMAND ${GROFF} -man -rHY=0 -Tutf8 -P-cbou ${PAGE} OUTPUT_FILE ${TEXT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${TEXT})
  message(FATAL_ERROR "groff could not render ${PAGE}")
endif()
