# How fast the engine is built: code for the processor that builds it, a
# fixed-address executable, link-time optimisation and profile-guided
# optimisation from a bench run. The sanitizer build and cross builds stay
# plain; -DTOLM_PORTABLE=ON builds for any x86-64.
include(CheckCXXCompilerFlag)
include(CheckIPOSupported)
include(CheckLinkerFlag)

set(tolm_plain_build OFF)
if(TOLM_SANITIZE OR CMAKE_CROSSCOMPILING)
  set(tolm_plain_build ON)
endif()
set(tolm_release_build OFF)
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT tolm_plain_build)
  set(tolm_release_build ON)
endif()

# The building processor's instruction set: hardware popcount, BMI and the
# rest, safe because the binary runs where it was built.
if(NOT tolm_plain_build AND NOT TOLM_PORTABLE)
  check_cxx_compiler_flag(-march=native TOLM_HAS_MARCH_NATIVE)
  if(TOLM_HAS_MARCH_NATIVE)
    add_compile_options(-march=native)
  endif()
endif()

# A fixed-address executable on Linux: the engine indexes dozens of global
# tables by square and piece, and position-independent code needs an extra
# address computation for each such lookup (several per cent of the node rate).
if(tolm_release_build AND NOT WIN32)
  check_cxx_compiler_flag(-fno-pie TOLM_HAS_NO_PIE_COMPILE)
  check_linker_flag(CXX -no-pie TOLM_HAS_NO_PIE_LINK)
  if(TOLM_HAS_NO_PIE_COMPILE AND TOLM_HAS_NO_PIE_LINK)
    set(CMAKE_POSITION_INDEPENDENT_CODE OFF)
    add_compile_options(-fno-pie)
    add_link_options(-no-pie)
  endif()
endif()

# A static Release engine on Linux: every helper process is a new start of
# the program, and the dynamic loader's work was most of a start's processor
# time. A static link is fixed-address by itself (-no-pie would go unused).
function(tolm_link_statically target)
  if(tolm_release_build AND NOT WIN32)
    check_linker_flag(CXX "-static" TOLM_HAS_STATIC_LINK)
    if(TOLM_HAS_STATIC_LINK)
      get_target_property(link_options ${target} LINK_OPTIONS)
      if(NOT link_options)
        set(link_options "")
      endif()
      list(REMOVE_ITEM link_options -no-pie)
      list(APPEND link_options -static)
      set_target_properties(${target} PROPERTIES LINK_OPTIONS "${link_options}")
    endif()
  endif()
endfunction()

if(tolm_release_build)
  check_ipo_supported(RESULT TOLM_HAS_LTO LANGUAGES CXX)
  if(TOLM_HAS_LTO)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
    # Clang's default here is thin LTO; the whole-program form measured faster.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      set(CMAKE_CXX_COMPILE_OPTIONS_IPO -flto=full)
    endif()
  endif()
endif()
set(tolm_clang OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(tolm_clang ON)
endif()

# Profile-guided optimisation (GCC 11 or later, for its profile prefix path):
# an instrumented copy of the engine is built in pgo/build, runs the bench, and
# the engine is then compiled with that profile. The profile names its files by
# the object paths below each build's own directory, so both builds match.
set(tolm_pgo OFF)
# Clang writes its raw profile where LLVM_PROFILE_FILE says (set for the bench
# run below) and reads the merged one.
if(TOLM_PROFILE_GENERATE AND tolm_clang)
  add_compile_options(-fprofile-instr-generate)
  add_link_options(-fprofile-instr-generate)
elseif(TOLM_PROFILE_GENERATE)
  add_compile_options(-fprofile-generate=${TOLM_PROFILE_GENERATE} -fprofile-prefix-path=${CMAKE_BINARY_DIR})
  add_link_options(-fprofile-generate=${TOLM_PROFILE_GENERATE})
elseif(TOLM_PGO AND tolm_release_build AND tolm_clang)
  string(REGEX MATCH "^[0-9]+" tolm_clang_major "${CMAKE_CXX_COMPILER_VERSION}")
  tolm_find_profdata(${tolm_clang_major})
  if(TOLM_LLVM_PROFDATA)
    set(tolm_pgo ON)
  endif()
elseif(TOLM_PGO AND tolm_release_build AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
       AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 11)
  set(tolm_pgo ON)
endif()

# Compiles the given targets with the bench profile, which is made first.
function(tolm_use_profile)
  if(NOT tolm_pgo)
    return()
  endif()
  set(pgo_dir ${CMAKE_BINARY_DIR}/pgo)
  set(profile_dir ${pgo_dir}/profile)
  set(stamp ${pgo_dir}/profile.stamp)
  file(GLOB_RECURSE profiled_inputs CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/board/* ${CMAKE_SOURCE_DIR}/eval/* ${CMAKE_SOURCE_DIR}/search/*
    ${CMAKE_SOURCE_DIR}/parallel/* ${CMAKE_SOURCE_DIR}/platform/* ${CMAKE_SOURCE_DIR}/driver/*
    ${CMAKE_SOURCE_DIR}/cmake/*)
  list(APPEND profiled_inputs ${CMAKE_SOURCE_DIR}/CMakeLists.txt)
  cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
  # On a shared machine the profiling build can be held to fewer jobs.
  set(TOLM_PGO_JOBS ${cores} CACHE STRING "Build jobs of the profiling build")
  mark_as_advanced(TOLM_PGO_JOBS)
  set(merge_profile "")
  if(tolm_clang)
    set(merge_profile COMMAND ${TOLM_LLVM_PROFDATA} merge -output=${profile_dir}/bench.profdata ${profile_dir}/bench.profraw)
  endif()
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${profile_dir}
    COMMAND ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR} -B ${pgo_dir}/build -G ${CMAKE_GENERATOR}
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER} -DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}
      -DTOLM_TESTS=OFF -DTOLM_PGO=OFF -DTOLM_PORTABLE=${TOLM_PORTABLE} -DTOLM_WERROR=${TOLM_WERROR}
      -DTOLM_PROFILE_GENERATE=${profile_dir}
    # Its own job count: the outer make does not share its job server with custom commands.
    COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS
      ${CMAKE_COMMAND} --build ${pgo_dir}/build --target tolm --parallel ${TOLM_PGO_JOBS}
    COMMAND ${CMAKE_COMMAND} -E env LLVM_PROFILE_FILE=${profile_dir}/bench.profraw ${pgo_dir}/build/tolm bench
    ${merge_profile}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${profiled_inputs}
    COMMENT "Profile for the optimised build: instrumented engine, bench run"
    VERBATIM)
  add_custom_target(tolm_profile DEPENDS ${stamp})
  foreach(target ${ARGN})
    add_dependencies(${target} tolm_profile)
    # Objects not linked into the bench binary have no profile; that is expected.
    if(tolm_clang)
      target_compile_options(${target} PRIVATE -fprofile-instr-use=${profile_dir}/bench.profdata
        -Wno-profile-instr-unprofiled -Wno-profile-instr-out-of-date)
    else()
      target_compile_options(${target} PRIVATE
        -fprofile-use=${profile_dir} -fprofile-prefix-path=${CMAKE_BINARY_DIR} -Wno-missing-profile)
    endif()
    get_target_property(sources ${target} SOURCES)
    set_property(SOURCE ${sources} APPEND PROPERTY OBJECT_DEPENDS ${stamp})
  endforeach()
endfunction()
