# A tool answers "--help" and an unknown flag with its list of flags and status
# 2, at once, before it measures anything. Run by CTest with TOOL (the tool's
# path) defined.
foreach(words "--help" "--no-such-flag" "--runs")
  separate_arguments(arguments UNIX_COMMAND "${words}")
  execute_process(COMMAND "${TOOL}" ${arguments} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err
                  TIMEOUT 20)
  if(NOT result STREQUAL "2")
    message(FATAL_ERROR "${TOOL} ${words}: status ${result}, not 2")
  endif()
  if(NOT "${out}${err}" MATCHES "usage: [^\n]*\n.*\n  --help +this list\n")
    message(FATAL_ERROR "${TOOL} ${words}: no list of flags:\n${out}${err}")
  endif()
endforeach()
