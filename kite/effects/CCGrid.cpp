/*
 * Draws a node through a deformable mesh. CCGrabber sends drawing into a texture through its own
 * framebuffer, and CCGridBase puts a pixel-space 2D projection around the target's draw
 * (beforeDraw, then afterDraw). afterDraw then blits that texture as a mesh. CCGrid3D keeps a
 * sheet of (x+1)*(y+1) shared vertices, while CCTiledGrid3D keeps four separate vertices per tile
 * so tiles can move apart. Both keep a second copy of their vertices, which reuse refreshes from
 * the current ones while m_nReuseGrid is positive. create builds a grid through initWithSize; a
 * failed init releases it and returns null, a successful one is autoreleased.
 */
#include "kite/effects/CCGrid.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "kite/CCCamera.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/kazmath/mat4.h"
#include "kite/platform/CCCommon.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/support/CCPointMath.h"
#include "kite/textures/CCTextureBase.h"

namespace kite {

namespace {

// 16-bit indices: a sheet addresses at most 65,536 vertices, a tiled grid
// four per tile.
constexpr long long kMaxSheetVertices = 65536;
// 16,384 tiles use 65,536 vertices: the last tile's base index is 65,532 and its last corner
// 65,535, which still fits a GLushort.
constexpr long long kMaxTiles = 16384;

// Takes the creation reference of a grid just made with new: on failure it is released and null
// returned, on success it is handed to the autorelease pool.
template <class Grid>
Grid* Finish(Grid* grid, bool ok) {
    if (!ok) {
        grid->release();
        return nullptr;
    }
    grid->autorelease();
    return grid;
}

}  // namespace

// ------------------------------------------------------------ grabber

CCGrabber::CCGrabber() : m_fbo(0), m_oldFBO(0), m_oldClearColor{0, 0, 0, 0} { glGenFramebuffers(1, &m_fbo); }

// Only the framebuffer belongs to the grabber; the texture attached to it is held by the grid.
CCGrabber::~CCGrabber() { glDeleteFramebuffers(1, &m_fbo); }

// Attaches the texture once as the colour target of the grabber's framebuffer, then rebinds
// whatever was bound before, so the attachment stays while other drawing goes on. A null texture
// attaches name 0, which leaves the framebuffer incomplete and hits the assert.
void CCGrabber::grab(CCTextureBase* pTexture) {
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, pTexture ? pTexture->getName() : 0,
                           0);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) KITE_ASSERT(0, "Frame Grabber: could not attach texture to framebuffer");
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_oldFBO));
}

// Saves the bound framebuffer and the clear colour in single slots, so beforeRender and
// afterRender must alternate; the clear to transparent black leaves only the target's own drawing
// in the texture.
void CCGrabber::beforeRender(CCTextureBase* /*pTexture*/) {
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, m_oldClearColor);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Restores exactly what beforeRender saved, so drawing after the grid goes back to the caller's
// framebuffer and clear colour.
void CCGrabber::afterRender(CCTextureBase* /*pTexture*/) {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_oldFBO));
    glClearColor(m_oldClearColor[0], m_oldClearColor[1], m_oldClearColor[2], m_oldClearColor[3]);
}

// ------------------------------------------------------------ grid base

CCGridBase::CCGridBase()
    : m_bActive(false),
      m_nReuseGrid(0),
      m_sGridSize{0, 0},
      m_pTexture(nullptr),
      m_obStep(0, 0),
      m_pGrabber(nullptr),
      m_bIsTextureFlipped(false),
      m_pShaderProgram(nullptr),
      m_directorProjection(kCCDirectorProjection2D) {}

// Both were retained or created in initWithSize.
CCGridBase::~CCGridBase() {
    if (m_pTexture) m_pTexture->release();
    if (m_pGrabber) m_pGrabber->release();
}

CCGridBase* CCGridBase::create(const ccGridSize& gridSize) {
    CCGridBase* grid = new CCGridBase();
    return Finish(grid, grid->initWithSize(gridSize));
}

CCGridBase* CCGridBase::create(const ccGridSize& gridSize, CCTextureBase* texture, bool flipped) {
    CCGridBase* grid = new CCGridBase();
    return Finish(grid, grid->initWithSize(gridSize, texture, flipped));
}

// Both dimensions must be positive: a 0 x 5 grid is refused.
bool CCGridBase::acceptsSize(const ccGridSize& gridSize) const { return gridSize.x > 0 && gridSize.y > 0; }

// Makes a zero-filled RGBA texture with power-of-two sides covering the window in pixels, e.g. 960
// x 640 gives 1024 x 1024 and 4 MiB of zeros, with the window size kept as its content size.
bool CCGridBase::initWithSize(const ccGridSize& gridSize) {
    // Refused before the window-sized texture is made for nothing.
    if (!acceptsSize(gridSize)) {
        CCLog(kLogError, "CCGridBase: grid size %d x %d refused", gridSize.x, gridSize.y);
        return false;
    }
    CCDirector* director = CCDirector::sharedDirector();
    CCSize size = director->getWinSizeInPixels();
    unsigned int potWide = ccNextPOT(static_cast<unsigned int>(size.width));
    unsigned int potHigh = ccNextPOT(static_cast<unsigned int>(size.height));
    std::vector<unsigned char> zeros;
    try {
        // The product is taken in size_t so large window sides cannot wrap an unsigned int.
        zeros.assign(static_cast<size_t>(potWide) * potHigh * 4, 0);
    } catch (const std::bad_alloc&) {
        CCLog(kLogError, "CCGridBase: no memory for a %u x %u texture", potWide, potHigh);
        return false;
    }
    CCTextureBase* texture = CCTextureBase::createWithData(zeros.data(), potWide, potHigh, size);
    if (!texture) {
        CCLog(kLogError, "CCGridBase: no texture maker registered, grid not made");
        return false;
    }
    return initWithSize(gridSize, texture, false);
}

bool CCGridBase::initWithSize(const ccGridSize& gridSize, CCTextureBase* pTexture, bool bFlipped) {
    if (!pTexture) {
        CCLog(kLogError, "CCGridBase: no texture, grid not made");
        return false;
    }
    if (!acceptsSize(gridSize)) {
        CCLog(kLogError, "CCGridBase: grid size %d x %d refused", gridSize.x, gridSize.y);
        return false;
    }
    m_bActive = false;
    m_nReuseGrid = 0;
    m_sGridSize = gridSize;
    // Retained before the old one is released, so passing the texture the grid already holds does
    // not free it in between.
    pTexture->retain();
    if (m_pTexture) m_pTexture->release();
    m_pTexture = pTexture;
    m_bIsTextureFlipped = bFlipped;
    CCSize content = m_pTexture->getContentSize();
    // One cell's size in content units, e.g. content 960 x 640 on a 10 x 8 grid gives cells of 96
    // x 80.
    m_obStep.x = content.width / static_cast<float>(m_sGridSize.x);
    m_obStep.y = content.height / static_cast<float>(m_sGridSize.y);
    // Each init replaces the grabber so its framebuffer is attached to the new texture.
    if (m_pGrabber) m_pGrabber->release();
    m_pGrabber = new CCGrabber();
    m_pGrabber->grab(m_pTexture);
    m_pShaderProgram = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture);
    calculateVertexPoints();
    return true;
}

// Content height times the content scale factor; the flipped texture coordinates count down from
// it.
float CCGridBase::imageHeightInPixels() const {
    return m_pTexture->getContentSize().height * CCDirector::sharedDirector()->getContentScaleFactor();
}

// Turning the grid off reapplies the director's current projection, replacing the viewport and
// matrices set2DProjection left behind.
void CCGridBase::setActive(bool bActive) {
    m_bActive = bActive;
    if (!bActive) {
        CCDirector* director = CCDirector::sharedDirector();
        director->setProjection(director->getProjection());
    }
}

// Rebuilding the arrays puts every vertex back at its undeformed place, so nothing is rebuilt when
// the flag does not change.
void CCGridBase::setTextureFlipped(bool bFlipped) {
    if (m_bIsTextureFlipped == bFlipped) return;
    m_bIsTextureFlipped = bFlipped;
    calculateVertexPoints();
}

// Viewport and orthographic projection span the window's pixel size times the scale factor, with
// an identity model-view, so the target draws in pixel space into the texture.
void CCGridBase::set2DProjection() {
    CCDirector* director = CCDirector::sharedDirector();
    CCSize size = director->getWinSizeInPixels();
    float scale = director->getContentScaleFactor();
    glViewport(0, 0, static_cast<GLsizei>(size.width * scale), static_cast<GLsizei>(size.height * scale));
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();
    kmMat4 ortho;
    kmMat4OrthographicProjection(&ortho, 0, size.width * scale, 0, size.height * scale, -1, 1);
    kmGLMultMatrix(&ortho);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    ccSetProjectionMatrixDirty();
}

// The director's projection is saved first because set2DProjection replaces it and afterDraw puts
// it back.
void CCGridBase::beforeDraw() {
    m_directorProjection = CCDirector::sharedDirector()->getProjection();
    set2DProjection();
    m_pGrabber->beforeRender(m_pTexture);
}

// Order matters: the framebuffer is restored first so the mesh lands on screen, then the saved
// projection. A dirty camera is applied about the target's anchor point (translate there, locate,
// translate back).
void CCGridBase::afterDraw(CCNode* pTarget) {
    m_pGrabber->afterRender(m_pTexture);
    CCDirector::sharedDirector()->setProjection(m_directorProjection);
    if (pTarget && pTarget->getCamera()->isDirty()) {
        const CCPoint& offset = pTarget->getAnchorPointInPoints();
        kmGLTranslatef(offset.x, offset.y, 0);
        pTarget->getCamera()->locate();
        kmGLTranslatef(-offset.x, -offset.y, 0);
    }
    // blit binds no texture itself, so the grabbed texture is bound here.
    ccGLBindTexture2D(m_pTexture->getName());
    blit();
}

// The base grid has no mesh; blit, reuse and calculateVertexPoints assert here and the sheet and
// tile grids supply them.
void CCGridBase::blit() { KITE_ASSERT(0, ""); }

void CCGridBase::reuse() { KITE_ASSERT(0, ""); }

void CCGridBase::calculateVertexPoints() { KITE_ASSERT(0, ""); }

// ------------------------------------------------------------ sheet

CCGrid3D::CCGrid3D()
    : m_pTexCoordinates(nullptr), m_pVertices(nullptr), m_pOriginalVertices(nullptr), m_pIndices(nullptr) {}

CCGrid3D::~CCGrid3D() { freeArrays(); }

CCGrid3D* CCGrid3D::create(const ccGridSize& gridSize) {
    CCGrid3D* grid = new CCGrid3D();
    return Finish(grid, grid->initWithSize(gridSize));
}

CCGrid3D* CCGrid3D::create(const ccGridSize& gridSize, CCTextureBase* texture, bool flipped) {
    CCGrid3D* grid = new CCGrid3D();
    return Finish(grid, grid->initWithSize(gridSize, texture, flipped));
}

// Counted in long long so large sizes cannot overflow: 255 x 255 gives 256 * 256 = 65,536 vertices
// and passes, 256 x 255 gives 65,792 and is refused.
bool CCGrid3D::acceptsSize(const ccGridSize& gridSize) const {
    return CCGridBase::acceptsSize(gridSize) &&
           (static_cast<long long>(gridSize.x) + 1) * (static_cast<long long>(gridSize.y) + 1) <= kMaxSheetVertices;
}

// Pointers are nulled so a later call, or the destructor after a failed allocation, frees nothing
// twice.
void CCGrid3D::freeArrays() {
    std::free(m_pTexCoordinates);
    std::free(m_pVertices);
    std::free(m_pOriginalVertices);
    std::free(m_pIndices);
    m_pTexCoordinates = nullptr;
    m_pVertices = nullptr;
    m_pOriginalVertices = nullptr;
    m_pIndices = nullptr;
}

// Vertices are stored column by column: index = x * (gy + 1) + y, e.g. with gy = 8 the vertex (2,
// 3) is 21. pos must lie in 0..gx by 0..gy; it is not checked.
ccVertex3F CCGrid3D::vertex(const ccGridSize& pos) const { return m_pVertices[pos.x * (m_sGridSize.y + 1) + pos.y]; }

ccVertex3F CCGrid3D::originalVertex(const ccGridSize& pos) const {
    return m_pOriginalVertices[pos.x * (m_sGridSize.y + 1) + pos.y];
}

void CCGrid3D::setVertex(const ccGridSize& pos, const ccVertex3F& vertex) {
    m_pVertices[pos.x * (m_sGridSize.y + 1) + pos.y] = vertex;
}

// Each cell writes its four corners, so a corner shared by neighbouring cells is written several
// times with the same values. Indices go by cell i + j * gx, six per cell: triangles a, b, d and
// b, c, d. Texture coordinates divide by the texture's pixel size, so content 960 wide on a 1024
// texture reaches 0.9375.
void CCGrid3D::calculateVertexPoints() {
    float w = static_cast<float>(m_pTexture->getPixelsWide());
    float h = static_cast<float>(m_pTexture->getPixelsHigh());
    float imageH = imageHeightInPixels();
    const int gx = m_sGridSize.x;
    const int gy = m_sGridSize.y;
    const size_t vertices = static_cast<size_t>(gx + 1) * static_cast<size_t>(gy + 1);
    const size_t indices = static_cast<size_t>(gx) * static_cast<size_t>(gy) * 6;

    freeArrays();
    m_pVertices = static_cast<ccVertex3F*>(std::malloc(vertices * sizeof(ccVertex3F)));
    m_pOriginalVertices = static_cast<ccVertex3F*>(std::malloc(vertices * sizeof(ccVertex3F)));
    m_pTexCoordinates = static_cast<ccVertex2F*>(std::malloc(vertices * sizeof(ccVertex2F)));
    m_pIndices = static_cast<GLushort*>(std::malloc(indices * sizeof(GLushort)));
    // On failure every array is freed and m_pVertices is null, which blit and reuse check before
    // doing anything.
    if (!m_pVertices || !m_pOriginalVertices || !m_pTexCoordinates || !m_pIndices) {
        CCLog(kLogError, "CCGrid3D: no memory for a %d x %d grid", gx, gy);
        freeArrays();
        return;
    }

    for (int i = 0; i < gx; ++i) {
        for (int j = 0; j < gy; ++j) {
            const float x1 = static_cast<float>(i) * m_obStep.x;
            const float x2 = x1 + m_obStep.x;
            const float y1 = static_cast<float>(j) * m_obStep.y;
            const float y2 = y1 + m_obStep.y;
            const GLushort a = static_cast<GLushort>(i * (gy + 1) + j);
            const GLushort b = static_cast<GLushort>((i + 1) * (gy + 1) + j);
            const GLushort c = static_cast<GLushort>((i + 1) * (gy + 1) + j + 1);
            const GLushort d = static_cast<GLushort>(i * (gy + 1) + j + 1);
            GLushort* cell = m_pIndices + static_cast<size_t>(i + j * gx) * 6;
            const GLushort order[6] = {a, b, d, b, c, d};
            std::memcpy(cell, order, sizeof(order));

            const GLushort corners[4] = {a, b, c, d};
            const ccVertex3F positions[4] = {{x1, y1, 0}, {x2, y1, 0}, {x2, y2, 0}, {x1, y2, 0}};
            for (int k = 0; k < 4; ++k) {
                m_pVertices[corners[k]] = positions[k];
                // Flipped, y counts down from the image height: with an image height of 640 and h
                // = 1024, y = 0 maps to 0.625.
                const float ty = m_bIsTextureFlipped ? (imageH - positions[k].y) / h : positions[k].y / h;
                m_pTexCoordinates[corners[k]] = {positions[k].x / w, ty};
            }
        }
    }
    // The original copy starts equal to the undeformed sheet.
    std::memcpy(m_pOriginalVertices, m_pVertices, vertices * sizeof(ccVertex3F));
}

void CCGrid3D::blit() {
    if (!m_pVertices) return;
    // Client arrays: Mesa's ES 3 contexts refuse them with a VAO bound.
    ccGLBindVAO(0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, 0, m_pVertices);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, m_pTexCoordinates);
    // Six indices per cell, e.g. a 10 x 8 grid draws 480.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_sGridSize.x * m_sGridSize.y * 6), GL_UNSIGNED_SHORT,
                   m_pIndices);
    ++g_uNumberOfDraws;
    ++g_uNumberOfChildDraws;
}

// While reuses remain, the current (deformed) vertices become the originals, so the next effect
// starts from them; each call uses up one.
void CCGrid3D::reuse() {
    if (m_nReuseGrid <= 0 || !m_pVertices) return;
    std::memcpy(m_pOriginalVertices, m_pVertices,
                static_cast<size_t>(m_sGridSize.x + 1) * static_cast<size_t>(m_sGridSize.y + 1) * sizeof(ccVertex3F));
    --m_nReuseGrid;
}

// ------------------------------------------------------------ tiles

CCTiledGrid3D::CCTiledGrid3D()
    : m_pTexCoordinates(nullptr), m_pVertices(nullptr), m_pOriginalVertices(nullptr), m_pIndices(nullptr) {}

CCTiledGrid3D::~CCTiledGrid3D() { freeArrays(); }

CCTiledGrid3D* CCTiledGrid3D::create(const ccGridSize& gridSize) {
    CCTiledGrid3D* grid = new CCTiledGrid3D();
    return Finish(grid, grid->initWithSize(gridSize));
}

CCTiledGrid3D* CCTiledGrid3D::create(const ccGridSize& gridSize, CCTextureBase* texture, bool flipped) {
    CCTiledGrid3D* grid = new CCTiledGrid3D();
    return Finish(grid, grid->initWithSize(gridSize, texture, flipped));
}

// 128 x 128 = 16,384 tiles passes, 129 x 128 is refused; counted in long long to avoid overflow.
bool CCTiledGrid3D::acceptsSize(const ccGridSize& gridSize) const {
    return CCGridBase::acceptsSize(gridSize) &&
           static_cast<long long>(gridSize.x) * static_cast<long long>(gridSize.y) <= kMaxTiles;
}

void CCTiledGrid3D::freeArrays() {
    std::free(m_pTexCoordinates);
    std::free(m_pVertices);
    std::free(m_pOriginalVertices);
    std::free(m_pIndices);
    m_pTexCoordinates = nullptr;
    m_pVertices = nullptr;
    m_pOriginalVertices = nullptr;
    m_pIndices = nullptr;
}

// Tiles, not vertices, are indexed, so there is no + 1: index = x * gy + y.
ccQuad3 CCTiledGrid3D::tile(const ccGridSize& pos) const { return m_pVertices[pos.x * m_sGridSize.y + pos.y]; }

ccQuad3 CCTiledGrid3D::originalTile(const ccGridSize& pos) const {
    return m_pOriginalVertices[pos.x * m_sGridSize.y + pos.y];
}

void CCTiledGrid3D::setTile(const ccGridSize& pos, const ccQuad3& coords) {
    m_pVertices[pos.x * m_sGridSize.y + pos.y] = coords;
}

// Each tile gets its own corners in the order (x1,y1), (x2,y1), (x1,y2), (x2,y2), with four
// texture coordinates per tile in the same order. blit reads each ccQuad3 as four consecutive
// positions, so tile n's corners are vertices 4n to 4n+3.
void CCTiledGrid3D::calculateVertexPoints() {
    float w = static_cast<float>(m_pTexture->getPixelsWide());
    float h = static_cast<float>(m_pTexture->getPixelsHigh());
    float imageH = imageHeightInPixels();
    const int gx = m_sGridSize.x;
    const int gy = m_sGridSize.y;
    const size_t tiles = static_cast<size_t>(gx) * static_cast<size_t>(gy);

    freeArrays();
    m_pVertices = static_cast<ccQuad3*>(std::malloc(tiles * sizeof(ccQuad3)));
    m_pOriginalVertices = static_cast<ccQuad3*>(std::malloc(tiles * sizeof(ccQuad3)));
    m_pTexCoordinates = static_cast<ccVertex2F*>(std::malloc(tiles * 4 * sizeof(ccVertex2F)));
    m_pIndices = static_cast<GLushort*>(std::malloc(tiles * 6 * sizeof(GLushort)));
    if (!m_pVertices || !m_pOriginalVertices || !m_pTexCoordinates || !m_pIndices) {
        CCLog(kLogError, "CCTiledGrid3D: no memory for a %d x %d grid", gx, gy);
        freeArrays();
        return;
    }

    for (int i = 0; i < gx; ++i) {
        for (int j = 0; j < gy; ++j) {
            const size_t n = static_cast<size_t>(i) * gy + j;
            const float x1 = static_cast<float>(i) * m_obStep.x;
            const float x2 = x1 + m_obStep.x;
            const float y1 = static_cast<float>(j) * m_obStep.y;
            const float y2 = y1 + m_obStep.y;
            m_pVertices[n] = {{x1, y1, 0}, {x2, y1, 0}, {x1, y2, 0}, {x2, y2, 0}};
            // Flipped, tile edges count down from the image height before dividing by the
            // texture's pixel height.
            const float Y1 = m_bIsTextureFlipped ? imageH - y1 : y1;
            const float Y2 = m_bIsTextureFlipped ? imageH - y2 : y2;
            ccVertex2F* tex = m_pTexCoordinates + n * 4;
            tex[0] = {x1 / w, Y1 / h};
            tex[1] = {x2 / w, Y1 / h};
            tex[2] = {x1 / w, Y2 / h};
            tex[3] = {x2 / w, Y2 / h};
        }
    }
    // Two triangles per tile over its own corners, e.g. tile 2 gives 8, 9, 10 and 9, 10, 11.
    for (size_t n = 0; n < tiles; ++n) {
        const GLushort base = static_cast<GLushort>(n * 4);
        GLushort* idx = m_pIndices + n * 6;
        idx[0] = base;
        idx[1] = static_cast<GLushort>(base + 1);
        idx[2] = static_cast<GLushort>(base + 2);
        idx[3] = static_cast<GLushort>(base + 1);
        idx[4] = static_cast<GLushort>(base + 2);
        idx[5] = static_cast<GLushort>(base + 3);
    }
    std::memcpy(m_pOriginalVertices, m_pVertices, tiles * sizeof(ccQuad3));
}

// Same client-array draw as the sheet, six indices per tile.
void CCTiledGrid3D::blit() {
    if (!m_pVertices) return;
    ccGLBindVAO(0);
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, 0, m_pVertices);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, m_pTexCoordinates);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_sGridSize.x * m_sGridSize.y * 6), GL_UNSIGNED_SHORT,
                   m_pIndices);
    ++g_uNumberOfDraws;
    ++g_uNumberOfChildDraws;
}

// Same rule as the sheet: while reuses remain, the current tiles become the originals.
void CCTiledGrid3D::reuse() {
    if (m_nReuseGrid <= 0 || !m_pVertices) return;
    std::memcpy(m_pOriginalVertices, m_pVertices,
                static_cast<size_t>(m_sGridSize.x) * static_cast<size_t>(m_sGridSize.y) * sizeof(ccQuad3));
    --m_nReuseGrid;
}

}  // namespace kite
