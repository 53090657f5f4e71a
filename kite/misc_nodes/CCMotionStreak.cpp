/*
 * Carries out the streak that the header describes. initWithFade checks the fade and allocates
 * five arrays of fixed size. onEnter and onExit start and stop the scheduled update, update edits
 * the arrays in place, and draw hands them to GL as one strip. All five arrays are indexed through
 * m_uNuPoints. The vertex, colour and texture-coordinate arrays use twice the point index, so any
 * edit to one array must be matched in the others.
 */
#include "kite/misc_nodes/CCMotionStreak.h"

#include <cmath>
#include <cstdint>
#include <new>

#include "kite/CCDirector.h"
#include "kite/platform/CCCommon.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/support/CCPointMath.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/CCTextureCache.h"

namespace kite {

namespace {

// Updates a second the point arrays are sized for, over one fade.
constexpr float kUpdatesPerSecond = 60.0f;

// Both create overloads share this helper. A failed init deletes the new object and returns null;
// a successful one hands the object to the autorelease pool.
template <class T>
T* Autoreleased(T* made, bool ok) {
    if (!ok) {
        delete made;
        return nullptr;
    }
    made->autorelease();
    return made;
}

}  // namespace

// A constructed streak has capacity 0, so update can append nothing until initWithFade succeeds.
CCMotionStreak::CCMotionStreak()
    : m_bFastMode(false),
      m_bStartingPositionInitialized(false),
      m_pTexture(nullptr),
      m_tBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
      m_tPositionR(0, 0),
      m_tColor{0, 0, 0},
      m_fStroke(0),
      m_fFadeDelta(0),
      m_fMinSeg(0),
      m_uMaxPoints(0),
      m_uNuPoints(0),
      m_uPreviousNuPoints(0),
      m_pPointVertexes(nullptr),
      m_pPointState(nullptr),
      m_pVertices(nullptr),
      m_pColorPointer(nullptr),
      m_pTexCoords(nullptr) {}

// Releases the texture that setTexture retained, then the arrays.
CCMotionStreak::~CCMotionStreak() {
    if (m_pTexture) m_pTexture->release();
    freeArrays();
}

// Sets the counts back to 0 together with the pointers, so no loop can walk freed memory.
// initWithFade calls it before allocating, so a second init replaces the old arrays.
void CCMotionStreak::freeArrays() {
    delete[] m_pPointVertexes;
    delete[] m_pPointState;
    delete[] m_pVertices;
    delete[] m_pColorPointer;
    delete[] m_pTexCoords;
    m_pPointVertexes = nullptr;
    m_pPointState = nullptr;
    m_pVertices = nullptr;
    m_pColorPointer = nullptr;
    m_pTexCoords = nullptr;
    m_uMaxPoints = 0;
    m_uNuPoints = 0;
    m_uPreviousNuPoints = 0;
}

CCMotionStreak* CCMotionStreak::create(float fade, float minSeg, float stroke, const ccColor3B& color,
                                       const char* path) {
    CCMotionStreak* streak = new CCMotionStreak();
    return Autoreleased(streak, streak->initWithFade(fade, minSeg, stroke, color, path));
}

CCMotionStreak* CCMotionStreak::create(float fade, float minSeg, float stroke, const ccColor3B& color,
                                       CCTexture2D* texture) {
    CCMotionStreak* streak = new CCMotionStreak();
    return Autoreleased(streak, streak->initWithFade(fade, minSeg, stroke, color, texture));
}

// The texture overload does all the checking; a null path still goes on, with no texture.
bool CCMotionStreak::initWithFade(float fade, float minSeg, float stroke, const ccColor3B& color, const char* path) {
    CCTexture2D* texture = nullptr;
    if (path)
        texture = CCTextureCache::sharedTextureCache()->addImage(path);
    else
        CCLog(kLogError, "assertion failed:(%s) %s", "path != NULL", "Invalid filename");
    return initWithFade(fade, minSeg, stroke, color, texture);
}

bool CCMotionStreak::initWithFade(float fade, float minSeg, float stroke, const ccColor3B& color,
                                  CCTexture2D* texture) {
    // The fade sizes the arrays and divides every update's time: a fade of
    // 0 or below, or one so small that its reciprocal overflows, would give
    // an unbounded allocation or states that are not numbers.
    const float points = fade * kUpdatesPerSecond;
    // Every comparison with NaN is false, so the negated tests also refuse a NaN fade. A tiny
    // positive fade passes the first test but fails the second, because its reciprocal is
    // infinite.
    if (!(fade > 0) || !std::isfinite(1.0f / fade) || !(points < static_cast<float>(UINT32_MAX - 2))) {
        CCLog(kLogError, "CCMotionStreak: a fade of %g s is refused (it must be positive and finite, and "
              "at most %g s)", static_cast<double>(fade), static_cast<double>(UINT32_MAX - 2) / kUpdatesPerSecond);
        return false;
    }
    // Qualified call: the class's own setPosition only records the head, while this one sets the
    // node itself to the origin.
    CCNode::setPosition(CCPointZero);
    setAnchorPoint(CCPointZero);
    ignoreAnchorPointForPosition(true);
    m_bStartingPositionInitialized = false;
    m_tPositionR = CCPointZero;
    m_bFastMode = true;
    // Example: minSeg −1 with stroke 10 gives minLength 2, which is stored as 4. update compares
    // squared distances, so it never needs a square root.
    const float minLength = minSeg == -1.0f ? stroke / 5.0f : minSeg;
    m_fMinSeg = minLength * minLength;
    m_fStroke = stroke;
    m_fFadeDelta = 1.0f / fade;

    freeArrays();
    // The cast truncates. A fade of 0.51 gives 30.6 points, which becomes 30, plus 2 makes 32.
    const unsigned int maxPoints = static_cast<unsigned int>(points) + 2;
    m_pPointState = new (std::nothrow) float[maxPoints];
    m_pPointVertexes = new (std::nothrow) CCPoint[maxPoints];
    // The multiplication is done in size_t, so doubling the point count cannot wrap around in
    // unsigned int.
    m_pVertices = new (std::nothrow) ccVertex2F[maxPoints * size_t(2)];
    m_pTexCoords = new (std::nothrow) ccTex2F[maxPoints * size_t(2)];
    m_pColorPointer = new (std::nothrow) ccColor4B[maxPoints * size_t(2)];
    // The nothrow new returns null on failure, so all five are checked together, and freeArrays
    // deletes whichever ones did succeed.
    if (!m_pPointState || !m_pPointVertexes || !m_pVertices || !m_pTexCoords || !m_pColorPointer) {
        freeArrays();
        CCLog(kLogError, "CCMotionStreak: no memory for %u points", maxPoints);
        return false;
    }
    // The capacity is set only once every array exists.
    m_uMaxPoints = maxPoints;
    m_uNuPoints = 0;
    m_uPreviousNuPoints = 0;

    m_tBlendFunc = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    setTexture(texture);
    setColor(color);
    // The update is scheduled while the streak runs (onEnter to onExit), not
    // from here: the scheduler retains what it updates, so a streak made and
    // never shown, or taken out without cleanup, would be kept for the
    // life of the scheduler.
    if (isRunning()) scheduleUpdate();
    return true;
}

void CCMotionStreak::onEnter() {
    CCNode::onEnter();
    scheduleUpdate();
}

void CCMotionStreak::onExit() {
    unscheduleUpdate();
    CCNode::onExit();
}

// Leaves the node's own position alone and arms update; until this is called, update returns at
// once.
void CCMotionStreak::setPosition(const CCPoint& position) {
    m_bStartingPositionInitialized = true;
    m_tPositionR = position;
}

// Only the stored m_uNuPoints · 2 colours are touched, and alpha is left alone so the fade goes
// on.
void CCMotionStreak::tintWithColor(const ccColor3B& color) {
    setColor(color);
    for (unsigned int i = 0; i < m_uNuPoints * 2; ++i) {
        m_pColorPointer[i].r = color.r;
        m_pColorPointer[i].g = color.g;
        m_pColorPointer[i].b = color.b;
    }
}

// The arrays and m_uPreviousNuPoints stay as they are; the points are simply no longer counted.
void CCMotionStreak::reset() { m_uNuPoints = 0; }

// The new texture is retained before the old one is released.
void CCMotionStreak::setTexture(CCTextureBase* texture) {
    if (texture == m_pTexture) return;
    if (texture) texture->retain();
    if (m_pTexture) m_pTexture->release();
    m_pTexture = texture;
}

GLubyte CCMotionStreak::getOpacity() {
    KITE_ASSERT(false, "Opacity no supported");
    return 0;
}

void CCMotionStreak::setOpacity(GLubyte opacity) {
    (void)opacity;
    KITE_ASSERT(false, "Set opacity no supported");
}

void CCMotionStreak::update(float dt) {
    if (!m_bStartingPositionInitialized) return;
    // A negative or undefined frame time would lift states above 1 (and
    // alphas past a byte); it ages nothing.
    if (!(dt > 0)) dt = 0;
    // Example: a fade of 0.5 gives m_fFadeDelta 2, and dt 1/60 gives a delta of about 0.033. A
    // point therefore lives about 30 updates, which matches the 30 + 2 slots.
    const float delta = dt * m_fFadeDelta;

    unsigned int removed = 0;
    // Survivors are compacted in a single pass. Because j ≤ i, a copy never overwrites a survivor
    // that has not been read yet. Texture coordinates are not moved.
    for (unsigned int i = 0; i < m_uNuPoints; ++i) {
        m_pPointState[i] -= delta;
        if (m_pPointState[i] <= 0) {
            ++removed;
            continue;
        }
        // Example: states 0.01, 0.5 and 0.8 with a delta of 0.03. The first point is dropped, then
        // i = 1 moves to j = 0 and i = 2 moves to j = 1.
        const unsigned int j = i - removed;
        if (removed > 0) {
            m_pPointState[j] = m_pPointState[i];
            m_pPointVertexes[j] = m_pPointVertexes[i];
            m_pVertices[j * 2] = m_pVertices[i * 2];
            m_pVertices[j * 2 + 1] = m_pVertices[i * 2 + 1];
            for (unsigned int side = 0; side < 2; ++side) {
                ccColor4B& to = m_pColorPointer[j * 2 + side];
                const ccColor4B& from = m_pColorPointer[i * 2 + side];
                to.r = from.r;
                to.g = from.g;
                to.b = from.b;
            }
        }
        // The cast truncates: a state of 0.5 gives an alpha of 127.
        const GLubyte alpha = static_cast<GLubyte>(static_cast<int>(m_pPointState[j] * 255.0f));
        m_pColorPointer[j * 2].a = alpha;
        m_pColorPointer[j * 2 + 1].a = alpha;
    }
    m_uNuPoints -= removed;

    bool append = true;
    // While the arrays are full, the head is skipped; room comes back as old points age out.
    if (m_uNuPoints >= m_uMaxPoints) {
        append = false;
    } else if (m_uNuPoints > 0) {
        const bool nearNewest = ccpDistanceSQ(m_pPointVertexes[m_uNuPoints - 1], m_tPositionR) < m_fMinSeg;
        const bool nearSecond =
            m_uNuPoints > 1 && ccpDistanceSQ(m_pPointVertexes[m_uNuPoints - 2], m_tPositionR) < m_fMinSeg * 2.0f;
        if (nearNewest || nearSecond) append = false;
    }

    if (append) {
        const unsigned int n = m_uNuPoints;
        m_pPointVertexes[n] = m_tPositionR;
        m_pPointState[n] = 1.0f;
        const ccColor4B color = {m_tColor.r, m_tColor.g, m_tColor.b, 255};
        m_pColorPointer[n * 2] = color;
        m_pColorPointer[n * 2 + 1] = color;
        if (m_bFastMode && n > 0) {
            if (n > 1)
                ccVertexLineToPolygon(m_pPointVertexes, m_fStroke, m_pVertices, n, 1);
            else
                ccVertexLineToPolygon(m_pPointVertexes, m_fStroke, m_pVertices, 0, 2);
        }
        ++m_uNuPoints;
    }
    // This rebuilds every point each update, so the cost grows with the point count.
    if (!m_bFastMode) ccVertexLineToPolygon(m_pPointVertexes, m_fStroke, m_pVertices, 0, m_uNuPoints);

    // The coordinates depend only on the count, so when the count is unchanged the ones already
    // written still hold.
    if (m_uNuPoints > 0 && m_uPreviousNuPoints != m_uNuPoints) {
        // Example: a count of 4 gives a step of 0.25, so v runs 0, 0.25, 0.5 and 0.75; the newest
        // point never reaches v = 1.
        const float step = 1.0f / static_cast<float>(m_uNuPoints);
        for (unsigned int i = 0; i < m_uNuPoints; ++i) {
            m_pTexCoords[i * 2] = ccTex2F{0, step * static_cast<float>(i)};
            m_pTexCoords[i * 2 + 1] = ccTex2F{1, step * static_cast<float>(i)};
        }
        m_uPreviousNuPoints = m_uNuPoints;
    }
}

void CCMotionStreak::draw() {
    // A strip needs at least two points, that is four vertices, to cover any area.
    if (m_uNuPoints <= 1) return;
    // Nothing to lay along the ribbon.
    if (!m_pTexture) return;
    ccGLEnable(static_cast<ccGLServerState>(m_eGLServerState));
    // Reported and skipped: drawing on would use a program that is not there.
    if (!KITE_ASSERT(getShaderProgram(), "No shader program set for this node")) return;
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    // Client-side arrays: on an ES 3 context GL refuses them while a vertex
    // array object is bound.
    ccGLBindVAO(0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    ccGLBindTexture2D(m_pTexture->getName());

    // A stride of 0 means tightly packed. Each attribute comes from its own array, and all three
    // are indexed by the same vertex number 2i or 2i + 1.
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, m_pVertices);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, m_pTexCoords);
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, m_pColorPointer);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(m_uNuPoints * 2));
    // One draw call, counted in both of the director's tallies.
    ++g_uNumberOfDraws;
    ++g_uNumberOfChildDraws;
}

}  // namespace kite
