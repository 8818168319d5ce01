# The training runs of the profile-guided build (cmake/profile.cmake), run with cmake -P:
# the instrumented translator V02C translates the system unit, then the training units of
# bench/training in the order below (each after the units it imports) with the system unit,
# plain and with -s. The test sources are left out: half of them stop at an error on
# purpose, which would weigh the counts towards the paths of faulty sources. The counts of
# earlier trainings are removed first: they would be merged with these. STAMP is written
# last.
file(GLOB old_counts ${PROFILE_DIR}/*.gcda)
if(old_counts)
  file(REMOVE ${old_counts})
endif()
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(translate source)
  execute_process(COMMAND ${V02C} ${ARGN} -n ${WORK_DIR} ${source}
                  WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE code
                  OUTPUT_QUIET ERROR_QUIET)
  set(last_code ${code} PARENT_SCOPE)
endfunction()

file(COPY ${SOURCE_DIR}/rtl/system.v02 DESTINATION ${WORK_DIR})
translate(${WORK_DIR}/system.v02 -q -y -x -i ${WORK_DIR})
if(NOT last_code EQUAL 0)
  message(FATAL_ERROR "training: the system unit did not translate (exit code ${last_code})")
endif()

set(units TextKit Containers Ledger Calc Canvas Almanac WordFreq)
foreach(unit IN LISTS units)
  foreach(switches IN ITEMS "-q" "-q;-s")
    translate(${SOURCE_DIR}/bench/training/${unit}.v02 ${switches} -i ${WORK_DIR})
    if(NOT last_code EQUAL 0)
      message(FATAL_ERROR "training: ${unit} did not translate (exit code ${last_code})")
    endif()
  endforeach()
endforeach()

file(WRITE ${STAMP} "trained\n")
