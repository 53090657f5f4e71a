// The mesh entity (CCEnt3D) and its skeleton instance on a headless GL
// context, meshes and skeletons handed to their managers as bytes so that
// each completion arrives at a tick the test chooses (entity_fixture.h):
//  - loading step by step, static and skinned: what PreDraw answers, when the
//    buffers and the program appear, what one draw hands GL (attribute
//    layout, uploads, one glDrawElements);
//  - animation: recorded names before and after the skeleton, poses read
//    back from the skinned buffer (a quarter bend, the binding pose);
//  - meshes that never draw (no indices, a refused file, a missing
//    skeleton file) and a skeleton with a handle gap that does;
//  - pixels: the texture bound by the entity, or whatever is bound without;
//  - letting go while loads are pending, and starting over with SetMesh.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kite/kazmath/GL/matrix.h"
#include "kite/mesh/CCAnimationState.h"
#include "kite/mesh/CCEnt3D.h"
#include "kite/mesh/SkeletonInstance.h"
#include "kite/resource/CCResCspriteLoader.h"
#include "kite/resource/CCResObjManager.h"
#include "kite/resource/pathtool.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/shaders/ccGLStateCache.h"
#include "tests/kite/particle_system/entity_fixture.h"

namespace kite {
namespace test {
namespace {

// The plate's geometry without its colour element (the program without
// vertex colours).
const char kPlainPlate[] =
    "submesh\nindices 0,1,2,2,3,0\nelement 0 2 1 0 0\nelement 0 1 7 12 0\nbuffer 0 20\n"
    "v -16 -16 0 0 1\nv 16 -16 0 1 1\nv 16 16 0 1 0\nv -16 16 0 0 0\n";
// The arm's skeleton without "action".
const char kStillSkeleton[] =
    "bone 0 0 0 0 0 0 0 1 1 1 1\nbone 1 24 0 0 0 0 0 1 1 1 1\n"
    "animation wave 1\ntrack 0\nkey 0 0 0 0 1 0 0 0 1 1 1\nkey 0.5 0 0 0.3826834 0.9238795 0 0 0 1 1 1\n";
// Bones 0 and 2 only: the file skips handle 1. "action" bends bone 2.
const char kGapSkeleton[] =
    "bone 0 0 0 0 0 0 0 1 1 1 1\nbone 2 24 0 0 0 0 0 1 1 1 1\n"
    "animation action 2\ntrack 2\nkey 0 0 0 0 1 24 0 0 1 1 1\nkey 1 0 0 0.7071068 0.7071068 24 0 0 1 1 1\n";
// The plate skinned to bones 0 (left) and 2 (right).
const char kGapPlate[] =
    "submesh\nindices 0,1,2,2,3,0\nelement 0 2 1 0 0\nelement 0 1 7 12 0\nbuffer 0 20\n"
    "v -16 -16 0 0 1\nv 16 -16 0 1 1\nv 16 16 0 1 0\nv -16 16 0 0 0\n"
    "weight 0 0 1\nweight 1 2 1\nweight 2 2 1\nweight 3 0 1\nlink gap.skeleton\n";

// The arm's mesh spec linking another skeleton file.
std::string ArmLinking(const std::string& skeleton) {
    // Copies the fixture's arm spec and swaps its first "link arm.skeleton" line for a link to the
    // given file, so ArmLinking("lost.skeleton") yields a spec that differs only in "link
    // lost.skeleton".
    std::string spec = FixtureSpec("arm.meshspec");
    const size_t at = spec.find("link arm.skeleton");
    // A failure here means the fixture spec no longer links arm.skeleton, and the swap below has
    // nothing to replace.
    EXPECT_NE(at, std::string::npos);
    return spec.replace(at, std::strlen("link arm.skeleton"), "link " + skeleton);
}

// Vertex i's position in a 24- or 20-byte vertex buffer.
kmVec3 Position(const uint8_t* buffer, size_t stride, size_t i) {
    // The position is the first three floats of vertex i, at byte i * stride; vertex 5 of a
    // 24-byte buffer starts at byte 120.
    kmVec3 p;
    // Copying out of the byte buffer, rather than casting it to kmVec3*, keeps the read clear of
    // C++ alignment and aliasing rules.
    std::memcpy(&p, buffer + i * stride, sizeof p);
    return p;
}

// Holds one entity per test; cases that need a fresh one replace it with reset.
class Ent3DTest : public EntityTest {
protected:
    // Destroying the entity in this hook, rather than with the fixture's members, makes it go
    // before the director ends.
    void BeforeDirectorEnds() override { entity.reset(); }
    // PreDraw, then Draw when it answers true; the draws made.
    unsigned DrawOnce(float dt = 0.0f) {
        // Counting by difference keeps draws counted before this call out of the answer, so
        // callers need not reset counts first.
        const unsigned before = GLCallCount(kGLDrawElements);
        // Draw is reached only when PreDraw answers true, so a false answer shows as zero draws.
        if (entity->PreDraw(dt)) entity->Draw();
        return GLCallCount(kGLDrawElements) - before;
    }
    std::unique_ptr<CCEnt3D> entity{new CCEnt3D()};
};

// ----- loading and what a draw hands GL

TEST_F(Ent3DTest, AStaticMeshDrawsAfterOneCompletionAndUploadsOnce) {
    struct Case {
        const char* what;
        std::string spec;
        const char* program;
        GLsizei stride;
    };
    // The same plate twice: the fixture spec carries four colour bytes per vertex (24 bytes),
    // kPlainPlate only position and uv (12 + 8 = 20 bytes), and each picks its own program.
    const Case cases[] = {
        {"with vertex colours", FixtureSpec("plate.meshspec"), kCCShader_ModelBlend, 24},
        {"without", kPlainPlate, kCCShader_ModelBlendNC, 20},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh name per case keeps the second spec from meeting the first case's mesh in the
        // mesh manager, which finds objects by name.
        const std::string name = "mesh/static" + std::to_string(n++) + ".mesh";
        ProvideMesh(name, c.spec);
        entity.reset(new CCEnt3D());
        entity->SetMesh(name);
        EXPECT_TRUE(entity->IsLoading());
        EXPECT_EQ(entity->GetVertexBufferName(), 0u) << "nothing before the completion";
        // Counts start after SetMesh, so the zero-draw check below covers PreDraw and Draw only.
        ResetGLCallCounts();
        EXPECT_EQ(DrawOnce(), 0u);

        // The one tick delivers the mesh's completion; the buffers and program must be there right
        // after it.
        Tick();
        EXPECT_FALSE(entity->IsLoading());
        EXPECT_NE(entity->GetVertexBufferName(), 0u);
        EXPECT_NE(entity->GetIndexBufferName(), 0u);
        EXPECT_EQ(entity->GetShaderProgram(), CCShaderCache::sharedShaderCache()->programForKey(c.program));
        // Counted since the reset above, so this covers the uploads made at the completion.
        EXPECT_EQ(GLCallCount(kGLBufferData), 2u) << "vertices and indices, once";

        ResetGLCallCounts();
        // Three frames with time passing, each one glDrawElements; the counts below show a static
        // mesh sends nothing more.
        for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(DrawOnce(0.1f), 1u);
        EXPECT_EQ(BufferSubDataBytes(), 0u) << "a static mesh stays uploaded";
        EXPECT_EQ(GLCallCount(kGLBufferData), 0u);
        EXPECT_EQ(LastDrawElements().mode, static_cast<GLenum>(GL_TRIANGLES));
        // Six 16-bit indices: the two triangles 0,1,2 and 2,3,0 of the quad.
        EXPECT_EQ(LastDrawElements().count, 6);
        EXPECT_EQ(LastDrawElements().type, static_cast<GLenum>(GL_UNSIGNED_SHORT));
        // With the vertex buffer bound, the attribute pointers are byte offsets: position at 0, uv
        // after three floats at 12, colour after two more at 20.
        const AttribPointerCall& position = LastAttribPointer(kCCVertexAttrib_Position);
        const AttribPointerCall& uv = LastAttribPointer(kCCVertexAttrib_TexCoords);
        const AttribPointerCall& colour = LastAttribPointer(kCCVertexAttrib_Color);
        EXPECT_EQ(position.size, 3);
        EXPECT_EQ(position.stride, c.stride);
        EXPECT_EQ(position.pointer, nullptr);
        EXPECT_EQ(uv.size, 2);
        EXPECT_EQ(uv.stride, c.stride);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(uv.pointer), 12u);
        // Only the 24-byte case has a colour attribute to check.
        if (c.stride == 24) {
            EXPECT_EQ(colour.size, 4);
            EXPECT_EQ(colour.type, static_cast<GLenum>(GL_UNSIGNED_BYTE));
            EXPECT_TRUE(colour.normalized);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(colour.pointer), 20u);
        } else {
            EXPECT_EQ(colour.size, 0) << "no colour attribute without a diffuse element";
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(Ent3DTest, ASkinnedMeshWaitsForItsSkeletonThenUploadsItsVerticesEveryDraw) {
    ProvideMesh("mesh/arm.mesh", FixtureSpec("arm.meshspec"));
    ProvideSkeleton("mesh/arm.skeleton", FixtureSpec("arm.skeletonspec"));
    entity->SetMesh("mesh/arm.mesh");
    Tick();  // the mesh's completion asks for the skeleton
    ASSERT_NE(entity->GetSkeleton(), nullptr);
    EXPECT_EQ(entity->GetSkeletonName(), PathTool::NormalizePath("mesh/arm.skeleton"));
    // A nonzero request id marks the skeleton request as still open before its completion.
    EXPECT_NE(entity->GetSkeletonRequestId(), 0u);
    EXPECT_EQ(entity->GetVertexBufferName(), 0u);
    ResetGLCallCounts();
    EXPECT_TRUE(entity->PreDraw(0.1f)) << "the skeleton has loaded; only its completion is to come";
    EXPECT_EQ(entity->GetSkeletonInstance(), nullptr);
    entity->Draw();
    EXPECT_EQ(GLCallTotal(), 0u) << "nothing drawn before the skeleton's completion";

    // The second tick delivers the skeleton's completion: the request id clears and the instance
    // and buffers appear.
    Tick();
    EXPECT_EQ(entity->GetSkeletonRequestId(), 0u);
    ASSERT_NE(entity->GetSkeletonInstance(), nullptr);
    EXPECT_EQ(entity->GetBoneMatrixCount(), 2u);
    EXPECT_NE(entity->GetVertexBufferName(), 0u);
    ResetGLCallCounts();
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(DrawOnce(0.1f), 1u);
    // 3 draws x 6 vertices x 24 bytes = 432 bytes, the skinned buffer whole each time.
    EXPECT_EQ(GLCallCount(kGLBufferSubData), 3u) << "the whole skinned buffer, once a draw";
    EXPECT_EQ(BufferSubDataBytes(), 3u * 6 * 24);
    // Twelve indices: four triangles in the arm mesh.
    EXPECT_EQ(LastDrawElements().count, 12);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ----- animation

TEST_F(Ent3DTest, AnimationsEnabledBeforeTheSkeletonPlayFromZeroWithTheirLoopFlags) {
    ProvideMesh("mesh/arm.mesh", FixtureSpec("arm.meshspec"));
    ProvideSkeleton("mesh/arm.skeleton", FixtureSpec("arm.skeletonspec"));
    // Names are recorded before any mesh exists; enabling answers true.
    EXPECT_TRUE(entity->SetAnimationEnable("action", true, true));
    EXPECT_TRUE(entity->SetAnimationEnable("wave", true, false));
    EXPECT_FALSE(entity->SetAnimationEnable("never", false, false)) << "disabling a name never recorded";
    entity->SetMesh("mesh/arm.mesh");
    // Two ticks: the mesh's completion, then the skeleton's, which builds the states from the
    // recorded names.
    Tick();
    Tick();
    CCAnimationStateSet* states = entity->GetAnimationStates();
    ASSERT_NE(states, nullptr);
    struct Expect {
        const char* name;
        bool loop;
    };
    for (const Expect& e : {Expect{"action", true}, Expect{"wave", false}}) {
        SCOPED_TRACE(e.name);
        CCAnimationState* state = states->getAnimationState(e.name);
        ASSERT_NE(state, nullptr);
        EXPECT_TRUE(state->getEnabled());
        EXPECT_EQ(state->getLoop(), e.loop);
        EXPECT_EQ(state->getTimePosition(), 0.0f);
    }
    // One PreDraw of 0.75 s advances each enabled state from 0.
    entity->PreDraw(0.75f);
    EXPECT_FLOAT_EQ(states->getAnimationState("action")->getTimePosition(), 0.75f);
    EXPECT_FLOAT_EQ(states->getAnimationState("wave")->getTimePosition(), 0.75f) << "not looping: held at its end";

    // Disabling a recorded name answers true, disables its state and drops it from the enabled
    // map.
    EXPECT_TRUE(entity->SetAnimationEnable("wave", false, false));
    EXPECT_FALSE(states->getAnimationState("wave")->getEnabled());
    EXPECT_EQ(entity->GetEnabledAnimations().count("wave"), 0u);
}

TEST_F(Ent3DTest, PosesComeFromTheRecordedAnimationsOrStayBound) {
    struct Case {
        const char* what;
        const char* skeleton;
        const char* animation;
        bool moves;
    };
    const Case cases[] = {
        {"\"action\" half way: the hand a quarter bend / 2 round the elbow", "arm.skeleton", "action", true},
        {"a skeleton without \"action\": the binding pose", "still.skeleton", "action", false},
        {"an animation no skeleton has: recorded, nothing plays", "arm.skeleton", "jump", false},
    };
    // Both skeletons are provided once and shared by the cases; only the meshes get fresh names.
    ProvideSkeleton("mesh/arm.skeleton", FixtureSpec("arm.skeletonspec"));
    ProvideSkeleton("mesh/still.skeleton", kStillSkeleton);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "mesh/posed" + std::to_string(n++) + ".mesh";
        ProvideMesh(name, ArmLinking(c.skeleton));
        entity.reset(new CCEnt3D());
        // Recorded before SetMesh, so the skeleton's completion applies it.
        entity->SetAnimationEnable(c.animation, true, true);
        entity->SetMesh(name);
        Tick();
        Tick();
        ASSERT_NE(entity->GetSkeletonInstance(), nullptr);
        // The name is kept whether or not the linked skeleton has that animation.
        EXPECT_EQ(entity->GetEnabledAnimations().count(c.animation), 1u) << "recorded either way";
        ResetGLCallCounts();
        // One draw of 0.5 s: the skinning at that time is what the buffers hold afterwards.
        EXPECT_EQ(DrawOnce(0.5f), 1u);
        const uint8_t* skinned = entity->GetSkeletonInstance()->GetBuffer();
        const uint8_t* bound = entity->GetMesh()->GetVertexBuffer();
        // Equal sizes let the memcmp below run over the whole buffer of either.
        ASSERT_EQ(entity->GetSkeletonInstance()->GetBufferSize(), entity->GetMesh()->GetVertexBufferSize());
        // Vertex 5 of the arm, read at stride 24.
        const kmVec3 hand = Position(skinned, 24, 5);
        if (c.moves) {
            // (48, 5) turned 45 degrees round the elbow at (24, 0).
            EXPECT_NEAR(hand.x, 24 + (24 - 5) * std::sqrt(0.5f), 1e-3);
            EXPECT_NEAR(hand.y, (24 + 5) * std::sqrt(0.5f), 1e-3);
        } else {
            // No pose applied: the skinned buffer is byte for byte the mesh's.
            EXPECT_EQ(std::memcmp(skinned, bound, entity->GetMesh()->GetVertexBufferSize()), 0);
        }
        // Colours and texture coordinates are the mesh's either way.
        EXPECT_EQ(std::memcmp(skinned + 5 * 24 + 12, bound + 5 * 24 + 12, 12), 0);
    }
    // After the loop the entity is the "jump" case's, which recorded "jump".
    EXPECT_TRUE(entity->SetAnimationEnable("jump", false, true)) << "recorded, so disabling it answers true";
}

// ----- meshes that never draw, and one that must

TEST_F(Ent3DTest, MeshesWithoutIndicesOrFromRefusedFilesGetNoBuffers) {
    struct Case {
        const char* what;
        std::string spec;
    };
    const Case cases[] = {
        {"no indices", "submesh\nelement 0 2 1 0 0\nelement 0 1 7 12 0\nbuffer 0 20\nv 0 0 0 0 0\nv 1 0 0 1 0\n"
                       "v 1 1 0 1 1\n"},
        {"an index count past the end of the file", "submesh\ncount 40000\nindices 0,1,2\nelement 0 2 1 0 0\n"
                                                    "element 0 1 7 12 0\nbuffer 0 20\nv 0 0 0 0 0\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "mesh/empty" + std::to_string(n++) + ".mesh";
        ProvideMesh(name, c.spec);
        entity.reset(new CCEnt3D());
        entity->SetMesh(name);
        Tick();
        // The mesh manager accepts both specs; the entity alone declines to build buffers.
        ASSERT_TRUE(entity->GetMesh()->IsOk()) << "loaded, with nothing to draw";
        ResetGLCallCounts();
        EXPECT_EQ(DrawOnce(), 0u);
        EXPECT_EQ(entity->GetVertexBufferName(), 0u);
        // No buffers are generated on draw either, so the entity does not retry.
        EXPECT_EQ(GLCallCount(kGLGenBuffers), 0u);
    }
}

TEST_F(Ent3DTest, AMissingSkeletonFileIsNeverDrawn) {
    ProvideMesh("mesh/lost.mesh", ArmLinking("lost.skeleton"));
    entity->SetMesh("mesh/lost.mesh");
    // The missing file is not provided, so its failure arrives on no chosen tick; the test waits
    // for it instead.
    ASSERT_TRUE(WaitFor([&] { return !entity->IsLoading(); }));
    ASSERT_NE(entity->GetSkeleton(), nullptr);
    // The skeleton object exists but reports an error.
    EXPECT_TRUE(entity->GetSkeleton()->IsError());
    ResetGLCallCounts();
    for (int frame = 0; frame < 3; ++frame) {
        // Ticks between frames show no later completion opens the gate.
        EXPECT_FALSE(entity->PreDraw(0.1f));
        entity->Draw();
        Tick();
    }
    EXPECT_EQ(GLCallCount(kGLDrawElements), 0u);
    EXPECT_EQ(entity->GetVertexBufferName(), 0u);
}

TEST_F(Ent3DTest, ASkeletonWithAHandleGapDrawsWithTheGapAtRest) {
    ProvideMesh("mesh/gap.mesh", kGapPlate);
    ProvideSkeleton("mesh/gap.skeleton", kGapSkeleton);
    entity->SetAnimationEnable("action", true, true);
    entity->SetMesh("mesh/gap.mesh");
    Tick();
    Tick();
    SkeletonInstance* instance = entity->GetSkeletonInstance();
    ASSERT_NE(instance, nullptr);
    // Three bones for handles 0 and 2: the count runs to the highest handle plus one.
    ASSERT_EQ(instance->getNumBones(), 3u) << "handles stay those of the file";
    for (uint16_t h = 0; h < 3; ++h) {
        ASSERT_NE(instance->getBone(h), nullptr) << h;
        EXPECT_EQ(instance->getBone(h)->GetHandle(), h);
    }
    // Bone 1 is absent from the file and stays at identity: position 0, scale 1, orientation w 1.
    const CCBone* rest = instance->getBone(1);
    EXPECT_EQ(rest->m_position.x, 0.0f);
    EXPECT_EQ(rest->m_scale.y, 1.0f);
    EXPECT_EQ(rest->m_orientation.w, 1.0f);
    EXPECT_EQ(instance->getBone(2)->m_position.x, 24.0f);
    ResetGLCallCounts();
    // One second reaches the last key of "action": orientation (0, 0, 0.7071, 0.7071), a quarter
    // turn about z.
    EXPECT_EQ(DrawOnce(1.0f), 1u);
    // Bone 2 bent a quarter round (24, 0): the right edge's top corner.
    const kmVec3 corner = Position(instance->GetBuffer(), 20, 2);
    EXPECT_NEAR(corner.x, 24 - 16, 1e-3);
    EXPECT_NEAR(corner.y, 16 - 24, 1e-3);
}

// ----- pixels

TEST_F(Ent3DTest, DrawsItsTextureOrWhateverIsBoundWithout) {
    ProvideMesh("mesh/plain.mesh", kPlainPlate);
    CCTexture2D* red = Texture(255, 0, 0);
    CCTexture2D* green = Texture(0, 255, 0);
    struct Case {
        const char* what;
        CCTexture2D* own;
        unsigned char expected[3];
    };
    const Case cases[] = {
        {"its own texture", red, {255, 0, 0}},
        {"no texture: the one bound before", nullptr, {0, 255, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        entity.reset(new CCEnt3D());
        entity->SetMaterialType(0);
        entity->setTexture(c.own);
        entity->SetMesh("mesh/plain.mesh");
        Tick();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Green is bound before each draw, so an entity that binds nothing shows green.
        ccGLBindTexture2D(green->getName());
        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLPushMatrix();
        kmGLLoadIdentity();  // the 2D projection puts the origin at the view's centre
        ResetGLCallCounts();
        EXPECT_EQ(DrawOnce(), 1u);
        kmGLPopMatrix();
        if (!c.own) {
            // Without a texture the entity makes no bind call at all.
            EXPECT_EQ(GLCallCount(kGLBindTexture), 0u);
        }
        glFinish();
        const RGBAImage frame = Capture();
        // The centre pixel is row kHeight / 2, column kWidth / 2, at four bytes a pixel.
        const uint8_t* centre = &frame.pixels[(static_cast<size_t>(kHeight / 2) * kWidth + kWidth / 2) * 4];
        // Pixel 0 is a corner, outside the 32 x 32 plate centred on the view.
        const uint8_t* corner = &frame.pixels[0];
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(centre[i], c.expected[i]) << "channel " << i;
            EXPECT_EQ(corner[i], 0) << "outside the plate";
        }
    }
}

// ----- letting go

TEST_F(Ent3DTest, LettingGoWhileLoadsArePendingReachesNothingLater) {
    struct Case {
        const char* what;
        std::function<void(CCEnt3D*)> start;
        std::function<bool()> settled;
    };
    // Builds each case's settle test: true once the manager holds no object by that name or that
    // object reports IsInAir.
    auto inAir = [](ResObjManager* manager, const char* name) {
        return [manager, name] {
            // A null manager counts as holding no object.
            ResObj* object = manager ? manager->GetByName(name) : nullptr;
            return !object || object->IsInAir();
        };
    };
    ResObjManager* meshes = CCMeshManager::sharedCCMeshManger();
    ResObjManager* skeletons = CCSkeleton3DManager::sharedCCSkeletonManger();
    const Case cases[] = {
        {"the mesh's file on its way", [](CCEnt3D* e) { e->SetMesh("mesh/plate.mesh"); },
         inAir(meshes, "mesh/plate.mesh")},
        {"the mesh loaded, its completion due at the next tick",
         [](CCEnt3D* e) {
             ProvideMesh("mesh/due.mesh", FixtureSpec("plate.meshspec"));
             e->SetMesh("mesh/due.mesh");
         },
         [] { return true; }},
        {"the skeleton's file on its way",
         [this](CCEnt3D* e) {
             ProvideMesh("mesh/skinned.mesh", FixtureSpec("arm.meshspec"));
             e->SetMesh("mesh/skinned.mesh");
             // This tick delivers the mesh's completion, which asks for the skeleton that is not
             // provided.
             Tick();
             ASSERT_NE(e->GetSkeleton(), nullptr);
         },
         inAir(skeletons, "mesh/arm.skeleton")},
        {"the texture on its way", [](CCEnt3D* e) { e->SetMaterialTexture("fx/quad.png"); },
         inAir(CCResCspriteLoader::GetManager(), "fx/quad.png")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        entity.reset(new CCEnt3D());
        c.start(entity.get());
        // Each case must still be loading when the entity goes, or the case tests nothing.
        ASSERT_TRUE(entity->IsLoading());
        entity.reset();
        EXPECT_TRUE(WaitFor(c.settled));
        // Two ticks give any completion still queued its turn after the entity is gone.
        Tick();
        Tick();
    }
}

TEST_F(Ent3DTest, SetMeshStartsOverAndTheFirstRequestNeverArrives) {
    ProvideMesh("mesh/arm.mesh", FixtureSpec("arm.meshspec"));
    ProvideSkeleton("mesh/arm.skeleton", FixtureSpec("arm.skeletonspec"));
    ProvideMesh("mesh/plate.mesh", FixtureSpec("plate.meshspec"));
    // Asked for and replaced before its completion: the arm's skeleton is
    // never asked for.
    entity->SetMesh("mesh/arm.mesh");
    entity->SetMesh("mesh/plate.mesh");
    // Two ticks: room for both completions, of which only the plate's belongs to the last request.
    Tick();
    Tick();
    EXPECT_EQ(entity->GetSkeleton(), nullptr);
    EXPECT_EQ(entity->GetMesh()->GetResName(), PathTool::NormalizePath("mesh/plate.mesh"));
    ResetGLCallCounts();
    EXPECT_EQ(DrawOnce(), 1u);
    EXPECT_EQ(LastDrawElements().count, 6);

    // The arm, loaded twice over: the second skeleton completion replaces
    // the states, matrices and instance of the first (no leak, time 0).
    entity->SetAnimationEnable("action", true, true);
    entity->SetMesh("mesh/arm.mesh");
    Tick();
    Tick();
    // Half a second played, so a time of 0 below shows the states were rebuilt.
    entity->PreDraw(0.5f);
    entity->SetMesh("mesh/arm.mesh");
    // The second SetMesh of the same name still drops the buffers at once.
    EXPECT_EQ(entity->GetVertexBufferName(), 0u) << "the old buffers go with the old request";
    Tick();
    Tick();
    ASSERT_NE(entity->GetAnimationStates(), nullptr);
    EXPECT_EQ(entity->GetAnimationStates()->getAnimationState("action")->getTimePosition(), 0.0f);
    ResetGLCallCounts();
    EXPECT_EQ(DrawOnce(0.1f), 1u);
    // Twelve indices: the arm, drawn from the rebuilt instance.
    EXPECT_EQ(LastDrawElements().count, 12);
}

}  // namespace
}  // namespace test
}  // namespace kite
