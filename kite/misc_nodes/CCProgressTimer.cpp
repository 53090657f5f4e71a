#include "kite/misc_nodes/CCProgressTimer.h"

#include <cfloat>
#include <cstdlib>

#include "kite/CCDirector.h"
#include "kite/platform/CCCommon.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/support/CCPointMath.h"

namespace kite {

namespace {

// A full turn in single precision.
constexpr float kFullTurn = 6.2831855f;

// What the colour getters answer without a sprite.
constexpr ccColor3B kNoSpriteColor = {255, 255, 255};

}  // namespace

CCProgressTimer::CCProgressTimer()
    : m_eType(kCCProgressTimerTypeRadial),
      m_fPercentage(0),
      m_pSprite(nullptr),
      m_nVertexDataCount(0),
      m_pVertexData(nullptr),
      m_tMidpoint(0, 0),
      m_tBarChangeRate(0, 0),
      m_bReverseDirection(false),
      m_bBuilt(false) {}

CCProgressTimer::~CCProgressTimer() {
    discardVertexData();
    if (m_pSprite) m_pSprite->release();
}

CCProgressTimer* CCProgressTimer::create(CCSprite* sprite) {
    CCProgressTimer* timer = new CCProgressTimer();
    if (!timer->initWithSprite(sprite)) {
        delete timer;
        return nullptr;
    }
    timer->autorelease();
    return timer;
}

bool CCProgressTimer::initWithSprite(CCSprite* sprite) {
    setPercentage(0);
    discardVertexData();
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_eType = kCCProgressTimerTypeRadial;
    m_bReverseDirection = false;
    setMidpoint(CCPoint(0.5f, 0.5f));
    setBarChangeRate(CCPoint(1, 1));
    setSprite(sprite);
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    return true;
}

// ------------------------------------------------------------ properties

void CCProgressTimer::setPercentage(float percentage) {
    if (m_fPercentage == percentage) return;
    m_fPercentage = clampf(percentage, 0, 100);
    updateProgress();
}

void CCProgressTimer::setType(CCProgressTimerType type) {
    if (type == m_eType) return;
    discardVertexData();
    m_eType = type;
}

void CCProgressTimer::setReverseProgress(bool reverse) {
    if (m_bReverseDirection == reverse) return;
    m_bReverseDirection = reverse;
    discardVertexData();
}

// The bar's reversed layout has eight vertices and the plain one four, and
// a radial sweep changes its first vertices: the data of the other
// direction must not be reused.
void CCProgressTimer::setReverseDirection(bool reverse) { setReverseProgress(reverse); }

// The first vertices of a radial fan are written only on a full rebuild, so
// a moved midpoint or a new rate needs one.
void CCProgressTimer::setMidpoint(CCPoint point) {
    const CCPoint clamped = ccpClamp(point, CCPointZero, CCPoint(1, 1));
    if (clamped.x == m_tMidpoint.x && clamped.y == m_tMidpoint.y) return;
    m_tMidpoint = clamped;
    discardVertexData();
}

void CCProgressTimer::setBarChangeRate(CCPoint rate) {
    if (rate.x == m_tBarChangeRate.x && rate.y == m_tBarChangeRate.y) return;
    m_tBarChangeRate = rate;
    discardVertexData();
}

void CCProgressTimer::setSprite(CCSprite* sprite) {
    if (sprite == m_pSprite) return;
    if (sprite) sprite->retain();
    if (m_pSprite) m_pSprite->release();
    m_pSprite = sprite;
    setContentSize(sprite ? sprite->getContentSize() : CCSizeZero);
    discardVertexData();
}

void CCProgressTimer::setAnchorPoint(const CCPoint& point) { CCNode::setAnchorPoint(point); }

// ------------------------------------------------------------ colour

void CCProgressTimer::setColor(const ccColor3B& color) {
    if (!m_pSprite) return;
    m_pSprite->setColor(color);
    updateColor();
}

const ccColor3B& CCProgressTimer::getColor() { return m_pSprite ? m_pSprite->getColor() : kNoSpriteColor; }

GLubyte CCProgressTimer::getOpacity() { return m_pSprite ? m_pSprite->getOpacity() : 255; }

void CCProgressTimer::setOpacity(GLubyte opacity) {
    if (!m_pSprite) return;
    m_pSprite->setOpacity(opacity);
    updateColor();
}

void CCProgressTimer::SetRecuOpacity(unsigned char opacity) {
    CCNode::SetRecuOpacity(opacity);
    setOpacity(opacity);
}

// ------------------------------------------------------------ vertex data

void CCProgressTimer::discardVertexData() {
    std::free(m_pVertexData);
    m_pVertexData = nullptr;
    m_nVertexDataCount = 0;
}

bool CCProgressTimer::allocVertexData(int count) {
    m_pVertexData = static_cast<ccV2F_C4B_T2F*>(std::malloc(sizeof(ccV2F_C4B_T2F) * static_cast<size_t>(count)));
    if (!KITE_ASSERT(m_pVertexData, "CCProgressTimer. Not enough memory")) {
        m_nVertexDataCount = 0;
        return false;
    }
    m_nVertexDataCount = count;
    return true;
}

ccTex2F CCProgressTimer::textureCoordFromAlphaPoint(const CCPoint& alpha) {
    if (!m_pSprite) return tex2(0.f, 0.f);
    const ccV3F_C4B_T2F_Quad quad = m_pSprite->getQuad();
    const ccTex2F min = quad.bl.texCoords;
    const ccTex2F max = quad.tr.texCoords;
    // A frame stored turned in its texture runs x along v and y along u.
    const float x = m_pSprite->isTextureRectRotated() ? alpha.y : alpha.x;
    const float y = m_pSprite->isTextureRectRotated() ? alpha.x : alpha.y;
    return tex2(min.u * (1 - x) + max.u * x, min.v * (1 - y) + max.v * y);
}

ccVertex2F CCProgressTimer::vertexFromAlphaPoint(const CCPoint& alpha) {
    if (!m_pSprite) return ccVertex2F{0, 0};
    const ccV3F_C4B_T2F_Quad quad = m_pSprite->getQuad();
    const ccVertex3F min = quad.bl.vertices;
    const ccVertex3F max = quad.tr.vertices;
    return ccVertex2F{min.x * (1 - alpha.x) + max.x * alpha.x, min.y * (1 - alpha.y) + max.y * alpha.y};
}

void CCProgressTimer::writeVertex(int index, const CCPoint& alpha) {
    m_pVertexData[index].texCoords = textureCoordFromAlphaPoint(alpha);
    m_pVertexData[index].vertices = vertexFromAlphaPoint(alpha);
}

// The corners packed two bits each in 0x4B = 01 00 10 11: clockwise,
// corner i has x = bit 2i + 1 and y = bit 2i, giving (1,1) (1,0) (0,0)
// (0,1); counter-clockwise x = bit 7 − 2i and y = bit 6 − 2i, giving (0,1)
// (0,0) (1,0) (1,1).
CCPoint CCProgressTimer::boundaryTexCoord(unsigned int index) {
    if (index >= 4) return CCPoint(0, 0);
    const unsigned int bits = 0x4B;
    if (m_bReverseDirection) {
        return CCPoint(static_cast<float>((bits >> (7 - 2 * index)) & 1),
                       static_cast<float>((bits >> (6 - 2 * index)) & 1));
    }
    return CCPoint(static_cast<float>((bits >> (2 * index + 1)) & 1), static_cast<float>((bits >> (2 * index)) & 1));
}

void CCProgressTimer::updateColor() {
    if (!m_pSprite || !m_pVertexData) return;
    // The sprite keeps its colour with opacity already applied.
    const ccColor4B color = m_pSprite->getQuad().tl.colors;
    for (int i = 0; i < m_nVertexDataCount; ++i) m_pVertexData[i].colors = color;
}

void CCProgressTimer::updateProgress() {
    if (!m_pSprite || !m_pSprite->getTexture()) return;
    switch (m_eType) {
        case kCCProgressTimerTypeRadial:
            updateRadial();
            break;
        case kCCProgressTimerTypeBar:
            updateBar();
            break;
        default:
            break;
    }
    m_bBuilt = true;
}

void CCProgressTimer::updateRadial() {
    if (!m_pSprite) return;
    const float alpha = m_fPercentage / 100.f;
    const float angle = kFullTurn * (m_bReverseDirection ? alpha : 1.0f - alpha);
    const CCPoint topMid(m_tMidpoint.x, 1.f);
    const CCPoint percentagePt = ccpRotateByAngle(topMid, m_tMidpoint, angle);

    int index = 0;
    CCPoint hit;
    if (alpha == 0.f) {
        hit = topMid;
        index = 0;
    } else if (alpha == 1.f) {
        hit = topMid;
        index = 4;
    } else {
        // The ray from the midpoint through percentagePt leaves the square
        // by the nearest edge ahead of it (smallest t ≥ 0); the split top
        // edge counts only within its half (0 ≤ s ≤ 1).
        float best = FLT_MAX;
        for (int i = 0; i <= 4; ++i) {
            CCPoint a = boundaryTexCoord(static_cast<unsigned int>(i % 4));
            CCPoint b = boundaryTexCoord(static_cast<unsigned int>((i + 3) % 4));
            if (i == 0) {
                b = ccpLerp(a, b, 1 - m_tMidpoint.x);
            } else if (i == 4) {
                a = ccpLerp(a, b, 1 - m_tMidpoint.x);
            }
            float s = 0, t = 0;
            if (!ccpLineIntersect(a, b, m_tMidpoint, percentagePt, &s, &t)) continue;
            if ((i == 0 || i == 4) && !(0.f <= s && s <= 1.f)) continue;
            if (t >= 0.f && t < best) {
                best = t;
                index = i;
            }
        }
        hit = ccpAdd(m_tMidpoint, ccpMult(ccpSub(percentagePt, m_tMidpoint), best));
    }

    const int count = index + 3;
    bool rebuild = false;
    if (m_nVertexDataCount != count) discardVertexData();
    if (!m_pVertexData) {
        if (!allocVertexData(count)) return;
        rebuild = true;
    }
    updateColor();
    if (rebuild) {
        writeVertex(0, m_tMidpoint);
        writeVertex(1, topMid);
        for (int i = 0; i < index; ++i) writeVertex(i + 2, boundaryTexCoord(static_cast<unsigned int>(i)));
    }
    writeVertex(m_nVertexDataCount - 1, hit);
}

void CCProgressTimer::updateBar() {
    if (!m_pSprite) return;
    const float alpha = m_fPercentage / 100.0f;
    const CCPoint offset(((1.0f - m_tBarChangeRate.x) + alpha * m_tBarChangeRate.x) * 0.5f,
                         ((1.0f - m_tBarChangeRate.y) + alpha * m_tBarChangeRate.y) * 0.5f);
    CCPoint min = ccpSub(m_tMidpoint, offset);
    CCPoint max = ccpAdd(m_tMidpoint, offset);
    // Slid, not cut: a bar grown from an edge keeps its length.
    if (min.x < 0.f) {
        max.x += -min.x;
        min.x = 0.f;
    }
    if (max.x > 1.f) {
        min.x -= max.x - 1.f;
        max.x = 1.f;
    }
    if (min.y < 0.f) {
        max.y += -min.y;
        min.y = 0.f;
    }
    if (max.y > 1.f) {
        min.y -= max.y - 1.f;
        max.y = 1.f;
    }

    if (!m_bReverseDirection) {
        if (!m_pVertexData && !allocVertexData(4)) return;
        //   0 ─ 2
        //   │ ╲ │   the bar as one strip
        //   1 ─ 3
        writeVertex(0, CCPoint(min.x, max.y));
        writeVertex(1, CCPoint(min.x, min.y));
        writeVertex(2, CCPoint(max.x, max.y));
        writeVertex(3, CCPoint(max.x, min.y));
    } else {
        //   0 ─ 2   4 ─ 6
        //   │ L │bar│ R │   strips 0..3 and 4..7 (2..5 are the bar's edges)
        //   1 ─ 3   5 ─ 7
        if (!m_pVertexData) {
            if (!allocVertexData(8)) return;
            writeVertex(0, CCPoint(0, 1));
            writeVertex(1, CCPoint(0, 0));
            writeVertex(6, CCPoint(1, 1));
            writeVertex(7, CCPoint(1, 0));
        }
        writeVertex(2, CCPoint(min.x, max.y));
        writeVertex(3, CCPoint(min.x, min.y));
        writeVertex(4, CCPoint(max.x, max.y));
        writeVertex(5, CCPoint(max.x, min.y));
    }
    updateColor();
}

// ------------------------------------------------------------ drawing

void CCProgressTimer::draw() {
    if (!m_pSprite || !m_pSprite->getTexture()) return;
    // Data discarded by a change of shape is rebuilt here, so a timer whose
    // percentage stands still still shows its new shape.
    if (!m_bBuilt || !m_pVertexData) updateProgress();
    if (!m_pVertexData) return;

    ccGLEnable(static_cast<ccGLServerState>(m_eGLServerState));
    // Reported and skipped: drawing on would use a program that is not there.
    if (!KITE_ASSERT(getShaderProgram(), "No shader program set for this node")) return;
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    const ccBlendFunc blend = m_pSprite->getBlendFunc();
    ccGLBlendFunc(blend.src, blend.dst);
    // Client-side arrays: on an ES 3 context GL refuses them while a vertex
    // array object is bound.
    ccGLBindVAO(0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    ccGLBindTexture2D(m_pSprite->getTexture()->getName());

    const GLsizei stride = sizeof(ccV2F_C4B_T2F);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, stride, &m_pVertexData[0].vertices);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride, &m_pVertexData[0].texCoords);
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, &m_pVertexData[0].colors);

    if (m_eType == kCCProgressTimerTypeRadial) {
        glDrawArrays(GL_TRIANGLE_FAN, 0, m_nVertexDataCount);
    } else if (m_eType == kCCProgressTimerTypeBar) {
        if (!m_bReverseDirection) {
            glDrawArrays(GL_TRIANGLE_STRIP, 0, m_nVertexDataCount);
        } else {
            glDrawArrays(GL_TRIANGLE_STRIP, 0, m_nVertexDataCount / 2);
            glDrawArrays(GL_TRIANGLE_STRIP, 4, m_nVertexDataCount / 2);
            ++g_uNumberOfDraws;
            ++g_uNumberOfChildDraws;
        }
    } else {
        return;
    }
    ++g_uNumberOfDraws;
    ++g_uNumberOfChildDraws;
}

}  // namespace kite
