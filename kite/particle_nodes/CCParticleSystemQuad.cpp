// The quad particle system: quads, indices and GL objects, texture
// coordinates, writing particles into quads, and the one draw call. See
// CCParticleSystemQuad.h for the layout.
#include "kite/particle_nodes/CCParticleSystemQuad.h"

#include <EGL/egl.h>
#include <GLES2/gl2ext.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kite/CCDirector.h"
#include "kite/particle_nodes/CCParticleBatchNode.h"
#include "kite/platform/CCCommon.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"
#include "kite/support/CCNotificationCenter.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/CCTextureAtlas.h"

namespace kite {

namespace {

const char kForegroundEvent[] = "event_come_to_foreground";
constexpr size_t kQuadBytes = sizeof(ccV3F_C4B_T2F_Quad);
constexpr size_t kIndexBytes = 6 * sizeof(GLushort);
static_assert(kQuadBytes == 96, "a quad is four 24-byte vertices");
constexpr float kDegreesToRadians = 0.017453292f;

// The OES vertex-array entry points, fetched once; null where the driver
// lacks them, and the layout is then set at every draw.
struct VertexArrays {
    PFNGLGENVERTEXARRAYSOESPROC gen = nullptr;
    PFNGLDELETEVERTEXARRAYSOESPROC remove = nullptr;
};

const VertexArrays& Vao() {
    static const VertexArrays entries = [] {
        VertexArrays v;
        v.gen = reinterpret_cast<PFNGLGENVERTEXARRAYSOESPROC>(eglGetProcAddress("glGenVertexArraysOES"));
        v.remove = reinterpret_cast<PFNGLDELETEVERTEXARRAYSOESPROC>(eglGetProcAddress("glDeleteVertexArraysOES"));
        if (!v.gen || !v.remove) v.gen = nullptr, v.remove = nullptr;
        return v;
    }();
    return entries;
}

// Attribute 0 takes x and y only: z stays 0 in the quads.
void DescribeAttributes() {
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 24, reinterpret_cast<const void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(16));
}

// A colour channel as a byte: truncated toward zero, low 8 bits kept.
// Values an int cannot hold (a script's infinity) give 0 rather than
// undefined behaviour.
inline GLubyte ChannelByte(float value) {
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
    return static_cast<GLubyte>(static_cast<uint32_t>(static_cast<int32_t>(value)) & 0xFFu);
}

}  // namespace

CCParticleSystemQuad::CCParticleSystemQuad()
    : m_pQuads(nullptr), m_pIndices(nullptr), m_uVAOname(0), m_pBuffersVBO{0, 0}, m_bObserving(false) {}

CCParticleSystemQuad::~CCParticleSystemQuad() {
    std::free(m_pQuads);
    std::free(m_pIndices);
    m_pQuads = nullptr;
    m_pIndices = nullptr;
    deleteGLObjects();
    if (m_bObserving) CCNotificationCenter::sharedNotificationCenter()->removeObserver(this, kForegroundEvent);
}

CCParticleSystemQuad* CCParticleSystemQuad::create(const char* plistFile) {
    CCParticleSystemQuad* system = new CCParticleSystemQuad();
    if (system->initWithFile(plistFile)) {
        system->autorelease();
        return system;
    }
    system->unscheduleUpdate();
    system->release();
    return nullptr;
}

CCParticleSystemQuad* CCParticleSystemQuad::createWithTotalParticles(unsigned int numberOfParticles) {
    CCParticleSystemQuad* system = new CCParticleSystemQuad();
    if (system->initWithTotalParticles(numberOfParticles)) {
        system->autorelease();
        return system;
    }
    system->unscheduleUpdate();
    system->release();
    return nullptr;
}

CCParticleSystemQuad* CCParticleSystemQuad::create() {
    CCParticleSystemQuad* system = new CCParticleSystemQuad();
    if (system->init()) {
        system->autorelease();
        return system;
    }
    system->unscheduleUpdate();
    system->release();
    return nullptr;
}

unsigned int CCParticleSystemQuad::clampTotal(unsigned int total) {
    if (total <= kMaxParticles) return total;
    CCLog(kLogError, "CCParticleSystemQuad: %u particles clamped to %u, the most 16-bit indices reach", total,
          kMaxParticles);
    return kMaxParticles;
}

bool CCParticleSystemQuad::initWithTotalParticles(unsigned int numberOfParticles) {
    if (!CCParticleSystem::initWithTotalParticles(clampTotal(numberOfParticles))) return false;
    // A batched system draws through its batch node's atlas and owns no
    // arrays or GL objects.
    if (!m_pBatchNode) {
        if (!allocMemory()) return false;
        setupIndices();
        setupVBOandVAO();
    }
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    if (!m_bObserving) {
        CCNotificationCenter::sharedNotificationCenter()->addObserver(
            this, static_cast<SEL_CallFuncO>(&CCParticleSystemQuad::listenBackToForeground), kForegroundEvent,
            nullptr);
        m_bObserving = true;
    }
    return true;
}

bool CCParticleSystemQuad::allocMemory() {
    if (m_pQuads || m_pIndices) CCLog(kLogError, "assertion failed:(%s) %s", "( !m_pQuads && !m_pIndices)",
                                      "Memory already alloced");
    KITE_ASSERT(!m_pBatchNode, "Memory should not be alloced when not using batchNode");
    std::free(m_pQuads);
    std::free(m_pIndices);
    const size_t n = m_uTotalParticles ? m_uTotalParticles : 1;
    m_pQuads = static_cast<ccV3F_C4B_T2F_Quad*>(std::calloc(n, kQuadBytes));
    m_pIndices = static_cast<GLushort*>(std::calloc(n, kIndexBytes));
    if (!m_pQuads || !m_pIndices) {
        CCLog(kLogError, "Particle system: not enough memory for %u quads", m_uTotalParticles);
        std::free(m_pQuads);
        std::free(m_pIndices);
        m_pQuads = nullptr;
        m_pIndices = nullptr;
        // Buffers of the old size must not be drawn from.
        deleteGLObjects();
        return false;
    }
    return true;
}

void CCParticleSystemQuad::setupIndices() {
    if (!m_pIndices) return;
    for (unsigned int i = 0; i < m_uTotalParticles; ++i) {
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

void CCParticleSystemQuad::deleteGLObjects() {
    if (m_pBuffersVBO[0] || m_pBuffersVBO[1]) glDeleteBuffers(2, m_pBuffersVBO);
    m_pBuffersVBO[0] = m_pBuffersVBO[1] = 0;
    if (m_uVAOname) {
        // The cache must not keep a name GL may hand out again.
        ccGLBindVAO(0);
        if (Vao().remove) Vao().remove(1, &m_uVAOname);
        m_uVAOname = 0;
    }
}

void CCParticleSystemQuad::setupVBOandVAO() {
    // Names made earlier (a grown total, a second foreground) go first, so
    // each system holds one set.
    deleteGLObjects();
    if (Vao().gen) {
        Vao().gen(1, &m_uVAOname);
        ccGLBindVAO(m_uVAOname);
    }
    glGenBuffers(2, m_pBuffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadBytes * m_uTotalParticles), m_pQuads,
                 GL_DYNAMIC_DRAW);
    DescribeAttributes();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(kIndexBytes * m_uTotalParticles), m_pIndices,
                 GL_STATIC_DRAW);
    if (m_uVAOname) ccGLBindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void CCParticleSystemQuad::listenBackToForeground(CCObject*) {
    if (!m_pBatchNode) setupVBOandVAO();
}

// ------------------------------------------------------------ texture coordinates

void CCParticleSystemQuad::initTexCoordsWithRect(const CCRect& rect) {
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    const float x = rect.origin.x * scale, y = rect.origin.y * scale;
    const float width = rect.size.width * scale, height = rect.size.height * scale;
    float wide = rect.size.width, high = rect.size.height;
    if (m_pTexture) {
        wide = static_cast<float>(m_pTexture->getPixelsWide());
        high = static_cast<float>(m_pTexture->getPixelsHigh());
    }
    // An empty texture or rectangle has no coordinates to give.
    if (!(wide > 0) || !(high > 0)) return;
    const float left = x / wide;
    const float right = left + width / wide;
    const float vTop = y / high;
    const float vBottom = vTop + height / high;

    ccV3F_C4B_T2F_Quad* quads = nullptr;
    unsigned int start = 0;
    if (m_pBatchNode) {
        CCTextureAtlas* atlas = m_pBatchNode->getTextureAtlas();
        if (!atlas || m_uAtlasIndex > atlas->getCapacity() || m_uTotalParticles > atlas->getCapacity() - m_uAtlasIndex)
            return;
        quads = atlas->getQuads();
        start = m_uAtlasIndex;
    } else {
        quads = m_pQuads;
    }
    if (!quads) return;
    for (unsigned int i = 0; i < m_uTotalParticles; ++i) {
        ccV3F_C4B_T2F_Quad& q = quads[start + i];
        q.bl.texCoords = {left, vBottom};
        q.br.texCoords = {right, vBottom};
        q.tl.texCoords = {left, vTop};
        q.tr.texCoords = {right, vTop};
    }
}

void CCParticleSystemQuad::setTextureWithRect(CCTextureBase* texture, const CCRect& rect) {
    if (!m_pTexture || !texture || texture->getName() != m_pTexture->getName()) CCParticleSystem::setTexture(texture);
    initTexCoordsWithRect(rect);
}

void CCParticleSystemQuad::setTexture(CCTextureBase* texture) {
    CCSize size;
    if (texture) size = texture->getContentSize();
    setTextureWithRect(texture, CCRect(0, 0, size.width, size.height));
}

void CCParticleSystemQuad::setDisplayFrame(CCSpriteFrame* frame) {
    if (!KITE_ASSERT(frame, "QuadParticle needs a sprite frame")) return;
    const CCPoint& offset = frame->getOffsetInPixels();
    if (!(std::fabs(offset.x) < 0.000001f) || !(std::fabs(offset.y) < 0.000001f))
        CCLog(kLogError, "assertion failed:(%s) %s", "spriteFrame->getOffsetInPixels().equals(CCPointZero)",
              "QuadParticle only supports SpriteFrames with no offsets");
    CCTexture2D* texture = frame->getTexture();
    if (!m_pTexture || !texture || texture->getName() != m_pTexture->getName()) setTexture(texture);
}

// ------------------------------------------------------------ quads

void CCParticleSystemQuad::updateQuadWithParticle(sCCParticle* particle, const CCPoint& newPosition) {
    ccV3F_C4B_T2F_Quad* quad;
    if (m_pBatchNode) {
        CCTextureAtlas* atlas = m_pBatchNode->getTextureAtlas();
        const unsigned int index = m_uAtlasIndex + particle->atlasIndex;
        // The batch node sized the atlas for every range; a slot past it
        // means the ranges are stale, and writing would corrupt memory.
        if (!atlas || index >= atlas->getCapacity()) return;
        quad = atlas->getQuads() + index;
    } else {
        if (!m_pQuads || m_uParticleIdx >= m_uTotalParticles) return;
        quad = m_pQuads + m_uParticleIdx;
    }

    const ccColor4F& c = particle->color;
    ccColor4B colour;
    if (m_bOpacityModifyRGB) {
        colour = ccc4(ChannelByte(c.r * c.a * 255), ChannelByte(c.g * c.a * 255), ChannelByte(c.b * c.a * 255),
                      ChannelByte(c.a * 255));
    } else {
        colour = ccc4(ChannelByte(c.r * 255), ChannelByte(c.g * 255), ChannelByte(c.b * 255), ChannelByte(c.a * 255));
    }
    quad->bl.colors = colour;
    quad->br.colors = colour;
    quad->tl.colors = colour;
    quad->tr.colors = colour;

    const float h = particle->size / 2;
    const float x = newPosition.x, y = newPosition.y;
    if (particle->rotation != 0) {
        const float x1 = -h, y1 = -h;
        const float x2 = h, y2 = h;
        const float r = -particle->rotation * kDegreesToRadians;
        const float cr = std::cos(r);
        const float sr = std::sin(r);
        quad->bl.vertices.x = x1 * cr - y1 * sr + x;
        quad->bl.vertices.y = x1 * sr + y1 * cr + y;
        quad->br.vertices.x = x2 * cr - y1 * sr + x;
        quad->br.vertices.y = x2 * sr + y1 * cr + y;
        quad->tr.vertices.x = x2 * cr - y2 * sr + x;
        quad->tr.vertices.y = x2 * sr + y2 * cr + y;
        quad->tl.vertices.x = x1 * cr - y2 * sr + x;
        quad->tl.vertices.y = x1 * sr + y2 * cr + y;
    } else {
        quad->bl.vertices.x = x - h;
        quad->bl.vertices.y = y - h;
        quad->br.vertices.x = x + h;
        quad->br.vertices.y = y - h;
        quad->tl.vertices.x = x - h;
        quad->tl.vertices.y = y + h;
        quad->tr.vertices.x = x + h;
        quad->tr.vertices.y = y + h;
    }
}

void CCParticleSystemQuad::postStep() {
    if (!m_pQuads || !m_pBuffersVBO[0]) return;
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(kQuadBytes * m_uTotalParticles), m_pQuads);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void CCParticleSystemQuad::draw() {
    // A batched system has no buffers of its own: its batch node draws it.
    if (!KITE_ASSERT(!m_pBatchNode, "draw should not be called when added to a particleBatchNode")) return;
    // Nothing to bind: the system goes on updating and draws nothing.
    if (!m_pTexture || !m_pBuffersVBO[0]) return;
    ccGLEnable(static_cast<ccGLServerState>(m_eGLServerState));
    if (!KITE_ASSERT(getShaderProgram(), "No shader program set for this node")) return;
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    ccGLBindTexture2D(m_pTexture->getName());
    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    KITE_ASSERT(m_uParticleIdx == m_uParticleCount, "Abnormal error in particle quad");

    if (m_uVAOname) {
        ccGLBindVAO(m_uVAOname);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
        DescribeAttributes();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_uParticleIdx * 6), GL_UNSIGNED_SHORT, nullptr);
    if (m_uVAOname) {
        ccGLBindVAO(0);
    } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    ++g_uNumberOfDraws;
    ++g_uNumberOfChildDraws;
}

// ------------------------------------------------------------ totals and batching

void CCParticleSystemQuad::setTotalParticles(unsigned int total) {
    if (m_pBatchNode) {
        CCParticleSystem::setTotalParticles(total);  // logs and keeps the total
        return;
    }
    total = clampTotal(total);
    if (total <= m_uAllocatedParticles) {
        m_uTotalParticles = total;
        // Particles past a smaller total would be drawn from quads no longer
        // uploaded.
        if (m_uParticleCount > total) m_uParticleCount = total;
        if (m_uParticleIdx > m_uParticleCount) m_uParticleIdx = m_uParticleCount;
        return;
    }
    // Each array keeps what it had until all three have grown.
    sCCParticle* particles =
        static_cast<sCCParticle*>(std::realloc(m_pParticles, size_t(total) * sizeof(sCCParticle)));
    if (particles) m_pParticles = particles;
    ccV3F_C4B_T2F_Quad* quads = static_cast<ccV3F_C4B_T2F_Quad*>(std::realloc(m_pQuads, size_t(total) * kQuadBytes));
    if (quads) m_pQuads = quads;
    GLushort* indices = static_cast<GLushort*>(std::realloc(m_pIndices, size_t(total) * kIndexBytes));
    if (indices) m_pIndices = indices;
    if (!particles || !quads || !indices) {
        CCLog(kLogError, "Particle system: out of memory growing to %u particles", total);
        return;
    }
    std::memset(m_pParticles, 0, size_t(total) * sizeof(sCCParticle));
    std::memset(m_pQuads, 0, size_t(total) * kQuadBytes);
    std::memset(m_pIndices, 0, size_t(total) * kIndexBytes);
    m_uAllocatedParticles = total;
    m_uTotalParticles = total;
    // The zero fill gave the live particles a time to live of 0: they die
    // at the next update.
    setupIndices();
    setupVBOandVAO();
    // The quads lost their texture coordinates with the fill.
    if (m_pTexture) {
        const CCSize size = m_pTexture->getContentSize();
        initTexCoordsWithRect(CCRect(0, 0, size.width, size.height));
    }
}

void CCParticleSystemQuad::setBatchNode(CCParticleBatchNode* batchNode) {
    if (m_pBatchNode == batchNode || !acceptsBatchNode(batchNode)) return;
    CCParticleBatchNode* old = m_pBatchNode;
    CCParticleSystem::setBatchNode(batchNode);
    if (!batchNode) {
        // Leaving: own arrays again, with the batch's texture; positions and
        // colours follow at the next update.
        allocMemory();
        setupIndices();
        if (old) setTexture(old->getTexture());
        setupVBOandVAO();
    } else if (!old) {
        // Joining: the quads (texture coordinates included) move into the
        // range the batch node opened for this system. The batch draws every
        // quad of the range, so those past the live particles, left over
        // from particles that died here, are collapsed.
        CCTextureAtlas* atlas = batchNode->getTextureAtlas();
        if (atlas && m_pQuads && m_uAtlasIndex <= atlas->getCapacity() &&
            m_uTotalParticles <= atlas->getCapacity() - m_uAtlasIndex) {
            std::memcpy(atlas->getQuads() + m_uAtlasIndex, m_pQuads, size_t(m_uTotalParticles) * kQuadBytes);
            for (unsigned int i = m_uParticleCount; i < m_uTotalParticles; ++i)
                batchNode->disableParticle(m_uAtlasIndex + i);
        }
        std::free(m_pQuads);
        std::free(m_pIndices);
        m_pQuads = nullptr;
        m_pIndices = nullptr;
        deleteGLObjects();
    }
}

}  // namespace kite
