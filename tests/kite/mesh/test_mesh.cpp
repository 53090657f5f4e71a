// The mesh resource and its manager: software skinning (which vertices are
// written, untouched or zeroed, where a vertex's sum stops), the skeleton
// path beside the mesh file, one mesh per normalised name, presenting again
// after an unload, the shared manager, and a load listener that re-enters
// the manager and lets the mesh go inside its own notification.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/kazmath/mat4.h"
#include "tests/kite/mesh/mesh_test_util.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

using test::LoadedMesh;
using test::MeshBytes;
using test::Submesh;

// Builds a kazmath matrix that is column-major, so elements 12, 13 and 14 hold the translation:
// Translation(10, 0, 0) sends vertex (0,0,0) to (10,0,0), as vertex 0 expects under bone 0 with
// weight 1.
kmMat4 Translation(float x, float y, float z) {
    kmMat4 m;
    kmMat4Identity(&m);
    m.mat[12] = x;
    m.mat[13] = y;
    m.mat[14] = z;
    return m;
}

// Puts the uniform factor on the diagonal, elements 0, 5 and 10. Scale(2) sends (1,1,0) to
// (2,2,0), and vertex 2's weight of 0.5 then gives (1,1,0).
kmMat4 Scale(float s) {
    kmMat4 m;
    kmMat4Identity(&m);
    m.mat[0] = m.mat[5] = m.mat[10] = s;
    return m;
}

// Takes the first 12 bytes of each stride-sized vertex as x, y and z. memcpy avoids an unaligned
// float read. With 80 bytes and stride 20 this yields 4 vertices, which is 12 floats.
std::vector<float> Positions(const std::vector<uint8_t>& out, uint32_t stride) {
    std::vector<float> p;
    for (size_t v = 0; v * stride < out.size(); ++v) {
        float xyz[3];
        std::memcpy(xyz, out.data() + v * stride, 12);
        p.insert(p.end(), xyz, xyz + 3);
    }
    return p;
}

TEST(Mesh, AnimateVerticesWritesOnlyWeightedPositions) {
    // Vertices (0,0,0) (1,0,0) (1,1,0) (0,1,0); weights on vertices 0 and 2
    // only, so vertex 1 is below the highest assigned and vertex 3 past it.
    // Matrix 0 moves by (10, 0, 0), matrix 1 doubles; bone 2 is one past the
    // two matrices given and ends vertex 2's sum.
    LoadedMesh mesh(MeshBytes(Submesh() + "weight 0 0 1\nweight 2 1 0.5\nweight 2 2 0.5\nweight 2 0 1\n"), "m.mesh");
    // Four vertices of 20 bytes each; the skinned output must be exactly this long.
    ASSERT_EQ(mesh->GetVertexBufferSize(), 80u);
    const kmMat4 matrices[2] = {Translation(10, 0, 0), Scale(2)};
    // Fills the buffer with 0xAB so that a byte the skinning leaves alone can be told apart from
    // one it writes or zeroes.
    std::vector<uint8_t> out(80, 0xAB);
    ASSERT_TRUE(mesh->AnimateVertices(matrices, 2, out.data(), 80));

    // The marker is whatever float four 0xAB bytes make. Vertex 3 lies past the highest weighted
    // vertex, so it must keep the marker in all three coordinates.
    std::vector<uint8_t> untouched(4, 0xAB);
    float marker;
    std::memcpy(&marker, untouched.data(), 4);
    const std::vector<float> expected = {10, 0, 0,  // bone 0, weight 1
                                         0, 0, 0,   // no weights of its own
                                         1, 1, 0,   // 0.5 x doubled; the sum stops at bone 2
                                         marker, marker, marker};
    EXPECT_EQ(Positions(out, 20), expected);
    for (int v = 0; v < 4; ++v)
        for (int b = 12; b < 20; ++b) EXPECT_EQ(out[v * 20 + b], 0xAB) << "only positions are written";

    // A buffer one byte short of 80 is refused with false before anything is written.
    std::vector<uint8_t> wrong(79, 0xAB);
    EXPECT_FALSE(mesh->AnimateVertices(matrices, 2, wrong.data(), 79));
    EXPECT_EQ(wrong, std::vector<uint8_t>(79, 0xAB)) << "nothing written on a wrong length";
}

TEST(Mesh, SkeletonIsLookedUpBesideTheMeshFile) {
    // Each case links the same skeleton file name. The expected path shows backslashes turned into
    // slashes, doubled slashes collapsed and a leading slash added, with the mesh's directory
    // kept: "a\\b//sword.mesh" gives "/a/b/sword.skeleton".
    struct Case {
        const char* mesh;
        const char* expected;
    } cases[] = {
        {"a/b/sword.mesh", "/a/b/sword.skeleton"},
        {"a\\b//sword.mesh", "/a/b/sword.skeleton"},
        {"sword.mesh", "/sword.skeleton"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mesh);
        LoadedMesh mesh(MeshBytes(Submesh() + "link sword.skeleton\n"), c.mesh);
        EXPECT_TRUE(mesh->HasSkeleton());
        EXPECT_EQ(mesh->GetSkeletonName(), c.expected);
    }
}

TEST(Mesh, UnloadAndPresentAgainGiveTheSameLayout) {
    // The weight sits on vertex 1, and the weight list runs to the highest vertex assigned, so it
    // holds two entries (vertices 0 and 1) both now and after presenting again.
    LoadedMesh mesh(MeshBytes(Submesh() + "weight 1 0 1\nlink s.skeleton\n"), "a/m.mesh");
    const std::string first = test::Describe(*mesh.res);
    // Depresent(true) empties every field Describe reports. Present then has to rebuild the same
    // summary from the same source, with no leftover state from the first load.
    mesh->Depresent(true);
    EXPECT_EQ(test::Describe(*mesh.res), "vertices=0 indices=0 idx= vsize=0 elements= skeleton=");
    EXPECT_EQ(mesh->GetVertexBuffer(), nullptr);
    mesh->Present();
    EXPECT_EQ(test::Describe(*mesh.res), first);
    EXPECT_EQ(mesh->GetWeights().size(), 2u);
}

class MeshManagerTest : public ::testing::Test {
protected:
    // Releases the shared manager if a test made one and purges the autorelease pool, so each test
    // starts with no manager and no pending autoreleases.
    void TearDown() override {
        if (g_sharedMeshManger) g_sharedMeshManger->release();
        CCPoolManager::purgePoolManager();
    }
};

TEST_F(MeshManagerTest, NamesThatNormaliseAlikeShareOneMesh) {
    CCMeshManager* manager = CCMeshManager::sharedCCMeshManger();
    ResObj* a = manager->Create("effects/sword.mesh");
    // In C++ this literal holds two backslashes. After normalising it is "/effects/sword.mesh",
    // the same name as a, so Create returns the same object.
    ResObj* b = manager->Create("/effects\\\\sword.mesh");
    ResObj* c = manager->Create("effects/axe.mesh");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(a->GetResName(), "/effects/sword.mesh");
    EXPECT_NE(a->GetHandle(), c->GetHandle());
    EXPECT_EQ(manager->GetByHandle(a->GetHandle()), a);
}

TEST_F(MeshManagerTest, ASecondManagerIsReportedAndBecomesTheSharedOne) {
    CCMeshManager* first = CCMeshManager::sharedCCMeshManger();
    test::LogCapture cap;
    // Making a second instance only logs the failed assertion and carries on. The new manager
    // replaces the shared pointer.
    CCMeshManager* second = new CCMeshManager();
    EXPECT_TRUE(cap.Contains(
        "assertion failed:(g_sharedMeshManger == NULL) MeshManager:Attempted to allocate a second instance of a singleton."));
    EXPECT_EQ(CCMeshManager::sharedCCMeshManger(), second);
    first->release();
    EXPECT_EQ(g_sharedMeshManger, second) << "the first one's end leaves the new shared one";
}

// Journal of listener calls; each call runs the test's action.
struct Listener final : ResObj::Listner {
    // Not owned; the journal lives in the test and outlives every listener.
    std::vector<std::string>* journal;
    std::string name;
    std::function<void(ResObj*)> action;
    Listener(std::vector<std::string>* j, std::string n, std::function<void(ResObj*)> a = nullptr)
        : journal(j), name(std::move(n)), action(std::move(a)) {}
    void OnPreparedCompleted(ResObj* object) override {
        // Records the listener's name and the vertex count the mesh reached; Submesh() gives 4.
        // After that the optional action runs.
        journal->push_back(name + " " + std::to_string(static_cast<CCMesh*>(object)->GetVertexCount()));
        if (action) action(object);
    }
    void Free() override {
        journal->push_back(name + " freed");
        // The listener deletes itself, so each one may be used for a single notification only and
        // is gone once its "freed" line is written.
        delete this;
    }
};

TEST_F(MeshManagerTest, ListenerMayAskAgainAndLetTheMeshGoInsideItsCall) {
    CCMeshManager* manager = CCMeshManager::sharedCCMeshManger();
    CCMesh* mesh = static_cast<CCMesh*>(manager->Create("fx/m.mesh"));
    const std::vector<uint8_t> bytes = MeshBytes(Submesh());
    mesh->SetAsEmbeded(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // The mesh is already presented when AsyncLoad is called, so the request finds it loaded and
    // hands it back at once through out.
    mesh->Present();

    std::vector<std::string> journal;
    ResObj* out = nullptr;
    manager->AsyncLoad("fx/m.mesh",
                       new Listener(&journal, "first",
                                    [&](ResObj* object) {
                                        ResObj* again = nullptr;
                                        // Asks for the same mesh again from inside the first
                                        // notification. This re-enters the manager while it is
                                        // still delivering the first load.
                                        manager->AsyncLoad("fx/m.mesh", new Listener(&journal, "second"), &again,
                                                           ResObj::kDefaultPriority, ResObj::kNoLoadTimeout, false);
                                        EXPECT_EQ(again, object);
                                        // Drops a reference to the mesh inside its own
                                        // notification. The journal then shows the second listener
                                        // still receives the mesh with its 4 vertices.
                                        object->release();
                                    }),
                       &out, ResObj::kDefaultPriority, ResObj::kNoLoadTimeout, false);
    ASSERT_EQ(out, mesh);
    // Two updates are needed because the second request is only made during the first listener's
    // notification. The expected journal fixes the order: the first listener is freed before the
    // second is notified.
    manager->update(0);
    manager->update(0);
    EXPECT_EQ(journal, (std::vector<std::string>{"first 4", "first freed", "second 4", "second freed"}));
}

}  // namespace
}  // namespace kite
