/*
 * Keeps a CPU array of quads and a fixed index array in step with a GL vertex buffer and index
 * buffer, and draws any run of quads with one glDrawElements. The editing methods (update, insert,
 * remove, move, fill) change only the quad array, the quad count and the dirty flag.
 * drawNumberOfQuads uploads the array when the flag is set or the draw reaches past m_uUploaded.
 * Init allocates both arrays, builds the indices, makes the GL objects and subscribes to the
 * foreground event; listenBackToForeground later remakes those GL objects. resizeCapacity tells
 * the registered observer, reallocates both arrays, rebuilds the indices and re-sends both
 * buffers.
 */
#include "kite/textures/CCTextureAtlas.h"

#include <EGL/egl.h>
#include <GLES2/gl2ext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kite/CCDirector.h"
#include "kite/platform/CCCommon.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/support/CCNotificationCenter.h"

namespace kite {

namespace {

const char kForegroundEvent[] = "event_come_to_foreground";
constexpr size_t kQuadBytes = sizeof(ccV3F_C4B_T2F_Quad);
// Six indices per quad: two triangles that share the edge between vertices 4i+1 and 4i+2.
constexpr size_t kIndexBytes = 6 * sizeof(GLushort);
// The attribute stride of 24 and the offsets 0, 12 and 16 used below rely on this layout, so a
// different quad type fails the build here.
static_assert(kQuadBytes == 96, "a quad is four 24-byte vertices");

// The OES entry points, fetched once; null where the driver lacks them.
struct OesEntries {
    PFNGLGENVERTEXARRAYSOESPROC genVertexArrays = nullptr;
    PFNGLDELETEVERTEXARRAYSOESPROC deleteVertexArrays = nullptr;
    PFNGLMAPBUFFEROESPROC mapBuffer = nullptr;
    PFNGLUNMAPBUFFEROESPROC unmapBuffer = nullptr;
};

const OesEntries& Oes() {
    // The lambda runs once, on the first call, so each entry point is looked up and a missing VAO
    // entry is logged only once per process.
    static const OesEntries entries = [] {
        OesEntries e;
        e.genVertexArrays = reinterpret_cast<PFNGLGENVERTEXARRAYSOESPROC>(eglGetProcAddress("glGenVertexArraysOES"));
        e.deleteVertexArrays =
            reinterpret_cast<PFNGLDELETEVERTEXARRAYSOESPROC>(eglGetProcAddress("glDeleteVertexArraysOES"));
        e.mapBuffer = reinterpret_cast<PFNGLMAPBUFFEROESPROC>(eglGetProcAddress("glMapBufferOES"));
        e.unmapBuffer = reinterpret_cast<PFNGLUNMAPBUFFEROESPROC>(eglGetProcAddress("glUnmapBufferOES"));
        if (!e.genVertexArrays) CCLog(kLogWarning, "CCTextureAtlas: no glGenVertexArraysOES, drawing without a VAO");
        return e;
    }();
    return entries;
}

// The engine assertion with the condition's text given apart, for checks
// whose words name a test the unsigned arithmetic here makes differently.
bool Check(bool ok, const char* condition, const char* message) {
    // Nothing aborts: the caller returning on false is what leaves the atlas unchanged, and a
    // check like index >= 0 is left out of the test because it always holds for unsigned values.
    if (!ok) CCLog(kLogError, "assertion failed:(%s) %s", condition, message);
    return ok;
}

}  // namespace

CCTextureAtlas::CCTextureAtlas() = default;

// Arrays first, then GL names; the buffers are deleted only when a name was made, and the VAO
// binding is reset so the state cache does not keep a deleted name.
CCTextureAtlas::~CCTextureAtlas() {
    std::free(m_pQuads);
    std::free(m_pIndices);
    if (m_pBuffersVBO[0] || m_pBuffersVBO[1]) glDeleteBuffers(2, m_pBuffersVBO);
    if (m_uVAOname) {
        if (Oes().deleteVertexArrays) Oes().deleteVertexArrays(1, &m_uVAOname);
        ccGLBindVAO(0);
    }
    // Drops the reference setTexture took; the unsubscribe happens only if init subscribed.
    if (m_pTexture) m_pTexture->release();
    if (m_bObserving) CCNotificationCenter::sharedNotificationCenter()->removeObserver(this, kForegroundEvent);
}

CCTextureAtlas* CCTextureAtlas::create(const char* file, unsigned int capacity) {
    CCTextureAtlas* atlas = new CCTextureAtlas();
    // On failure the object is released rather than autoreleased, so a null return leaves nothing
    // behind.
    if (!atlas->initWithFile(file, capacity)) {
        atlas->release();
        return nullptr;
    }
    atlas->autorelease();
    return atlas;
}

CCTextureAtlas* CCTextureAtlas::createWithTexture(CCTextureBase* texture, unsigned int capacity) {
    CCTextureAtlas* atlas = new CCTextureAtlas();
    if (!atlas->initWithTexture(texture, capacity)) {
        atlas->release();
        return nullptr;
    }
    atlas->autorelease();
    return atlas;
}

bool CCTextureAtlas::initWithFile(const char* file, unsigned int capacity) {
    // A null file is looked up as an empty path, and the cache hook or the file maker decides what
    // that gives.
    CCTextureBase* texture = CCTextureBase::textureFromCache(file ? file : "");
    if (!texture) {
        CCLog(kLogError, "CCTextureAtlas: cannot load texture %s", file ? file : "(null)");
        return false;
    }
    return initWithTexture(texture, capacity);
}

bool CCTextureAtlas::initWithTexture(CCTextureBase* texture, unsigned int capacity) {
    // Checked before anything changes. 16384 quads x 4 vertices = 65536, exactly the values
    // 0..65535 a GLushort index can hold.
    if (capacity > kMaxCapacity) {
        CCLog(kLogError, "CCTextureAtlas: capacity %u is above the %u quads 16-bit indices reach", capacity,
              kMaxCapacity);
        return false;
    }
    m_uCapacity = capacity;
    m_uTotalQuads = 0;
    setTexture(texture);
    // Arrays already present mean an earlier init succeeded, so a second init is refused here.
    if (!KITE_ASSERT(m_pQuads == NULL && m_pIndices == NULL, "")) return false;

    // Capacity 0 still allocates room for one quad and one index block, so the pointers are
    // non-null; calloc zeroes them, and zeroed quads draw as zero-area triangles.
    m_pQuads = static_cast<ccV3F_C4B_T2F_Quad*>(std::calloc(capacity ? capacity : 1, kQuadBytes));
    m_pIndices = static_cast<GLushort*>(std::calloc(capacity ? capacity : 1, kIndexBytes));
    // Freeing null is a no-op, so either allocation may have failed; dropping the texture restores
    // the empty state.
    if (!m_pQuads || !m_pIndices) {
        std::free(m_pQuads);
        std::free(m_pIndices);
        m_pQuads = nullptr;
        m_pIndices = nullptr;
        setTexture(nullptr);
        m_uCapacity = 0;
        return false;
    }
    // The flag also tells the destructor to unsubscribe.
    if (!m_bObserving) {
        CCNotificationCenter::sharedNotificationCenter()->addObserver(
            this, static_cast<SEL_CallFuncO>(&CCTextureAtlas::listenBackToForeground), kForegroundEvent, nullptr);
        m_bObserving = true;
    }
    // Indices come first because setupVBOandVAO copies m_pIndices into the index buffer; dirty is
    // set so the first draw uploads.
    setupIndices();
    setupVBOandVAO();
    m_bDirty = true;
    return true;
}

void CCTextureAtlas::setTexture(CCTextureBase* texture) {
    // Retain before release, so setting the texture already held never drops its last reference in
    // between.
    if (texture) texture->retain();
    if (m_pTexture) m_pTexture->release();
    m_pTexture = texture;
}

ccV3F_C4B_T2F_Quad* CCTextureAtlas::getQuads() {
    // The array is handed out writable, so the atlas assumes it changed and uploads again at the
    // next draw.
    m_bDirty = true;
    return m_pQuads;
}

std::string CCTextureAtlas::description() {
    char text[64];
    std::snprintf(text, sizeof text, "<CCTextureAtlas | totalQuads = %u>", m_uTotalQuads);
    return text;
}

void CCTextureAtlas::listenBackToForeground(CCObject*) {
    // The old names belonged to a context that may be gone: they are left
    // alone, and everything is made and uploaded anew.
    m_uVAOname = 0;
    m_pBuffersVBO[0] = m_pBuffersVBO[1] = 0;
    setupVBOandVAO();
    // setupVBOandVAO set m_uUploaded to the capacity; resetting it and setting dirty makes the
    // next draw send the quads through upload.
    m_uUploaded = 0;
    m_bDirty = true;
}

void CCTextureAtlas::setupIndices() {
    // Quad i owns vertices 4i..4i+3; for example, i = 2 gives 8, 9, 10, 11, 10, 9. The largest
    // base, 4 x 16383 = 65532, plus 3 still fits a GLushort.
    for (unsigned int i = 0; i < m_uCapacity; ++i) {
        GLushort* idx = m_pIndices + i * 6;
        const GLushort base = static_cast<GLushort>(i * 4);
        idx[0] = base;
        idx[1] = static_cast<GLushort>(base + 1);
        idx[2] = static_cast<GLushort>(base + 2);
        idx[3] = static_cast<GLushort>(base + 3);
        idx[4] = static_cast<GLushort>(base + 2);
        idx[5] = static_cast<GLushort>(base + 1);
    }
}

void CCTextureAtlas::setupVBOandVAO() {
    // The VAO is bound first so that the attribute layout and the element-buffer binding below are
    // recorded in it.
    if (Oes().genVertexArrays) {
        Oes().genVertexArrays(1, &m_uVAOname);
        ccGLBindVAO(m_uVAOname);
    }
    glGenBuffers(2, m_pBuffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadBytes * m_uCapacity), m_pQuads, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 24, reinterpret_cast<const void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(16));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(kIndexBytes * m_uCapacity), m_pIndices,
                 GL_STATIC_DRAW);
    // The VAO is unbound before the element buffer is, so unbinding the element buffer does not
    // clear it from the VAO.
    ccGLBindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The whole capacity went up with the buffer's storage.
    m_uUploaded = m_uCapacity;
}

void CCTextureAtlas::mapBuffers() {
    // Unbinding the VAO first keeps the element-buffer bind below from changing what the VAO
    // records; both buffers are re-sent at full capacity into the existing names.
    ccGLBindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadBytes * m_uCapacity), m_pQuads, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(kIndexBytes * m_uCapacity), m_pIndices,
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    m_uUploaded = m_uCapacity;
}

// ---- quads

void CCTextureAtlas::updateQuad(const ccV3F_C4B_T2F_Quad* quad, unsigned int index) {
    // The total grows to cover the written slot: writing index 5 into an atlas with 3 quads makes
    // the total 6, and quads 3 and 4 keep whatever the array held.
    if (!Check(index < m_uCapacity, "index >= 0 && index < m_uCapacity", "updateQuad: Invalid index")) return;
    if (!quad) return;
    if (index + 1 > m_uTotalQuads) m_uTotalQuads = index + 1;
    m_pQuads[index] = *quad;
    m_bDirty = true;
}

void CCTextureAtlas::updateQuads(const ccV3F_C4B_T2F_Quad* quads, unsigned int index, unsigned int amount) {
    if (amount == 0 || !quads) return;
    // The second test catches unsigned wrap: index 4294967295 and amount 2 sum to 1, which would
    // pass the capacity test.
    if (!Check(index + amount <= m_uCapacity && index + amount > index, "index >= 0 && index+amount <= m_uCapacity",
               "updateQuads: Invalid index"))
        return;
    std::memcpy(m_pQuads + index, quads, amount * kQuadBytes);
    if (index + amount > m_uTotalQuads) m_uTotalQuads = index + amount;
    m_bDirty = true;
}

void CCTextureAtlas::insertQuad(const ccV3F_C4B_T2F_Quad* quad, unsigned int index) {
    if (!KITE_ASSERT(index < m_uCapacity, "insertQuadWithTexture: Invalid index")) return;
    // Checked before the total moves, so a full atlas stays as it was.
    if (!KITE_ASSERT(m_uTotalQuads + 1 <= m_uCapacity, "invalid totalQuads")) return;
    if (!quad) return;
    const unsigned int oldTotal = m_uTotalQuads;
    // Opens the slot by shifting quads index..oldTotal-1 up one; with total 3 and index 1, quads 1
    // and 2 move to 2 and 3.
    if (index < oldTotal) std::memmove(m_pQuads + index + 1, m_pQuads + index, (oldTotal - index) * kQuadBytes);
    m_uTotalQuads = oldTotal + 1;
    m_pQuads[index] = *quad;
    m_bDirty = true;
}

void CCTextureAtlas::insertQuads(const ccV3F_C4B_T2F_Quad* quads, unsigned int index, unsigned int amount) {
    if (amount == 0 || !quads) return;
    // The same wrap test as in updateQuads.
    if (!KITE_ASSERT(index + amount <= m_uCapacity && index + amount > index,
                     "insertQuadWithTexture: Invalid index + amount"))
        return;
    if (!KITE_ASSERT(m_uTotalQuads + amount <= m_uCapacity, "invalid totalQuads")) return;
    const unsigned int oldTotal = m_uTotalQuads;
    // The existing quads move up by amount before the copy, so the copy lands in the gap instead
    // of over them.
    if (index < oldTotal)
        std::memmove(m_pQuads + index + amount, m_pQuads + index, (oldTotal - index) * kQuadBytes);
    std::memcpy(m_pQuads + index, quads, amount * kQuadBytes);
    m_uTotalQuads = oldTotal + amount;
    m_bDirty = true;
}

void CCTextureAtlas::insertQuadFromIndex(unsigned int oldIndex, unsigned int newIndex) {
    // Both checks run before either result is used, so a call with two bad indices logs twice.
    const bool newOk = Check(newIndex < m_uTotalQuads, "newIndex >= 0 && newIndex < m_uTotalQuads",
                             "insertQuadFromIndex:atIndex: Invalid index");
    const bool oldOk = Check(oldIndex < m_uTotalQuads, "oldIndex >= 0 && oldIndex < m_uTotalQuads",
                             "insertQuadFromIndex:atIndex: Invalid index");
    if (!newOk || !oldOk || oldIndex == newIndex) return;
    // Saved first because the memmove overwrites its slot. With old 1 and new 3, quads 2..3 move
    // down to 1..2 and the saved quad goes to 3.
    const ccV3F_C4B_T2F_Quad saved = m_pQuads[oldIndex];
    if (newIndex > oldIndex) {
        std::memmove(m_pQuads + oldIndex, m_pQuads + oldIndex + 1, (newIndex - oldIndex) * kQuadBytes);
    } else {
        std::memmove(m_pQuads + newIndex + 1, m_pQuads + newIndex, (oldIndex - newIndex) * kQuadBytes);
    }
    m_pQuads[newIndex] = saved;
    m_bDirty = true;
}

void CCTextureAtlas::removeQuadAtIndex(unsigned int index) {
    if (!KITE_ASSERT(index < m_uTotalQuads, "removeQuadAtIndex: Invalid index")) return;
    // Counts the quads after the removed one: total 5 and index 1 give 3, which move down to slots
    // 1..3.
    const unsigned int after = m_uTotalQuads - index - 1;
    if (after) std::memmove(m_pQuads + index, m_pQuads + index + 1, after * kQuadBytes);
    m_uTotalQuads--;
    m_bDirty = true;
}

void CCTextureAtlas::removeQuadsAtIndex(unsigned int index, unsigned int amount) {
    // The second test catches index + amount wrapping past the unsigned range.
    if (!KITE_ASSERT(index + amount <= m_uTotalQuads && index + amount >= index,
                     "removeQuadAtIndex: index + amount out of bounds"))
        return;
    const unsigned int after = m_uTotalQuads - index - amount;
    if (after) std::memmove(m_pQuads + index, m_pQuads + index + amount, after * kQuadBytes);
    m_uTotalQuads -= amount;
    m_bDirty = true;
}

void CCTextureAtlas::moveQuadsFromIndex(unsigned int oldIndex, unsigned int amount, unsigned int newIndex) {
    const bool newOk = KITE_ASSERT(newIndex + amount <= m_uTotalQuads && newIndex + amount >= newIndex,
                                   "insertQuadFromIndex:atIndex: Invalid index");
    const bool oldOk = KITE_ASSERT(oldIndex < m_uTotalQuads, "insertQuadFromIndex:atIndex: Invalid index");
    // The run itself must lie inside the total as well, or the copy reads
    // past the quads in use.
    if (!newOk || !oldOk || oldIndex == newIndex || amount == 0) return;
    // With old 1, amount 2, new 3 and total 6, quads 3..4 move down to 1..2 and the run lands at
    // 3..4.
    if (!KITE_ASSERT(oldIndex + amount <= m_uTotalQuads && oldIndex + amount >= oldIndex,
                     "moveQuadsFromIndex: run out of bounds"))
        return;
    // The run is copied out because the shift may overwrite it; a failed malloc leaves the atlas
    // untouched.
    ccV3F_C4B_T2F_Quad* run = static_cast<ccV3F_C4B_T2F_Quad*>(std::malloc(amount * kQuadBytes));
    if (!run) return;
    std::memcpy(run, m_pQuads + oldIndex, amount * kQuadBytes);
    if (newIndex > oldIndex) {
        std::memmove(m_pQuads + oldIndex, m_pQuads + oldIndex + amount, (newIndex - oldIndex) * kQuadBytes);
    } else {
        std::memmove(m_pQuads + newIndex + amount, m_pQuads + newIndex, (oldIndex - newIndex) * kQuadBytes);
    }
    std::memcpy(m_pQuads + newIndex, run, amount * kQuadBytes);
    std::free(run);
    m_bDirty = true;
}

void CCTextureAtlas::moveQuadsFromIndex(unsigned int index, unsigned int newIndex) {
    // Copies every quad from index through the end of the total to newIndex, with overlap allowed;
    // the source slots keep their contents, the total is unchanged and the atlas is not marked
    // dirty.
    const bool inTotal = index <= m_uTotalQuads;
    const unsigned int count = inTotal ? m_uTotalQuads - index : 0;
    if (!KITE_ASSERT(inTotal && newIndex + count <= m_uCapacity && newIndex + count >= newIndex,
                     "moveQuadsFromIndex move is out of bounds"))
        return;
    if (count) std::memmove(m_pQuads + newIndex, m_pQuads + index, count * kQuadBytes);
}

void CCTextureAtlas::fillWithEmptyQuadsFromIndex(unsigned int index, unsigned int amount) {
    // Written as a subtraction so that index + amount cannot wrap; only the quads are zeroed, and
    // the total and dirty flag stay as they are.
    if (index > m_uCapacity || amount > m_uCapacity - index) {
        CCLog(kLogError, "CCTextureAtlas: fillWithEmptyQuadsFromIndex(%u, %u) is out of bounds", index, amount);
        return;
    }
    std::memset(m_pQuads + index, 0, amount * kQuadBytes);
}

void CCTextureAtlas::increaseTotalQuadsWith(unsigned int amount) {
    // capacity - total cannot wrap, because every path here keeps the total at or below the
    // capacity.
    if (amount > m_uCapacity - m_uTotalQuads) {
        CCLog(kLogError, "CCTextureAtlas: %u quads in use and %u more pass the capacity %u; clamped", m_uTotalQuads,
              amount, m_uCapacity);
        m_uTotalQuads = m_uCapacity;
        return;
    }
    m_uTotalQuads += amount;
}

namespace {
// Shared by every atlas; null means no one is told.
CCTextureAtlas::QuadsMovedObserver s_quadsMoved = nullptr;
}  // namespace

void CCTextureAtlas::setQuadsMovedObserver(QuadsMovedObserver observer) { s_quadsMoved = observer; }

bool CCTextureAtlas::resizeCapacity(unsigned int capacity) {
    if (capacity == m_uCapacity) return true;
    if (capacity > kMaxCapacity) {
        CCLog(kLogError, "CCTextureAtlas: capacity %u is above the %u quads 16-bit indices reach", capacity,
              kMaxCapacity);
        return false;
    }
    // Called before realloc, while the old array is still valid.
    if (s_quadsMoved) s_quadsMoved(this);
    const unsigned int oldCapacity = m_uCapacity;
    // Shrinking drops the quads past the new capacity.
    if (m_uTotalQuads > capacity) m_uTotalQuads = capacity;
    m_uCapacity = capacity;
    const size_t n = capacity ? capacity : 1;
    ccV3F_C4B_T2F_Quad* quads = static_cast<ccV3F_C4B_T2F_Quad*>(
        m_pQuads ? std::realloc(m_pQuads, n * kQuadBytes) : std::calloc(n, kQuadBytes));
    // Each pointer is replaced only when its own realloc succeeded, so the free below releases
    // whichever block is current and nothing is lost.
    if (quads) m_pQuads = quads;
    GLushort* indices = static_cast<GLushort*>(m_pIndices ? std::realloc(m_pIndices, n * kIndexBytes)
                                                          : std::calloc(n, kIndexBytes));
    if (indices) m_pIndices = indices;
    if (!quads || !indices) {
        std::free(m_pQuads);
        std::free(m_pIndices);
        m_pQuads = nullptr;
        m_pIndices = nullptr;
        m_uTotalQuads = m_uCapacity = 0;
        return false;
    }
    // realloc leaves the grown space undefined; zeroing makes the new quads zero-area as in init,
    // and setupIndices then overwrites the indices.
    if (capacity > oldCapacity) {
        std::memset(m_pQuads + oldCapacity, 0, (capacity - oldCapacity) * kQuadBytes);
        std::memset(m_pIndices + oldCapacity * 6, 0, (capacity - oldCapacity) * kIndexBytes);
    }
    setupIndices();
    // Re-sends both buffers at the new size into the existing names.
    mapBuffers();
    m_bDirty = true;
    return true;
}

// ---- drawing

void CCTextureAtlas::upload(unsigned int count) {
    // Sends only quads 0..count-1 and sizes the buffer to them, which is why a later draw reaching
    // past m_uUploaded uploads again.
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(count * kQuadBytes);
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    // Orphaned storage: the driver need not wait for draws still reading it.
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);
    // When the OES map is absent or returns null, glBufferSubData does the copy.
    void* mapped = Oes().mapBuffer ? Oes().mapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES) : nullptr;
    if (mapped) {
        std::memcpy(mapped, m_pQuads, static_cast<size_t>(bytes));
        Oes().unmapBuffer(GL_ARRAY_BUFFER);
    } else {
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, m_pQuads);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_uUploaded = count;
    m_bDirty = false;
}

void CCTextureAtlas::drawNumberOfQuads(unsigned int n, unsigned int start) {
    // Written as a subtraction so that start + n cannot wrap. The draw reads indices from byte
    // start x 12: start 10 reads from byte 120, whose first index, 40, is the first vertex of quad
    // 10.
    if (n == 0 || !m_pQuads) return;
    if (start > m_uCapacity || n > m_uCapacity - start) {
        CCLog(kLogError, "CCTextureAtlas: drawNumberOfQuads(%u, %u) reaches past the capacity %u", n, start,
              m_uCapacity);
        return;
    }
    // No texture binds name 0.
    ccGLBindTexture2D(m_pTexture ? m_pTexture->getName() : 0);
    // The upload always starts at quad 0 and ends at the last drawn quad, so start + n quads are
    // sent.
    if (m_bDirty || start + n > m_uUploaded) upload(start + n);
    if (m_uVAOname) {
        ccGLBindVAO(m_uVAOname);
    } else {
        // Without vertex-array objects the layout is set on every draw.
        glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 24, reinterpret_cast<const void*>(12));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(16));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n * 6), GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(static_cast<uintptr_t>(start) * kIndexBytes));
    if (m_uVAOname) {
        ccGLBindVAO(0);
    } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    // Engine-wide draw counters, raised once for each glDrawElements call.
    ++g_uNumberOfDraws;
    ++g_uNumberOfChildDraws;
}

}  // namespace kite
