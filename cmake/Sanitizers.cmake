# REELPREP_SANITIZE: compile and link every target with a sanitizer set.
#   address: AddressSanitizer (with LeakSanitizer) + UndefinedBehaviorSanitizer; undefined
#            behaviour aborts like a memory error does, so no test can pass over a report.
#   thread:  ThreadSanitizer. Debian's Qt is not built for it; see docs/developing.md for what it reports.
# REELPREP_SANITIZER_ENVIRONMENT holds the runtime options the tests run with.
set(REELPREP_SANITIZER_ENVIRONMENT "")
if(REELPREP_SANITIZE STREQUAL "")
    return()
elseif(REELPREP_SANITIZE STREQUAL "address")
    set(reelprep_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined)
    set(REELPREP_SANITIZER_ENVIRONMENT
        "ASAN_OPTIONS=detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
        "UBSAN_OPTIONS=print_stacktrace=1")
elseif(REELPREP_SANITIZE STREQUAL "thread")
    set(reelprep_sanitize_flags -fsanitize=thread)
    # QProcess starts children with vfork semantics, which TSan takes for a fork of a
    # multi-threaded process; without this it kills the test at the next thread start.
    set(REELPREP_SANITIZER_ENVIRONMENT "TSAN_OPTIONS=die_after_fork=0:second_deadlock_stack=1")
else()
    message(FATAL_ERROR "REELPREP_SANITIZE must be empty, address or thread, not "
                        "'${REELPREP_SANITIZE}'")
endif()
# Whole stacks in the reports.
list(APPEND reelprep_sanitize_flags -fno-omit-frame-pointer)
add_compile_options(${reelprep_sanitize_flags})
add_link_options(${reelprep_sanitize_flags})
