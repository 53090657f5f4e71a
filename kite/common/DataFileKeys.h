// The cipher keys of the files the client reads from the update server and
// writes for itself: script packages (and the update's difference list, which
// travels in the same container) and cookie files. The engine and the fixture
// writers in tools/ both take them from here, so a package written by the
// tools opens in the engine.
//
// The keys are derived when first asked for rather than written out as
// constants, so they do not sit in the binary as plain words. Internal: no
// script or file ever carries them.
#pragma once

#include <cstdint>

#include "kite/common/CCDataEncrypt.h"

namespace kite {

// Script packages (".pak") and the difference list: the index and every body.
inline uint32_t ScriptPackageKey() {
    static const uint32_t key = DataEncrypt::HashString(3, "kite/scriptspak/data") ^ 0x5A17C0DEu;
    return key;
}

// Cookie files (".cfg"): the compressed source text.
inline uint32_t CookieFileKey() {
    static const uint32_t key = DataEncrypt::HashString(3, "kite/cookies/cfg") ^ 0x0C00C1E5u;
    return key;
}

}  // namespace kite
