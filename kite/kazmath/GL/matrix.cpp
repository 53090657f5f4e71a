/*
 * Keeps the three matrix stacks in one process-wide struct that every entry point reaches through
 * Stacks(), which builds them on first use. Mode changes only move the current pointer between the
 * stacks. The transform calls build a matrix and right-multiply it onto the current top through
 * MultiplyTop, and kmGLGetMatrix reads any stack's top without changing the selection.
 */
#include "kite/kazmath/GL/matrix.h"

#include <vector>

#include "kite/kazmath/vec3.h"
#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

// current points into stacks, and is null only while created is false.
struct MatrixStacks {
    bool created = false;
    std::vector<kmMat4> stacks[3];  // model-view, projection, texture
    std::vector<kmMat4>* current = nullptr;
};

MatrixStacks g_stacks;

// Index of a mode's stack, or -1 for any other value.
int StackIndex(kmGLEnum mode) {
    switch (mode) {
        case KM_GL_MODELVIEW: return 0;
        case KM_GL_PROJECTION: return 1;
        case KM_GL_TEXTURE: return 2;
        default: return -1;
    }
}

MatrixStacks& Stacks() {
    if (!g_stacks.created) {
        kmMat4 identity;
        kmMat4Identity(&identity);
        for (std::vector<kmMat4>& s : g_stacks.stacks) {
            // Node visits nest a few dozen deep; reserving spares the first
            // frames their reallocations.
            s.reserve(32);
            // assign replaces any old contents with the single identity base matrix, the bottom
            // entry that kmGLPopMatrix never removes.
            s.assign(1, identity);
        }
        g_stacks.current = &g_stacks.stacks[0];
        g_stacks.created = true;
    }
    return g_stacks;
}

kmMat4& Top() { return Stacks().current->back(); }

// The top is both the output and the first operand; kmMat4Multiply builds into a temporary, so the
// overlap does not mix old and new elements.
void MultiplyTop(const kmMat4& m) {
    kmMat4& top = Top();
    kmMat4Multiply(&top, &top, &m);
}

}  // namespace

void kmGLFreeAll() {
    // Swapping with an empty vector releases the storage, which clear would keep; created is reset
    // so the next call rebuilds the stacks.
    for (std::vector<kmMat4>& s : g_stacks.stacks) std::vector<kmMat4>().swap(s);
    g_stacks.current = nullptr;
    g_stacks.created = false;
}

void kmGLPushMatrix() {
    std::vector<kmMat4>& stack = *Stacks().current;
    // The top is copied first because push_back may reallocate and leave a reference to back()
    // dangling.
    const kmMat4 top = stack.back();
    stack.push_back(top);
}

void kmGLPopMatrix() {
    std::vector<kmMat4>& stack = *Stacks().current;
    if (stack.size() <= 1) {
        CCLog(kLogError, "kmGLPopMatrix: the stack holds only its base matrix; pop ignored");
        return;
    }
    stack.pop_back();
}

void kmGLMatrixMode(kmGLEnum mode) {
    MatrixStacks& s = Stacks();
    const int index = StackIndex(mode);
    if (index >= 0) s.current = &s.stacks[index];
}

void kmGLLoadIdentity() { kmMat4Identity(&Top()); }

void kmGLLoadMatrix(const kmMat4* pIn) {
    if (!KITE_ASSERT(pIn, "kmGLLoadMatrix: null matrix")) return;
    Top() = *pIn;
}

void kmGLMultMatrix(const kmMat4* pIn) {
    if (!KITE_ASSERT(pIn, "kmGLMultMatrix: null matrix")) return;
    MultiplyTop(*pIn);
}

void kmGLTranslatef(float x, float y, float z) {
    kmMat4 m;
    MultiplyTop(*kmMat4Translation(&m, x, y, z));
}

void kmGLRotatef(float angle, float x, float y, float z) {
    const kmVec3 axis = {x, y, z};
    if (kmVec3LengthSq(&axis) == 0.0f) {
        CCLog(kLogError, "kmGLRotatef: zero rotation axis; rotation ignored");
        // Called only so that the stacks exist afterwards, as they do after any other call.
        Stacks();
        return;
    }
    kmMat4 m;
    MultiplyTop(*kmMat4RotationAxisAngle(&m, &axis, kmDegreesToRadians(angle)));
}

void kmGLScalef(float x, float y, float z) {
    kmMat4 m;
    MultiplyTop(*kmMat4Scaling(&m, x, y, z));
}

void kmGLGetMatrix(kmGLEnum mode, kmMat4* pOut) {
    if (!KITE_ASSERT(pOut, "kmGLGetMatrix: null output")) return;
    MatrixStacks& s = Stacks();
    const int index = StackIndex(mode);
    if (index >= 0) *pOut = s.stacks[index].back();
}

}  // namespace kite
