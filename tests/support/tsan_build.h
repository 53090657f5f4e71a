// KITE_TEST_TSAN: 1 in a ThreadSanitizer build, else 0; tests whose figures
// that runtime changes (its own operator new, its resident shadow memory)
// leave those figures out there. GCC names such a build with
// __SANITIZE_THREAD__; clang (before 15) only answers __has_feature.
#pragma once

#ifndef KITE_TEST_TSAN
#if defined(__SANITIZE_THREAD__)
#define KITE_TEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KITE_TEST_TSAN 1
#endif
#endif
#endif
#ifndef KITE_TEST_TSAN
#define KITE_TEST_TSAN 0
#endif
