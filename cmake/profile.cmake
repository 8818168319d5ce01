# Profile-guided optimisation of the translator (GCC, optimised builds). An instrumented
# translator is built from this same source tree into pgo-training/ of the build directory
# (the translator alone), translates the system unit and the training units of
# bench/training (cmake/train_profile.cmake), and the counts it leaves in pgo-profile/
# guide the optimisation of the translator's libraries and of v02c here. The profile changes
# how the code is laid out and inlined, never what it computes: outputs are those of a build
# without it, which the tests check as they check any build.
#
# Both builds name a profile by the object's path below their own build directory
# (-fprofile-prefix-path), so the counts of pgo-training/CMakeFiles/v02_lexer.dir/... guide
# CMakeFiles/v02_lexer.dir/... here. Code that the training never ran is optimised as
# without a profile (-fprofile-partial-training), so a rarely used switch does not run slower.
#
# Included by the top-level CMakeLists.txt with V02C_LAYERS set; does nothing unless V02C_PGO.

if(NOT V02C_PGO)
  return()
endif()

include(ExternalProject)
set(V02C_PROFILE_DIR ${CMAKE_BINARY_DIR}/pgo-profile)
set(V02C_TRAINING_DIR ${CMAKE_BINARY_DIR}/pgo-training)
set(V02C_TRAINING_EXE ${V02C_TRAINING_DIR}/v02c)
set(V02C_PROFILE_STAMP ${V02C_PROFILE_DIR}/trained.stamp)

ExternalProject_Add(v02c_instrumented
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${V02C_TRAINING_DIR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
             -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
             -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}
             -DV02C_WERROR=${V02C_WERROR}
             -DV02C_TRANSLATOR_ONLY=ON
             -DV02C_PGO=OFF
             -DV02C_PROFILE_GENERATE=${V02C_PROFILE_DIR}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${V02C_TRAINING_EXE})

file(GLOB v02c_training_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/training/*.v02)
add_custom_command(
  OUTPUT ${V02C_PROFILE_STAMP}
  COMMAND ${CMAKE_COMMAND} -DV02C=${V02C_TRAINING_EXE} -DPROFILE_DIR=${V02C_PROFILE_DIR}
          -DWORK_DIR=${V02C_TRAINING_DIR}/runs -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
          -DSTAMP=${V02C_PROFILE_STAMP} -P ${CMAKE_SOURCE_DIR}/cmake/train_profile.cmake
  DEPENDS v02c_instrumented ${V02C_TRAINING_EXE} ${CMAKE_SOURCE_DIR}/cmake/train_profile.cmake
          ${CMAKE_SOURCE_DIR}/rtl/system.v02 ${v02c_training_sources}
  COMMENT "Training the translator's profile"
  VERBATIM)
add_custom_target(v02c_profile DEPENDS ${V02C_PROFILE_STAMP})

set(v02c_profile_use -fprofile-use -fprofile-dir=${V02C_PROFILE_DIR}
    -fprofile-prefix-path=${CMAKE_BINARY_DIR} -fprofile-partial-training -Wno-missing-profile)
set(v02c_guided_targets v02c)
foreach(layer IN LISTS V02C_LAYERS)
  list(APPEND v02c_guided_targets v02_${layer})
endforeach()
foreach(target IN LISTS v02c_guided_targets)
  target_compile_options(${target} PRIVATE ${v02c_profile_use})
  add_dependencies(${target} v02c_profile)
  # A new profile recompiles every object that it guides.
  get_target_property(target_sources ${target} SOURCES)
  set_source_files_properties(${target_sources} TARGET_DIRECTORY ${target}
                              PROPERTIES OBJECT_DEPENDS ${V02C_PROFILE_STAMP})
endforeach()
