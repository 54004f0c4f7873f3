# "make EXE=<path>" in the source root, as a testing framework's worker runs
# it, gives a working engine whose bench node count is the stored signature.
# Run by CTest with SOURCE_DIR, WORK_DIR and SIGNATURE (the file) defined.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(engine "${WORK_DIR}/x")
# A make that runs this test must not hand its job server to the one below.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=MAKEFLAGS --unset=MFLAGS --unset=MAKELEVEL --unset=CXX
                        make -C "${SOURCE_DIR}" "EXE=${engine}" "BUILD=${WORK_DIR}/build" JOBS=8
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "make EXE=${engine} failed (${result}):\n${out}\n${err}")
endif()
execute_process(COMMAND "${engine}" bench RESULT_VARIABLE result OUTPUT_VARIABLE bench TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${engine} bench failed (${result}):\n${bench}")
endif()
file(READ "${SIGNATURE}" expected)
string(STRIP "${expected}" expected)
if(NOT bench MATCHES "\nNodes searched: ([0-9]+)\n")
  message(FATAL_ERROR "${engine} bench wrote no node count:\n${bench}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL expected)
  message(FATAL_ERROR "${engine} bench: ${CMAKE_MATCH_1} nodes, the signature is ${expected}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
