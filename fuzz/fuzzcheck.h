// What every fuzz target does with what a decoder gives back: checks that end the run as a finding
// when they fail, and a look at every returned byte, so that the address sanitizer reports any
// byte that is not inside a live allocation of the right size.
#pragma once

#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// A failed check is told on the sanitizers' report channel, which the fuzzer keeps open when it
// closes the decoders' standard error (-close_fd_mask).
inline void fuzzCheck(bool ok, const char* what) {
    if (!ok) {
        char line[200];
        std::snprintf(line, sizeof line, "fuzz check failed: %s", what);
        __sanitizer_report_error_summary(line);
        std::abort();
    }
}

// Every byte of [p, p + size) must be addressable. The sanitizer checks the whole range at once
// (what a read of each byte would check, at a fraction of the cost); the first bad byte is then
// read the ordinary way, so that the report names it and its allocation.
inline void readAll(const void* p, size_t size) {
    if (size == 0) {
        return;
    }
    if (const void* bad = __asan_region_is_poisoned(const_cast<void*>(p), size)) {
        const volatile uint8_t byte = *static_cast<const volatile uint8_t*>(bad);
        (void)byte;
        fuzzCheck(false, "returned memory that is not addressable");
    }
}

// The OR of `count` words: for value checks over memory readAll has already vouched for, without
// the sanitizers' checks on every word.
__attribute__((no_sanitize("address", "undefined"))) inline uint32_t orOfWords(
    const uint32_t* words, size_t count) {
    uint32_t any = 0;
    for (size_t i = 0; i < count; ++i) {
        any |= words[i];
    }
    return any;
}
