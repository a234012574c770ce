#pragma once

#include <cstdio>
#include <cstdlib>

// What a fuzz target asserts of the code under test. A broken promise ends the run as a crash
// does, so that libFuzzer keeps the input that broke it.
inline void fuzzCheck(bool holds, const char* promise) {
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", promise);
        std::abort();
    }
}
