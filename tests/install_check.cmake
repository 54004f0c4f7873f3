# Installs the build into a fresh prefix and checks that the engine and the
# README land where the README says. Run by CTest with BUILD_DIR, PREFIX,
# ENGINE (the engine's file name) and BUILT (its path in the build) defined.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" RESULT_VARIABLE result
                OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(file "bin/${ENGINE}" "share/doc/tolm/README.md")
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
file(SHA256 "${BUILT}" built)
file(SHA256 "${PREFIX}/bin/${ENGINE}" installed)
if(NOT built STREQUAL installed)
  message(FATAL_ERROR "bin/${ENGINE} is not the engine of this build")
endif()
file(REMOVE_RECURSE "${PREFIX}")
