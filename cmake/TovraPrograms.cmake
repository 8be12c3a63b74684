# The programs a configure looks for, noted for scripts/build.sh. CMake keeps
# a path it found without looking again, and the script skips a configure
# whose arguments did not change, so without the note a program installed
# (or removed) since the last configure would go unseen until the arguments
# change.

# tovra_find_program(<var> <name>): find_program(<var> <name>), noted.
macro(tovra_find_program var name)
  find_program(${var} ${name})
  set_property(GLOBAL APPEND PROPERTY TOVRA_PROGRAMS_LOOKED_FOR "${var} ${name}")
endmacro()

# tovra_note_programs(): writes <build>/.tovra-programs, one line per program
# looked for: "<var> <name> <what was found>" (<var>-NOTFOUND for nothing).
# Called once, after every tovra_find_program of the configure.
function(tovra_note_programs)
  get_property(programs GLOBAL PROPERTY TOVRA_PROGRAMS_LOOKED_FOR)
  list(REMOVE_DUPLICATES programs)
  set(noted "")
  foreach(program IN LISTS programs)
    string(REPLACE " " ";" parts "${program}")
    list(GET parts 0 var)
    string(APPEND noted "${program} ${${var}}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/.tovra-programs "${noted}")
endfunction()
