// The one way a fuzz target reports a broken property: name it and abort, so that
// libFuzzer keeps the input and a replay run fails.
#pragma once

#include <cstdio>
#include <cstdlib>

#define TESMORO_FUZZ_REQUIRE(condition)                                                           \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (false)
