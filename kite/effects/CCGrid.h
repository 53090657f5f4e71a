// Effect grids: a node and its children drawn into a texture, then drawn back
// as a mesh whose vertices the grid actions move.
//
//   CCGrabber      a framebuffer with a texture as its colour target
//   CCGridBase     texture, grabber, projection switch, the mesh interface
//   CCGrid3D       one sheet of (x + 1) × (y + 1) shared vertices
//   CCTiledGrid3D  x × y separate tiles of four corners, free to fly apart
//
// Mesh layout (x columns, y rows):
//
//   CCGrid3D vertex (i, j) at i·(y+1) + j     CCTiledGrid3D tile (i, j) at i·y + j
//
//     d ---- c    cell i + j·x:                 tl ---- tr   tile n:
//     |    / |    a, b, d, b, c, d              |     / |   4n, 4n+1, 4n+2,
//     |  /   |                                  |   /   |   4n+1, 4n+2, 4n+3
//     a ---- b                                  bl ---- br
//
// The indices are 16 bits wide, so a sheet is limited to 65,536 vertices and
// a tiled grid to 16,384 tiles; larger sizes, and sizes below 1, are refused.
//
// The grid lives in the core because the grid actions make grids; it sees
// its texture through CCTextureBase, and the window-sized blank texture
// comes from the maker the texture layer registers.
//
// An active grid switches the projection to one with world (0, 0) at the
// grab texture's bottom-left corner: content at negative world coordinates
// is not drawn through it.
//
// Main thread only: every call issues GL calls.
#pragma once

#include <GLES2/gl2.h>

#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/CCObject.h"
#include "kite/cocoa/ccTypes.h"
#include "kite/CCDirector.h"

namespace kite {

class CCNode;
class CCTextureBase;
class CCGLProgram;

class CCGrabber : public CCObject {
public:
    CCGrabber();
    ~CCGrabber() override;

    // Makes the texture the colour target of the grabber's framebuffer;
    // logs "Frame Grabber: could not attach texture to framebuffer" when the
    // framebuffer is not complete.
    void grab(CCTextureBase* pTexture);
    // Draws into the grabber's framebuffer, cleared to (0, 0, 0, 0).
    void beforeRender(CCTextureBase* pTexture);
    // Back to the framebuffer and clear colour found by beforeRender.
    void afterRender(CCTextureBase* pTexture);

private:
    GLuint m_fbo;
    // The host draws into a framebuffer of its own: the binding found is
    // what is restored, never 0.
    GLint m_oldFBO;
    GLfloat m_oldClearColor[4];
};

class CCGridBase : public CCObject {
public:
    ~CCGridBase() override;

    // Autoreleased; null when the size is refused or no texture can be made.
    static CCGridBase* create(const ccGridSize& gridSize);
    static CCGridBase* create(const ccGridSize& gridSize, CCTextureBase* texture, bool flipped);
    static CCGridBase* gridWithSize(const ccGridSize& gridSize) { return create(gridSize); }
    static CCGridBase* gridWithSize(const ccGridSize& gridSize, CCTextureBase* texture, bool flipped) {
        return create(gridSize, texture, flipped);
    }

    // A blank RGBA texture of the next powers of two above the window in
    // pixels, with the window as its content.
    virtual bool initWithSize(const ccGridSize& gridSize);
    virtual bool initWithSize(const ccGridSize& gridSize, CCTextureBase* pTexture, bool bFlipped);

    bool isActive() const { return m_bActive; }
    // Switching off sets the director's projection again, every time.
    void setActive(bool bActive);
    int getReuseGrid() const { return m_nReuseGrid; }
    void setReuseGrid(int nReuseGrid) { m_nReuseGrid = nReuseGrid; }
    const ccGridSize& getGridSize() const { return m_sGridSize; }
    const CCPoint& getStep() const { return m_obStep; }
    bool isTextureFlipped() const { return m_bIsTextureFlipped; }
    // A new value lays the mesh out flat again; an equal one does nothing.
    void setTextureFlipped(bool bFlipped);
    CCTextureBase* getTexture() const { return m_pTexture; }

    void set2DProjection();
    void beforeDraw();
    void afterDraw(CCNode* pTarget);

    // Reported and nothing done on the base; the two meshes draw, take over
    // their shape and lay themselves out.
    virtual void blit();
    virtual void reuse();
    virtual void calculateVertexPoints();

protected:
    CCGridBase();
    // Whether a grid of this size fits the mesh's 16-bit indices.
    virtual bool acceptsSize(const ccGridSize& gridSize) const;
    // The texture's content height in pixels, for flipped coordinates.
    float imageHeightInPixels() const;

    bool m_bActive;
    int m_nReuseGrid;
    ccGridSize m_sGridSize;
    CCTextureBase* m_pTexture;   // retained
    CCPoint m_obStep;
    CCGrabber* m_pGrabber;       // owned
    bool m_bIsTextureFlipped;
    CCGLProgram* m_pShaderProgram;   // the shader cache's; not retained
    ccDirectorProjection m_directorProjection;
};

class CCGrid3D : public CCGridBase {
public:
    CCGrid3D();
    ~CCGrid3D() override;

    static CCGrid3D* create(const ccGridSize& gridSize);
    static CCGrid3D* create(const ccGridSize& gridSize, CCTextureBase* texture, bool flipped);
    static CCGrid3D* gridWithSize(const ccGridSize& gridSize) { return create(gridSize); }
    static CCGrid3D* gridWithSize(const ccGridSize& gridSize, CCTextureBase* texture, bool flipped) {
        return create(gridSize, texture, flipped);
    }

    // No range check: the caller keeps pos within 0..x, 0..y.
    ccVertex3F vertex(const ccGridSize& pos) const;
    ccVertex3F originalVertex(const ccGridSize& pos) const;
    void setVertex(const ccGridSize& pos, const ccVertex3F& vertex);

    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;

    // The arrays as drawn, for tests and tools.
    const ccVertex2F* texCoordinates() const { return m_pTexCoordinates; }
    const GLushort* indices() const { return m_pIndices; }

protected:
    bool acceptsSize(const ccGridSize& gridSize) const override;

private:
    void freeArrays();

    ccVertex2F* m_pTexCoordinates;
    ccVertex3F* m_pVertices;
    ccVertex3F* m_pOriginalVertices;
    GLushort* m_pIndices;
};

class CCTiledGrid3D : public CCGridBase {
public:
    CCTiledGrid3D();
    ~CCTiledGrid3D() override;

    static CCTiledGrid3D* create(const ccGridSize& gridSize);
    static CCTiledGrid3D* create(const ccGridSize& gridSize, CCTextureBase* texture, bool flipped);
    static CCTiledGrid3D* gridWithSize(const ccGridSize& gridSize) { return create(gridSize); }
    static CCTiledGrid3D* gridWithSize(const ccGridSize& gridSize, CCTextureBase* texture, bool flipped) {
        return create(gridSize, texture, flipped);
    }

    // No range check: the caller keeps pos within 0..x − 1, 0..y − 1.
    ccQuad3 tile(const ccGridSize& pos) const;
    ccQuad3 originalTile(const ccGridSize& pos) const;
    void setTile(const ccGridSize& pos, const ccQuad3& coords);

    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;

    const ccVertex2F* texCoordinates() const { return m_pTexCoordinates; }
    const GLushort* indices() const { return m_pIndices; }

protected:
    bool acceptsSize(const ccGridSize& gridSize) const override;

private:
    void freeArrays();

    ccVertex2F* m_pTexCoordinates;
    ccQuad3* m_pVertices;
    ccQuad3* m_pOriginalVertices;
    GLushort* m_pIndices;
};

}  // namespace kite
