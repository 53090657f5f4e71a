/*
 * Each name is the prefix, then the current counter, then "_split_", and the counter is advanced
 * afterwards: prefix "n" with counter 1 gives "n1_split_".
 */
#include "kite/animation/NameGenerator.h"

namespace kite {

std::string NameGenerator::generate() {
    std::string name = m_prefix;
    name += std::to_string(m_counter);
    name += "_split_";
    ++m_counter;
    return name;
}

}  // namespace kite
