# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DMANUAL=<page> -P manual_examples.cmake
# help2man fills the lines of a section into one paragraph; the examples of
# a manual page are commands to copy, so their section is set line by line
# (no-fill) as the help gives them. In the copyright, the licence's line
# starts a line of its own, as --version gives it, rather than running on
# after the project's name.
file(READ "${MANUAL}" page)
string(REGEX REPLACE "(\n\\.SH EXAMPLES\n\\.IP\n)([^.][^\n]*(\n[^.][^\n]*)*\n)" "\\1.nf\n\\2.fi\n"
       page "${page}")
string(REGEX REPLACE "(\n\\.SH COPYRIGHT\nCopyright [^\n]*\n)License " "\\1.br\nLicense " page
       "${page}")
file(WRITE "${MANUAL}" "${page}")
