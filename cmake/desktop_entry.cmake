# SPDX-License-Identifier: GPL-3.0-or-later
# write_desktop_entry(<template> <output> <executable> <icon>): the desktop
# entry for the program at <executable>, with the path quoted and escaped as
# desktop entries want, so a folder with spaces or quotes still works.
function(write_desktop_entry template output executable icon)
  # Inside a quoted argument, \ " ` $ are escaped; % stands for itself as %%.
  set(arg "${executable}")
  foreach(special "\\" "\"" "`" "$")
    string(REPLACE "${special}" "\\${special}" arg "${arg}")
  endforeach()
  string(REPLACE "%" "%%" arg "${arg}")
  # The whole value is a string, whose own escape is \\ for \.
  string(REPLACE "\\" "\\\\" arg "${arg}")
  string(REPLACE "\\" "\\\\" icon "${icon}")
  set(VESKAL_DESKTOP_EXEC "\"${arg}\"")
  set(VESKAL_DESKTOP_ICON "${icon}")
  configure_file("${template}" "${output}" @ONLY)
endfunction()
