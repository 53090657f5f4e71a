// NameGenerator: unique names of the form prefix + counter + "_split_".
// The counter is 64-bit and starts at 1, so names never repeat in a process.
// The "_split_" ending keeps a name from being a prefix of another one of
// the same generator.
#pragma once

#include <cstdint>
#include <string>

namespace kite {

class NameGenerator {
public:
    explicit NameGenerator(const std::string& prefix) : m_prefix(prefix) {}

    std::string generate();
    uint64_t GetNext() const { return m_counter; }

private:
    std::string m_prefix;
    uint64_t m_counter = 1;
};

}  // namespace kite
