/*
 * Defines the storage of the three test pools the doubles' header declares; only LockedJob's pool
 * is the locked kind.
 */
#include "tests/enginesrc/common/memory/pooled_doubles.h"

namespace kite {
namespace test {

KITE_MEM_POOL_DEFINE(PooledBase, 8);
KITE_MEM_POOL_DEFINE(PooledValue, 64);
KITE_MEM_POOL_DEFINE_LOCKED(LockedJob, 64);

}  // namespace test
}  // namespace kite
