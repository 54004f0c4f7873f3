# Before project(): the compiler of an optimised build. Clang, with its
# profile tool of the same version, gives this engine about 10% more nodes per
# second than GCC (both with link-time and profile-guided optimisation), so it
# is taken where it is installed. A compiler chosen by CXX or
# CMAKE_CXX_COMPILER, a toolchain file, the sanitizer build and a build
# without the profile keep the default.

# The profile tool of the given Clang major version, into TOLM_LLVM_PROFDATA.
function(tolm_find_profdata major)
  find_program(TOLM_LLVM_PROFDATA NAMES llvm-profdata-${major} llvm-profdata HINTS /usr/lib/llvm-${major}/bin)
endfunction()

if(NOT DEFINED CMAKE_CXX_COMPILER AND NOT DEFINED ENV{CXX} AND NOT DEFINED CMAKE_TOOLCHAIN_FILE
   AND NOT TOLM_SANITIZE AND (NOT DEFINED TOLM_PGO OR TOLM_PGO)
   AND (NOT DEFINED CMAKE_BUILD_TYPE OR CMAKE_BUILD_TYPE STREQUAL "" OR CMAKE_BUILD_TYPE STREQUAL "Release"))
  find_program(TOLM_CLANGXX NAMES clang++)
  if(TOLM_CLANGXX)
    execute_process(COMMAND ${TOLM_CLANGXX} -dumpversion OUTPUT_VARIABLE tolm_clang_version
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    string(REGEX MATCH "^[0-9]+" tolm_clang_major "${tolm_clang_version}")
    if(tolm_clang_major)
      tolm_find_profdata(${tolm_clang_major})
      if(TOLM_LLVM_PROFDATA)
        set(CMAKE_CXX_COMPILER ${TOLM_CLANGXX})
      endif()
    endif()
  endif()
endif()
