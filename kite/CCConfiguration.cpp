/*
 * Reads the current GL context's limits and extension list once, logs them, and answers the
 * texture code's questions from the stored values. The first sharedConfiguration() creates the
 * object and runs init(), which fills every field from glGet calls. checkForGLExtension looks
 * first in the names added by the test seam, then in GL's own extension string.
 * purgeConfiguration() releases the object and clears the pointer, so the next
 * sharedConfiguration() reads GL again and the test seams are gone.
 */
#include "kite/CCConfiguration.h"

#include <GLES2/gl2.h>

#include <cstring>

#include "kite/platform/CCCommon.h"

namespace kite {

namespace {
// GL_MAX_SAMPLES_APPLE: multisampling limit of the iOS extension. Contexts
// without the extension answer GL_INVALID_ENUM and leave the value alone.
const GLenum kMaxSamplesApple = 0x8D57;

// The singleton: set by the first sharedConfiguration() and cleared by purgeConfiguration(); null
// between a purge and the next call.
CCConfiguration* s_sharedConfiguration = nullptr;

const char* YesNo(bool b) { return b ? "YES" : "NO"; }

// Never returns null: without a current context, or on error, glGetString gives null, and the log
// lines get empty text instead of a null passed to %s.
const char* GLString(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}
}  // namespace

const char* kiteVersion() { return "kite-2.1beta3-2.1.0"; }

CCConfiguration::CCConfiguration()
    : m_nMaxTextureSize(0),
      m_bSupportsPVRTC(false),
      m_bSupportsNPOT(false),
      m_bSupportsBGRA8888(false),
      m_bSupportsDiscardFramebuffer(false),
      m_bSupportsShareableVAO(false),
      m_nMaxSamplesAllowed(0),
      m_nMaxTextureUnits(0),
      m_pGlExtensions(nullptr) {}

// Lazy: no GL call happens before the first caller, which is why that caller needs a current
// context; init() always returns true, so its result is not checked.
CCConfiguration* CCConfiguration::sharedConfiguration() {
    if (!s_sharedConfiguration) {
        s_sharedConfiguration = new CCConfiguration();
        s_sharedConfiguration->init();
    }
    return s_sharedConfiguration;
}

// Release, not delete: the object is reference counted. The pointer is cleared even when already
// null, so a second purge does nothing.
void CCConfiguration::purgeConfiguration() {
    if (s_sharedConfiguration) s_sharedConfiguration->release();
    s_sharedConfiguration = nullptr;
}

bool CCConfiguration::init() {
    CCLog(kLogInfo, "kite: GL_VENDOR:     %s", GLString(GL_VENDOR));
    CCLog(kLogInfo, "kite: GL_RENDERER:   %s", GLString(GL_RENDERER));
    CCLog(kLogInfo, "kite: GL_VERSION:    %s", GLString(GL_VERSION));

    // Kept as GL's pointer, not copied; it may be null, which checkForGLExtension tests before
    // searching.
    m_pGlExtensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &m_nMaxTextureSize);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &m_nMaxTextureUnits);
    glGetIntegerv(kMaxSamplesApple, &m_nMaxSamplesAllowed);
    // Leave no error behind for the next caller of glGetError (GL keeps one
    // flag per kind of error, so a few reads empty it).
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }

    m_bSupportsPVRTC = checkForGLExtension("GL_IMG_texture_compression_pvrtc");
    m_bSupportsNPOT = true;
    m_bSupportsBGRA8888 = checkForGLExtension("GL_IMG_texture_format_BGRA888");
    m_bSupportsDiscardFramebuffer = checkForGLExtension("GL_EXT_discard_framebuffer");
    m_bSupportsShareableVAO = checkForGLExtension("vertex_array_object");

    CCLog(kLogInfo, "kite: GL_MAX_TEXTURE_SIZE: %d", m_nMaxTextureSize);
    CCLog(kLogInfo, "kite: GL_MAX_TEXTURE_UNITS: %d", m_nMaxTextureUnits);
    CCLog(kLogInfo, "kite: GL supports PVRTC: %s", YesNo(m_bSupportsPVRTC));
    CCLog(kLogInfo, "kite: GL supports BGRA8888 textures: %s", YesNo(m_bSupportsBGRA8888));
    CCLog(kLogInfo, "kite: GL supports NPOT textures: %s", YesNo(m_bSupportsNPOT));
    CCLog(kLogInfo, "kite: GL supports discard_framebuffer: %s", YesNo(m_bSupportsDiscardFramebuffer));
    CCLog(kLogInfo, "kite: GL supports shareable VAO: %s", YesNo(m_bSupportsShareableVAO));
    CCLog(kLogInfo, "kite: compiled with Profiling Support: %s", "NO");
    return true;
}

bool CCConfiguration::checkForGLExtension(const std::string& searchName) const {
    // The test names are a space-joined list searched as a substring, so after
    // addGLExtensionForTest("GL_EXT_foo") a search for "EXT_foo" is also true; the GL string is
    // searched the same way.
    if (!m_extraExtensions.empty() && m_extraExtensions.find(searchName) != std::string::npos) return true;
    return m_pGlExtensions && std::strstr(m_pGlExtensions, searchName.c_str()) != nullptr;
}

}  // namespace kite
