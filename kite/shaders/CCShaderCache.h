// CCShaderCache: the engine's built-in shader programs, by key.
//
// The director purges it when it ends; the programs themselves grow here with
// the shader layer.
#pragma once

#include "kite/cocoa/CCObject.h"

namespace kite {

class CCShaderCache : public CCObject {
public:
    static CCShaderCache* sharedShaderCache();
    // Releases the cache; the next sharedShaderCache builds a fresh one.
    static void purgeSharedShaderCache();

    bool init() { return true; }

private:
    CCShaderCache() {}
};

}  // namespace kite
