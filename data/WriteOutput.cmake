# cmake -DPROGRAM=<program> -DOPTION=<option> [-DVALUE=<value>] -DOUTPUT=<file> -P WriteOutput.cmake
# Writes what `<program> <option> [<value>]` prints to the file, and fails when the program does:
# the build asks the built program for the installed desktop entry and MIME package, their one home.
set(command "${PROGRAM}" "${OPTION}")
if(DEFINED VALUE)
  list(APPEND command "${VALUE}")
endif()
execute_process(COMMAND ${command} OUTPUT_FILE "${OUTPUT}.new" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${OUTPUT}.new")
  message(FATAL_ERROR "${command}: ${result}")
endif()
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
