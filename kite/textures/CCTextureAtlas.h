// CCTextureAtlas: an array of textured quads on one texture, the matching
// 16-bit index array, and the GL objects (a vertex-array object, a vertex
// buffer and an index buffer) to draw any run of them with one call.
//
//   quad (96 bytes) = 4 vertices tl, bl, tr, br of 24 bytes:
//     0  position  3 x float      attribute 0
//     12 colour    4 x ubyte, normalised   attribute 1
//     16 tex coord 2 x float      attribute 2
//   indices of quad i: 4i, 4i+1, 4i+2 | 4i+3, 4i+2, 4i+1  (two triangles)
//
// 16-bit indices address 65536 vertices, so an atlas holds at most 16384
// quads: a larger init or resize is refused with a log line.
//
// Quads go to the GPU only when the atlas is dirty or a draw reaches past
// what was uploaded: the vertex buffer is orphaned and written through
// glMapBufferOES (glBufferSubData when mapping gives nothing). An index or
// count out of range logs the assertion and changes nothing. After
// "event_come_to_foreground" (the GL context may be new) the atlas makes
// new GL objects and uploads every quad at the next draw.
//
// Main thread only, with the GL context current.
#pragma once

#include <GLES2/gl2.h>

#include <string>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/cocoa/CCObject.h"
#include "kite/cocoa/ccTypes.h"
#include "kite/textures/CCTextureBase.h"

namespace kite {

class CCTextureAtlas : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();

    // Quads that 16-bit indices can address.
    static constexpr unsigned int kMaxCapacity = 16384;

    CCTextureAtlas();
    ~CCTextureAtlas() override;

    // Autoreleased; null when the init fails.
    static CCTextureAtlas* create(const char* file, unsigned int capacity);
    static CCTextureAtlas* textureAtlasWithFile(const char* file, unsigned int capacity) {
        return create(file, capacity);
    }
    static CCTextureAtlas* createWithTexture(CCTextureBase* texture, unsigned int capacity);
    static CCTextureAtlas* textureAtlasWithTexture(CCTextureBase* texture, unsigned int capacity) {
        return createWithTexture(texture, capacity);
    }

    // The texture of an image file through the texture cache; false, logged,
    // when the file gives none.
    bool initWithFile(const char* file, unsigned int capacity);
    bool initWithTexture(CCTextureBase* texture, unsigned int capacity);

    virtual unsigned int getTotalQuads() { return m_uTotalQuads; }
    virtual unsigned int getCapacity() { return m_uCapacity; }
    virtual CCTextureBase* getTexture() { return m_pTexture; }
    // Retained.
    virtual void setTexture(CCTextureBase* texture);
    // Marks the atlas dirty: the caller may write into the array.
    virtual ccV3F_C4B_T2F_Quad* getQuads();
    virtual void setQuads(ccV3F_C4B_T2F_Quad* quads) { m_pQuads = quads; }
    const ccV3F_C4B_T2F_Quad* getQuadsReadOnly() const { return m_pQuads; }
    const GLushort* getIndices() const { return m_pIndices; }

    void updateQuad(const ccV3F_C4B_T2F_Quad* quad, unsigned int index);
    void updateQuads(const ccV3F_C4B_T2F_Quad* quads, unsigned int index, unsigned int amount);
    void insertQuad(const ccV3F_C4B_T2F_Quad* quad, unsigned int index);
    void insertQuads(const ccV3F_C4B_T2F_Quad* quads, unsigned int index, unsigned int amount);
    void insertQuadFromIndex(unsigned int oldIndex, unsigned int newIndex);
    void removeQuadAtIndex(unsigned int index);
    void removeQuadsAtIndex(unsigned int index, unsigned int amount);
    void removeAllQuads() { m_uTotalQuads = 0; }
    bool resizeCapacity(unsigned int capacity);
    // Told before a resize moves (or frees) the quad array, so a holder of
    // a reference into it (a script's, through getQuads) can withdraw it
    // instead of writing into freed memory. One observer for all atlases;
    // the layer that hands such references out registers it.
    using QuadsMovedObserver = void (*)(CCTextureAtlas* atlas);
    static void setQuadsMovedObserver(QuadsMovedObserver observer);
    // Clamped at the capacity (logged): draws read the quads in use.
    void increaseTotalQuadsWith(unsigned int amount);
    void moveQuadsFromIndex(unsigned int oldIndex, unsigned int amount, unsigned int newIndex);
    void moveQuadsFromIndex(unsigned int index, unsigned int newIndex);
    void fillWithEmptyQuadsFromIndex(unsigned int index, unsigned int amount);

    void drawQuads() { drawNumberOfQuads(m_uTotalQuads, 0); }
    void drawNumberOfQuads(unsigned int n) { drawNumberOfQuads(n, 0); }
    void drawNumberOfQuads(unsigned int n, unsigned int start);

    std::string description();
    bool isDirty() const { return m_bDirty; }
    void listenBackToForeground(CCObject* object);

private:
    void setupIndices();
    void setupVBOandVAO();
    void mapBuffers();
    void upload(unsigned int count);

    GLushort* m_pIndices = nullptr;
    GLuint m_uVAOname = 0;
    GLuint m_pBuffersVBO[2] = {0, 0};
    bool m_bDirty = false;
    unsigned int m_uTotalQuads = 0;
    unsigned int m_uCapacity = 0;
    CCTextureBase* m_pTexture = nullptr;
    ccV3F_C4B_T2F_Quad* m_pQuads = nullptr;
    // Quads the vertex buffer holds since the last upload; a draw reaching
    // past them uploads first.
    unsigned int m_uUploaded = 0;
    bool m_bObserving = false;
};

}  // namespace kite
