# SPDX-License-Identifier: GPL-3.0-or-later
# veskal_platform_sources(<target> <base>...): what differs between the
# systems sits in one file for each. For every base name, adds
# <base>_windows.cpp to the target on Windows and <base>_unix.cpp elsewhere,
# from the calling folder.
function(veskal_platform_sources target)
  if(WIN32)
    set(system windows)
  else()
    set(system unix)
  endif()
  foreach(base IN LISTS ARGN)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${base}_${system}.cpp)
  endforeach()
endfunction()
