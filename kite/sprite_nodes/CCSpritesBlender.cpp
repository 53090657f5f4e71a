/*
 * Builds and draws the two-texture mask quad. The constructor takes both sprites out of the scene
 * graph, links them for drawing, schedules update, copies both sprites' quad data and picks the
 * mask-blend shader. update re-copies a half only when that sprite's data id moved. draw binds the
 * background to texture unit 0 and the mask to unit 1, then draws m_quad straight from client
 * memory. The destructor undoes the constructor's work.
 */
#include "kite/sprite_nodes/CCSpritesBlender.h"

#include <cstddef>

#include "kite/CCDirector.h"
#include "kite/CCScheduler.h"
#include "kite/platform/CCCommon.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/sprite_nodes/CCSprite.h"

namespace kite {

// draw's attribute pointers rely on this layout. A change in the ccTypes sizes fails to compile
// instead of drawing garbage.
static_assert(sizeof(CCSpritesBlender::Vertex) == 32, "the blender's vertices are 32 bytes");
static_assert(offsetof(CCSpritesBlender::Vertex, colors) == 12, "colour at byte 12");
static_assert(offsetof(CCSpritesBlender::Vertex, texCoords) == 16, "background coordinates at byte 16");
static_assert(offsetof(CCSpritesBlender::Vertex, maskTexCoords) == 24, "mask coordinates at byte 24");

namespace {

// Only logs and hands back the condition, so the caller decides whether to go on.
bool Check(bool held, const char* condition, const char* message) {
    if (!held) CCLog(kLogError, "assertion failed:(%s) %s", condition, message);
    return held;
}

// Takes the sprite out of the scene graph, held by the blender alone (and
// whoever else holds it).
CCSprite* Held(CCSprite* sprite) {
    // Retaining before the removal matters: otherwise the parent's release could free the sprite
    // before the blender stores it.
    sprite->retain();
    sprite->removeFromParentAndCleanup(false);
    return sprite;
}

}  // namespace

CCSpritesBlender* CCSpritesBlender::create(CCSprite* background, CCSprite* mask) {
    // The check comes before construction because Held dereferences both sprites.
    if (!Check(background && mask, "bg && mask",
               "sprite_bg and sprite_mask must both be valid for CCSpriteBlender::create"))
        return nullptr;
    CCSpritesBlender* blender = new CCSpritesBlender(background, mask);
    blender->autorelease();
    return blender;
}

CCSpritesBlender::CCSpritesBlender(CCSprite* background, CCSprite* mask)
    : m_pSpriteBg(Held(background)), m_pSpriteMask(Held(mask)) {
    // Entered with the blender: a node that enters the blender (an ancestor
    // of it) cannot be added under either sprite.
    addDrawLink(m_pSpriteBg, this);
    addDrawLink(m_pSpriteMask, this);
    getScheduler()->scheduleUpdateForTarget(this, 0, false);
    // Both are needed to fill every vertex: the background gives position, colour and texture
    // coordinates, and the mask gives only maskTexCoords.
    BuildBgData();
    BuildMaskData();
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_SpriteMaskBlender));
    // Without a program the location stays -1, and draw returns before using it.
    if (CCGLProgram* program = getShaderProgram())
        m_nTexture1Location = glGetUniformLocation(program->getProgram(), "CC_Texture1");
}

CCSpritesBlender::~CCSpritesBlender() {
    // Unscheduled first, so no update can read the sprites after they are released below.
    getScheduler()->unscheduleUpdateForTarget(this);
    removeDrawLink(m_pSpriteBg, this);
    removeDrawLink(m_pSpriteMask, this);
    m_pSpriteBg->release();
    m_pSpriteMask->release();
}

void CCSpritesBlender::BuildBgData() {
    const ccV3F_C4B_T2F_Quad quad = m_pSpriteBg->getQuad();
    // Corners in this order make a strip, tl-bl-tr then bl-tr-br: two triangles covering the
    // rectangle.
    const ccV3F_C4B_T2F* corners[4] = {&quad.tl, &quad.bl, &quad.tr, &quad.br};
    for (int i = 0; i < 4; ++i) {
        m_quad[i].vertices = corners[i]->vertices;
        m_quad[i].colors = corners[i]->colors;
        m_quad[i].texCoords = corners[i]->texCoords;
    }
    // Stored so that update rebuilds only when the sprite reports new data.
    m_uBgDataID = m_pSpriteBg->getDataID();
    setContentSize(m_pSpriteBg->getContentSize());
    setAnchorPoint(m_pSpriteBg->getAnchorPoint());
}

void CCSpritesBlender::BuildMaskData() {
    const ccV3F_C4B_T2F_Quad quad = m_pSpriteMask->getMaskQuad();
    const ccV3F_C4B_T2F* corners[4] = {&quad.tl, &quad.bl, &quad.tr, &quad.br};
    // Only texture coordinates are taken from the mask. Its region is stretched over the
    // background's corners whatever the mask sprite's own size.
    for (int i = 0; i < 4; ++i) m_quad[i].maskTexCoords = corners[i]->texCoords;
    m_uMaskDataID = m_pSpriteMask->getDataID();
}

void CCSpritesBlender::update(float) {
    // The two halves are checked separately. Each Build writes disjoint fields, so rebuilding one
    // leaves the other intact.
    if (m_pSpriteBg->getDataID() != m_uBgDataID) BuildBgData();
    if (m_pSpriteMask->getDataID() != m_uMaskDataID) BuildMaskData();
}

void CCSpritesBlender::onEnter() {
    m_pSpriteBg->onEnter();
    m_pSpriteMask->onEnter();
    CCNode::onEnter();
}

void CCSpritesBlender::onExit() {
    m_pSpriteBg->onExit();
    m_pSpriteMask->onExit();
    CCNode::onExit();
}

void CCSpritesBlender::cleanup() {
    m_pSpriteBg->cleanup();
    m_pSpriteMask->cleanup();
    CCNode::cleanup();
}

void CCSpritesBlender::draw() {
    Check(m_pSpriteBg != nullptr, "m_sprite_bg", "CCSpritesBlender can't draw with m_sprite_bg equals NULL!");
    Check(m_pSpriteMask != nullptr, "m_sprite_mask", "CCSpritesBlender can't draw with m_sprite_mask equals NULL!");
    ccGLEnable(static_cast<ccGLServerState>(m_eGLServerState));
    // Reported and skipped: drawing on would use a program that is not there.
    if (!Check(getShaderProgram() != nullptr, "getShaderProgram()", "No shader program set for this node")) return;
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    // The mask sampler reads unit 1, which is where the mask texture is bound below.
    m_pShaderProgram->setUniformLocationWith1i(m_nTexture1Location, 1);
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    CCTexture2D* background = m_pSpriteBg->getTexture();
    CCTexture2D* mask = m_pSpriteMask->getTexture();
    // A sprite without a texture binds 0 to its unit.
    ccGLBindTexture2DN(0, background ? background->getName() : 0);
    ccGLBindTexture2DN(1, mask ? mask->getName() : 0);

    // Client-side arrays: on an ES 3 context GL refuses them while a vertex
    // array object is bound.
    ccGLBindVAO(0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color | kCCVertexAttribFlag_TexCoords |
                            kCCVertexAttribFlag_TexCoords1);
    const GLsizei stride = sizeof(Vertex);
    // Every attribute starts at m_quad[0] with a 32-byte stride, so vertex i's colour is read at
    // byte 32*i+12.
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride, &m_quad[0].vertices);
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, &m_quad[0].colors);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride, &m_quad[0].texCoords);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords1, 2, GL_FLOAT, GL_FALSE, stride, &m_quad[0].maskTexCoords);
    // Four strip vertices draw two triangles.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++g_uNumberOfDraws;
    ++g_uNumberOfChildDraws;
}

}  // namespace kite
