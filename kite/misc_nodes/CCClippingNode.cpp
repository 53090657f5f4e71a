#include "kite/misc_nodes/CCClippingNode.h"

#include <GLES2/gl2.h>

#include "kite/cocoa/CCArray.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/platform/CCCommon.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/shaders/CCShaderCache.h"

namespace kite {

namespace {

// -1 until the first initialisation reads GL.
GLint s_stencilBits = -1;
// The layer of the clipping node being visited; -1 between visits.
GLint s_layer = -1;

// The stencil state a visit changes, with GL's defaults where a query
// leaves a value unset.
struct StencilState {
    GLboolean enabled = GL_FALSE;
    GLint writeMask = ~0;
    GLint func = GL_ALWAYS;
    GLint ref = 0;
    GLint valueMask = ~0;
    GLint fail = GL_KEEP;
    GLint depthFail = GL_KEEP;
    GLint depthPass = GL_KEEP;
    GLboolean depthWriteMask = GL_TRUE;

    void Save() {
        enabled = glIsEnabled(GL_STENCIL_TEST);
        glGetIntegerv(GL_STENCIL_WRITEMASK, &writeMask);
        glGetIntegerv(GL_STENCIL_FUNC, &func);
        glGetIntegerv(GL_STENCIL_REF, &ref);
        glGetIntegerv(GL_STENCIL_VALUE_MASK, &valueMask);
        glGetIntegerv(GL_STENCIL_FAIL, &fail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &depthFail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &depthPass);
    }
    void Restore() const {
        glStencilFunc(static_cast<GLenum>(func), ref, static_cast<GLuint>(valueMask));
        glStencilOp(static_cast<GLenum>(fail), static_cast<GLenum>(depthFail), static_cast<GLenum>(depthPass));
        glStencilMask(static_cast<GLuint>(writeMask));
        if (!enabled) glDisable(GL_STENCIL_TEST);
    }
};

void GiveProgramToSubtree(CCNode* node, CCGLProgram* program) {
    node->setShaderProgram(program);
    CCArray* children = node->getChildren();
    if (!children) return;
    for (CCObject* child : *children) GiveProgramToSubtree(static_cast<CCNode*>(child), program);
}

}  // namespace

CCClippingNode::CCClippingNode() {}

CCClippingNode::~CCClippingNode() { holdKept(this, m_pStencil, static_cast<CCNode*>(nullptr)); }

CCClippingNode* CCClippingNode::create() { return create(nullptr); }

CCClippingNode* CCClippingNode::create(CCNode* stencil) {
    CCClippingNode* node = new CCClippingNode();
    if (!node->init(stencil)) {
        node->release();
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool CCClippingNode::init() { return init(nullptr); }

bool CCClippingNode::init(CCNode* stencil) {
    setStencil(stencil);
    m_fAlphaThreshold = 1;
    m_bInverted = false;
    if (s_stencilBits < 0) {
        GLint bits = 0;
        glGetIntegerv(GL_STENCIL_BITS, &bits);
        s_stencilBits = bits;
    }
    return true;
}

int CCClippingNode::getStencilBits() { return s_stencilBits; }

int CCClippingNode::getCurrentLayer() { return s_layer; }

void CCClippingNode::setStencil(CCNode* stencil) {
    if (stencil == m_pStencil) return;
    // A stencil that draws this node (the node itself, an ancestor, or a
    // node kept by one) would visit itself without end, and hold itself.
    if (!mayKeep(this, stencil, "CCClippingNode::setStencil", "stencil", "clipping node")) return;
    holdKept(this, m_pStencil, stencil);
}

void CCClippingNode::onEnter() {
    CCNode::onEnter();
    // Taken out of the tree by an enter handler, it has no exit to come
    // that would take its stencil out again.
    if (m_pStencil && m_bRunning) m_pStencil->onEnter();
}

void CCClippingNode::onEnterTransitionDidFinish() {
    CCNode::onEnterTransitionDidFinish();
    if (m_pStencil) m_pStencil->onEnterTransitionDidFinish();
}

void CCClippingNode::onExitTransitionDidStart() {
    if (m_pStencil) m_pStencil->onExitTransitionDidStart();
    CCNode::onExitTransitionDidStart();
}

void CCClippingNode::onExit() {
    if (m_pStencil) m_pStencil->onExit();
    CCNode::onExit();
}

void CCClippingNode::visit() {
    // Nothing of a hidden node draws, its stencil work included.
    if (!isVisible()) return;
    if (s_stencilBits < 1) {
        CCNode::visit();
        return;
    }
    if (!m_pStencil || !m_pStencil->isVisible()) {
        if (m_bInverted) CCNode::visit();
        return;
    }
    // Every bit is taken by enclosing clipping nodes.
    if (s_layer + 1 == s_stencilBits) {
        CCNode::visit();
        return;
    }

    ++s_layer;
    const GLuint mask = 1u << s_layer;
    const GLuint maskLayerAndBelow = mask | (mask - 1);

    StencilState saved;
    saved.Save();
    glEnable(GL_STENCIL_TEST);
    glStencilMask(mask);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &saved.depthWriteMask);
    glDepthMask(GL_FALSE);

    // This layer's bit starts cleared (inverted: set) over the whole
    // viewport, so no bit a stencil left in an earlier frame or elsewhere
    // can let content through. The write mask keeps the other layers' bits.
    GLint clearValue = 0;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &clearValue);
    glClearStencil(m_bInverted ? static_cast<GLint>(mask) : 0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(clearValue);

    // The stencil's shape: every pixel it draws fails the test, which
    // writes the bit (inverted: clears it) and no colour.
    glStencilFunc(GL_NEVER, static_cast<GLint>(mask), mask);
    glStencilOp(m_bInverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
    if (m_fAlphaThreshold < 1) {
        CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColorAlphaTest);
        if (program) {
            const GLint location = glGetUniformLocation(program->getProgram(), "CC_alpha_value");
            program->use();
            program->setUniformLocationWith1f(location, m_fAlphaThreshold);
            GiveProgramToSubtree(m_pStencil, program);
        }
    }
    kmGLPushMatrix();
    transform();
    m_pStencil->visit();
    kmGLPopMatrix();

    glDepthMask(saved.depthWriteMask);

    glStencilFunc(GL_EQUAL, static_cast<GLint>(maskLayerAndBelow), maskLayerAndBelow);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    CCNode::visit();

    saved.Restore();
    --s_layer;
}

}  // namespace kite
