// Stand-ins for the pooled classes of later layers: a polymorphic base with
// a pool, a subclass that fits the base's slots and one that does not, a
// plain value type, and a class with a locked pool that two threads share.
#pragma once

#include <cstdint>

#include "enginesrc/common/memory/classmempool.h"

namespace kite {
namespace test {

class PooledBase {
public:
    KITE_MEM_POOL_DECLARE();

    PooledBase() { ++s_constructed; }
    virtual ~PooledBase() = default;

    static inline int s_constructed = 0;
    int32_t values[6] = {};
};

// Adds nothing: fits the base pool's slots.
class SameSizeChild : public PooledBase {};

// 16 bytes larger than its base: must stay out of the base pool.
class LargerChild : public PooledBase {
public:
    unsigned char extra[16] = {};
};

struct PooledValue {
    KITE_MEM_POOL_DECLARE();

    float x;
    float y;
};

class LockedJob {
public:
    KITE_MEM_POOL_DECLARE();

    explicit LockedJob(uint32_t sequence) : sequence(sequence), check(~sequence) {}
    virtual ~LockedJob() = default;

    uint32_t sequence;
    uint32_t check;
};

extern MemPoolEx g_PooledBase_mem_pool;
extern MemPoolEx g_PooledValue_mem_pool;
extern MemPoolEx g_LockedJob_mem_pool;

// Made by a static initialiser of another file, before main.
extern PooledValue* g_early_value;

}  // namespace test
}  // namespace kite
