// How long the randomised and stress tests run. By default a round sized for
// CI's small machine; with KITE_SOAK=1 in the environment the long round,
// for a local soak before a risky change lands. Either way the same tests run
// with the same checks and the same seeds of past findings: only the number
// of fresh random cases or operations differs.
#pragma once

#include <cstdlib>
#include <cstring>

namespace kite {
namespace test {

inline bool SoakRun() {
    const char* value = std::getenv("KITE_SOAK");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

// `quick` in an ordinary run, `soak` under KITE_SOAK.
template <typename T>
T SoakCount(T quick, T soak) {
    return SoakRun() ? soak : quick;
}

}  // namespace test
}  // namespace kite
