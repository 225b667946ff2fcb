# Registers the cases of one GoogleTest executable with ctest, run by ctest before the tests (tests/CMakeLists.txt
# includes it through the directory's TEST_INCLUDE_FILES): one test per suite, named "Suite.*" and run as
# --gtest_filter=Suite.*, so that the cases of a suite share one start of the program (the sanitizers' and
# Qt's); the suites named in ISOLATED_SUITES keep one test, and one process, per case ("Suite.Case"). Every case
# is also registered on its own under the label "case" (left out of the ci preset): scripts/test.sh reruns a
# failed suite's cases one by one, by name. A suite's COST is its number of cases, so the larger suites start
# first.
#
# Variables: TEST_EXECUTABLE, TEST_WORKING_DIR, TEST_ENVIRONMENT, CASE_TIMEOUT, SUITE_TIMEOUT, ISOLATED_SUITES,
# DISCOVERY_TIMEOUT, CTEST_FILE (the file written).

function(vyn_quoted out value)
    set(guard "=")
    while(value MATCHES "\\]${guard}\\]")
        string(APPEND guard "=")
    endwhile()
    set(${out} "[${guard}[${value}]${guard}]" PARENT_SCOPE)
endfunction()

execute_process(
    COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
    WORKING_DIRECTORY "${TEST_WORKING_DIR}"
    TIMEOUT ${DISCOVERY_TIMEOUT}
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_errors
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}${listing_errors}")
endif()

# "Suite." (or "Prefix/Suite.  # TypeParam = ...") starts a suite; "  Case" (or "  Case/name  # GetParam() = ...")
# is one of its cases. Only letters, digits, "_" and "/" make a name; the comments are dropped.
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "[" "" listing "${listing}")
string(REPLACE "]" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(suite "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z0-9_/]+)\\.( .*)?$")
        set(suite "${CMAKE_MATCH_1}")
        string(MAKE_C_IDENTIFIER "${suite}" key)
        list(APPEND suites "${suite}")
        set(cases_${key})
    elseif(line MATCHES "^  ([A-Za-z0-9_/]+)( .*)?$" AND NOT suite STREQUAL "")
        list(APPEND cases_${key} "${CMAKE_MATCH_1}")
    endif()
endforeach()

vyn_quoted(executable "${TEST_EXECUTABLE}")
vyn_quoted(directory "${TEST_WORKING_DIR}")
set(environment)
foreach(variable IN LISTS TEST_ENVIRONMENT)
    vyn_quoted(quoted "${variable}")
    string(APPEND environment " ${quoted}")
endforeach()
set(common "WORKING_DIRECTORY ${directory} ENVIRONMENT${environment}")
# A case that skips itself shows as skipped; a suite fails or passes by its exit code alone, whatever cases
# it skipped, so that a skipped case never hides a failed one beside it.
set(skipped "SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")

set(script "")
foreach(suite IN LISTS suites)
    string(MAKE_C_IDENTIFIER "${suite}" key)
    set(cases ${cases_${key}})
    list(LENGTH cases count)
    if(count EQUAL 0)
        continue()
    endif()
    list(FIND ISOLATED_SUITES "${suite}" isolated)
    if(isolated EQUAL -1)
        set(label case)
    else()
        set(label isolated)
    endif()
    foreach(case IN LISTS cases)
        set(name "${suite}.${case}")
        string(APPEND script "add_test(${name} ${executable} --gtest_filter=${name} --gtest_also_run_disabled_tests)\n"
            "set_tests_properties(${name} PROPERTIES LABELS ${label} TIMEOUT ${CASE_TIMEOUT} ${skipped} ${common})\n")
    endforeach()
    if(isolated EQUAL -1)
        # The cases run one after the other, each within the time one case is given alone; a suite hangs no longer
        # than SUITE_TIMEOUT.
        math(EXPR timeout "${CASE_TIMEOUT} * ${count}")
        if(timeout GREATER SUITE_TIMEOUT)
            set(timeout ${SUITE_TIMEOUT})
        endif()
        set(name "${suite}.*")
        string(APPEND script "add_test(${name} ${executable} --gtest_filter=${name} --gtest_also_run_disabled_tests)\n"
            "set_tests_properties(${name} PROPERTIES LABELS suite COST ${count} TIMEOUT ${timeout} ${common})\n")
    endif()
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
