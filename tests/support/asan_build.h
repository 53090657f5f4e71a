// KITE_TEST_HEAP_HOOKS: defined in an AddressSanitizer build, whose
// allocator the tests' heap counters read. GCC names such a build with
// __SANITIZE_ADDRESS__; clang (before 15) only answers __has_feature.
#pragma once

#ifndef KITE_TEST_HEAP_HOOKS
#if defined(__SANITIZE_ADDRESS__)
#define KITE_TEST_HEAP_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KITE_TEST_HEAP_HOOKS 1
#endif
#endif
#endif
