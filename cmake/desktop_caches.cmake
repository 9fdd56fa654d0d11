# Refreshes the desktop's caches below PREFIX after the desktop entry, the file
# type or the icons there changed, so that file managers see them at once. A
# tool that is not installed is skipped; a cache that cannot be written is
# reported but fails nothing.
# Used as `cmake -DPREFIX=... -P desktop_caches.cmake` or included with PREFIX set.
set(refreshes
  "update-mime-database|${PREFIX}/share/mime"
  "update-desktop-database|-q|${PREFIX}/share/applications"
  "gtk-update-icon-cache|-q|-t|-f|${PREFIX}/share/icons/hicolor")
foreach(refresh IN LISTS refreshes)
  string(REPLACE "|" ";" command "${refresh}")
  list(POP_FRONT command tool)
  list(GET command -1 folder)
  find_program(tool_path ${tool})
  if(tool_path AND IS_DIRECTORY "${folder}")
    execute_process(COMMAND ${tool_path} ${command} RESULT_VARIABLE failed)
    if(failed)
      message(WARNING "${tool} could not refresh ${folder}")
    endif()
  endif()
  unset(tool_path CACHE)
  unset(tool_path)
endforeach()
