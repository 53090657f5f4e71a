/*
 * Stores one hook set per slot in a file-level table. Registering overwrites the slot, clearing
 * resets every slot to all-null hooks, and reading an out-of-range slot returns one shared
 * all-null set.
 */
#include "kite/CCEngineServices.h"

namespace kite {

namespace {
CCEngineService s_services[kCCServiceSlotCount];

bool Valid(CCEngineServiceSlot slot) { return slot >= 0 && slot < kCCServiceSlotCount; }
}  // namespace

void CCRegisterEngineService(CCEngineServiceSlot slot, const CCEngineService& service) {
    if (Valid(slot)) s_services[slot] = service;
}

const CCEngineService& CCGetEngineService(CCEngineServiceSlot slot) {
    static const CCEngineService none;
    return Valid(slot) ? s_services[slot] : none;
}

void CCClearEngineServices() {
    for (CCEngineService& service : s_services) service = CCEngineService();
}

}  // namespace kite
