// Linked ahead of the file that defines the pools, so its static
// initialiser runs first: the pool it allocates from must already be usable
// (constant-initialised) and must not be reset afterwards.
#include "tests/enginesrc/common/memory/pooled_doubles.h"

namespace kite {
namespace test {

PooledValue* g_early_value = new PooledValue{1.5f, -2.5f};

}  // namespace test
}  // namespace kite
