# Run by the build (cmake -P) for one layer: every include of one of the project's headers
# in FILES ("folder/Name.h") names a folder of ALLOWED, the layer's own folders and those of
# the layers it links; STAMP is written once they all do. Lists are separated by "|".
cmake_policy(VERSION 3.25)
string(REPLACE "|" ";" files "${FILES}")
string(REPLACE "|" ";" allowed "${ALLOWED}")
set(wrong "")
foreach(file IN LISTS files)
  file(STRINGS "${file}" includes REGEX "^#include \"[^\"]+/[^\"/]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"(.+)/[^\"/]+\".*$" "\\1" folder "${line}")
    if(NOT folder IN_LIST allowed)
      string(APPEND wrong "\n  ${file}: ${line}")
    endif()
  endforeach()
endforeach()
if(wrong)
  message(FATAL_ERROR "Includes of a layer that this one does not link (its library's links say which it may):"
                      "${wrong}")
endif()
# A fresh build directory has no folder for the stamps yet.
get_filename_component(stamp_dir "${STAMP}" DIRECTORY)
file(MAKE_DIRECTORY "${stamp_dir}")
file(TOUCH "${STAMP}")
