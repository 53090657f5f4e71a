// CCConfiguration: what the OpenGL ES context can do, read once and logged.
//
// The texture code asks it for the largest texture and the supported formats.
// Extension checks are substring tests on the context's extension string, so a
// longer extension name that contains the asked one also matches. NPOT
// textures are always reported as supported (ES 2.0 allows them with clamped,
// unmipmapped use, which is how the engine uses them).
//
// The first sharedConfiguration() must come with a current GL context.
// Main thread only.
#pragma once

#include <string>

#include "kite/cocoa/CCObject.h"

namespace kite {

// The engine's version text, logged by the director at start.
const char* kiteVersion();

class CCConfiguration : public CCObject {
public:
    static CCConfiguration* sharedConfiguration();
    // Releases the singleton; the next sharedConfiguration() reads GL again.
    static void purgeConfiguration();

    bool init();

    int getMaxTextureSize() const { return m_nMaxTextureSize; }
    int getMaxTextureUnits() const { return m_nMaxTextureUnits; }
    int getMaxSamplesAllowed() const { return m_nMaxSamplesAllowed; }
    bool supportsPVRTC() const { return m_bSupportsPVRTC; }
    bool supportsNPOT() const { return m_bSupportsNPOT; }
    bool supportsBGRA8888() const { return m_bSupportsBGRA8888; }
    bool supportsDiscardFramebuffer() const { return m_bSupportsDiscardFramebuffer; }
    bool supportsShareableVAO() const { return m_bSupportsShareableVAO; }

    // True when the extension string exists and contains the name, or the
    // name was added below.
    bool checkForGLExtension(const std::string& searchName) const;

    // Test seams, for paths of devices Mesa does not stand for: NPOT
    // textures reported as unsupported, and extension names reported as
    // present. purgeConfiguration forgets both.
    void setSupportsNPOTForTest(bool supported) { m_bSupportsNPOT = supported; }
    void addGLExtensionForTest(const std::string& name) { m_extraExtensions += " " + name; }

private:
    CCConfiguration();

    int m_nMaxTextureSize;
    bool m_bSupportsPVRTC;
    bool m_bSupportsNPOT;
    bool m_bSupportsBGRA8888;
    bool m_bSupportsDiscardFramebuffer;
    bool m_bSupportsShareableVAO;
    int m_nMaxSamplesAllowed;
    int m_nMaxTextureUnits;
    const char* m_pGlExtensions;  // owned by GL
    std::string m_extraExtensions;
};

}  // namespace kite
