// CCNodeLoaderLibrary: the node loaders by the class name a ".ccbi" record
// carries. The library holds one reference on every loader it stores; a name
// keeps the first loader registered under it.
#pragma once

#include <map>
#include <string>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/cocoa/CCObject.h"

namespace kite {
namespace extension {

class CCNodeLoader;

class CCNodeLoaderLibrary : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();

    CCNodeLoaderLibrary() = default;
    ~CCNodeLoaderLibrary() override;
    CCNodeLoaderLibrary(const CCNodeLoaderLibrary&) = delete;
    CCNodeLoaderLibrary& operator=(const CCNodeLoaderLibrary&) = delete;

    // A new autoreleased empty library.
    static CCNodeLoaderLibrary* library();
    // The shared library, made with the default loaders on first use.
    static CCNodeLoaderLibrary* sharedCCNodeLoaderLibrary();
    static void purgeSharedCCNodeLoaderLibrary();
    // A new autoreleased library with the default loaders.
    static CCNodeLoaderLibrary* newDefaultCCNodeLoaderLibrary();

    // The fourteen node classes a document may name, from "CCNode" to
    // "CCParticleSystemQuad".
    void registerDefaultCCNodeLoaders();
    void registerCCNodeLoader(const char* className, CCNodeLoader* loader);
    void unregisterCCNodeLoader(const char* className);
    CCNodeLoader* getCCNodeLoader(const char* className) const;
    void purge(bool releaseCCNodeLoaders);
    unsigned int getLoaderCount() const { return static_cast<unsigned int>(m_loaders.size()); }

private:
    std::map<std::string, CCNodeLoader*> m_loaders;
};

}  // namespace extension
}  // namespace kite
