# One fuzzer as the fuzz stage runs it: every input of the corpus (the seeds
# and every input that ever failed) replayed, then a bounded exploration
# from a fixed seed. The work folder, where libFuzzer keeps the inputs it
# finds, is emptied first, so each run starts from the committed corpus
# alone and two runs of the same code give the same answer.
#   cmake -DFUZZER=<program> -DCORPUS=<dir> -DWORK=<dir> -DARTIFACTS=<dir>
#         -DSEED=<n> -DRUNS=<n> -P run_fuzzer.cmake
foreach(variable FUZZER CORPUS WORK ARTIFACTS SEED RUNS)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "run_fuzzer.cmake needs -D${variable}=...")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}" "${ARTIFACTS}")
file(MAKE_DIRECTORY "${WORK}" "${ARTIFACTS}")
# -reload=0: libFuzzer otherwise rereads the work folder every second, and
# when that happens changes the course of the run with the machine's speed.
# -timeout is a deadline for a hang, kept generous: an input's time depends
# on how busy the machine is, its outcome must not.
# Without address randomization where the system allows it: comparisons of
# addresses steer libFuzzer too, and they would differ from run to run.
set(same_addresses)
find_program(SETARCH setarch)
if(SETARCH)
  execute_process(COMMAND "${SETARCH}" -R true RESULT_VARIABLE setarch_result OUTPUT_QUIET ERROR_QUIET)
  if(setarch_result EQUAL 0)
    set(same_addresses "${SETARCH}" -R)
  endif()
endif()
execute_process(COMMAND ${same_addresses} "${FUZZER}" -seed=${SEED} -runs=${RUNS} -reload=0 -rss_limit_mb=2048 -timeout=60
                        -artifact_prefix=${ARTIFACTS}/ -print_final_stats=1 "${WORK}" "${CORPUS}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${result}); the input is in ${ARTIFACTS}/. Once fixed, add it to "
                      "${CORPUS} as crash-<what it is>.")
endif()
