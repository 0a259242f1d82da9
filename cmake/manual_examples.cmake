# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DMANUAL=<page> -P manual_examples.cmake
# help2man fills the lines of a section into one paragraph; the examples of
# a manual page are commands to copy, so their section is set line by line
# (no-fill) as the help gives them.
file(READ "${MANUAL}" page)
string(REGEX REPLACE "(\n\\.SH EXAMPLES\n\\.IP\n)([^.][^\n]*(\n[^.][^\n]*)*\n)" "\\1.nf\n\\2.fi\n"
       page "${page}")
file(WRITE "${MANUAL}" "${page}")
