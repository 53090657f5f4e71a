// Software skinning, skeleton posing and mesh import, each against a plain
// loop doing the same work in the same run.
//
//   BM_AnimateVertices     CCMesh::AnimateVertices over 20,000 vertices of
//                          four weights each and 40 bone matrices; the
//                          baseline (timed in the same iterations) is
//                          BM_PaletteBaseline's loop. Counters ns_per_vertex,
//                          base_ns_per_vertex, ratio (goal 1.1 or below).
//   BM_PaletteBaseline     the plain matrix-palette loop alone: the same
//                          positions, bone indices, weights and matrices as
//                          flat arrays.
//   BM_SetAnimationState   60 bones, two enabled states of two-key tracks on
//                          every bone, time advanced each iteration, then the
//                          bone matrices; in µs.
//   BM_ImportMesh          presenting a 50,000-vertex file (two submeshes,
//                          one weight a vertex) in MB/s, against a memcpy of
//                          the file's bytes in the same iterations (ratio).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kite/kazmath/mat4.h"
#include "kite/mesh/CCAnimationState.h"
#include "kite/mesh/CCMesh.h"
#include "kite/mesh/CCSkeleton.h"
#include "tools/meshfile/meshfile.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace kite;

// Both the skinning fixture and the per-vertex counters use this count, so changing it scales the
// built file, the flat copies and the divisor of ns_per_vertex together.
constexpr int kVertices = 20000;
constexpr int kBones = 40;

// Any build failure aborts the whole process and drops the error text, so every benchmark below
// can assume a valid file.
std::vector<uint8_t> Build(const std::string& spec) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!meshfile::BuildMesh(spec, bytes, error)) std::abort();
    return bytes;
}

CCMesh* Present(const std::vector<uint8_t>& bytes) {
    CCMesh* mesh = new CCMesh("bench/skin.mesh", nullptr);
    mesh->SetAsEmbeded(bytes.data(), static_cast<uint32_t>(bytes.size()));
    mesh->Present();
    return mesh;
}

struct SkinFixture {
    CCMesh* mesh;
    std::vector<kmMat4> matrices;
    // The baseline's flat copies of the same data.
    std::vector<float> positions;
    std::vector<uint32_t> bones;
    std::vector<float> weights;

    SkinFixture() {
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> u(-1, 1);
        // One submesh with a 20-byte vertex step; the fixture later reads each position as the
        // first 12 bytes of that step, and the baseline writes it back the same way.
        std::string spec = "submesh\nelement 0 2 1 0 0\nelement 0 1 7 12 0\nbuffer 0 20\n";
        // Weight lines are gathered apart and appended after the loop, so the spec lists every
        // vertex before any weight.
        std::string weightLines;
        for (int v = 0; v < kVertices; ++v) {
            spec += "v " + std::to_string(u(rng)) + " " + std::to_string(u(rng)) + " " + std::to_string(u(rng)) + "\n";
            // Slot k of vertex v uses bone (v + 7k) % 40 at weight 0.25, so the four weights sum
            // to 1; vertex 38 gets bones 38, 5, 12 and 19.
            for (int k = 0; k < 4; ++k)
                weightLines += "weight " + std::to_string(v) + " " + std::to_string((v + k * 7) % kBones) + " 0.25\n";
        }
        mesh = Present(Build(spec + weightLines));
        matrices.resize(kBones);
        // All 16 entries of each matrix are random in -1..1, and both paths use these same
        // matrices.
        for (kmMat4& m : matrices)
            for (float& x : m.mat) x = u(rng);
        // The flat arrays are read back from the presented mesh, not the spec. The baseline
        // therefore sees the positions after to_string's six-decimal rounding, and the bones and
        // weights in the order the importer stored them.
        for (int v = 0; v < kVertices; ++v) {
            float p[3];
            std::memcpy(p, mesh->GetVertexBuffer() + v * 20, 12);
            positions.insert(positions.end(), p, p + 3);
            const VertexWeights& w = mesh->GetWeights()[v];
            bones.insert(bones.end(), w.bones, w.bones + 4);
            weights.insert(weights.end(), w.weights, w.weights + 4);
        }
    }
    ~SkinFixture() { mesh->release(); }

    // Each output position is the sum over four slots of weight times the matrix applied to (x, y,
    // z, 1). Only bytes 0 to 11 of each 20-byte slot in out are written.
    void Baseline(uint8_t* out) const {
        for (int v = 0; v < kVertices; ++v) {
            const float* p = &positions[3 * v];
            float s[3] = {0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                // The matrix is indexed column-major: x' = m[0]x + m[4]y + m[8]z + m[12], with
                // m[12..14] as the translation.
                const float* m = matrices[bones[4 * v + k]].mat;
                const float w = weights[4 * v + k];
                s[0] += w * (m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12]);
                s[1] += w * (m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13]);
                s[2] += w * (m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]);
            }
            std::memcpy(out + v * 20, s, 12);
        }
    }
};

// Each iteration times the engine's skinning and then the baseline on the steady clock. Only the
// skinning span is handed to the framework as the iteration's time.
void BM_AnimateVertices(benchmark::State& state) {
    SkinFixture f;
    // Both buffers take the mesh's full vertex buffer size, so the final memcmp covers every byte,
    // including the bytes the baseline leaves untouched.
    std::vector<uint8_t> out(f.mesh->GetVertexBufferSize());
    std::vector<uint8_t> base(out.size());
    double skinSeconds = 0;
    double baseSeconds = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        f.mesh->AnimateVertices(f.matrices.data(), kBones, out.data(), static_cast<uint32_t>(out.size()));
        // ClobberMemory makes the writes count as done before the middle timestamp is taken.
        benchmark::ClobberMemory();
        const Clock::time_point middle = Clock::now();
        f.Baseline(base.data());
        benchmark::ClobberMemory();
        const Clock::time_point end = Clock::now();
        skinSeconds += std::chrono::duration<double>(middle - start).count();
        baseSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    // The check compares only the last iteration's outputs, bit for bit. A different order of
    // float operations in the engine could already fail it.
    if (std::memcmp(out.data(), base.data(), out.size()) != 0) state.SkipWithError("the baseline disagrees");
    // Per-vertex cost is summed seconds over iterations times 20,000; 0.1 s over 1,000 iterations
    // gives 0.1 / 2e7 * 1e9 = 5 ns.
    const double vertices = static_cast<double>(state.iterations()) * kVertices;
    state.counters["ns_per_vertex"] = skinSeconds / vertices * 1e9;
    state.counters["base_ns_per_vertex"] = baseSeconds / vertices * 1e9;
    state.counters["ratio"] = baseSeconds > 0 ? skinSeconds / baseSeconds : 0;
}
BENCHMARK(BM_AnimateVertices)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PaletteBaseline(benchmark::State& state) {
    SkinFixture f;
    std::vector<uint8_t> out(f.mesh->GetVertexBufferSize());
    for (auto _ : state) {
        f.Baseline(out.data());
        benchmark::ClobberMemory();
    }
    // kIsRate divides the count by elapsed time and kInvert takes the reciprocal. The counter
    // therefore holds seconds per vertex, shown with an SI prefix, unlike the nanosecond value of
    // the same name in BM_AnimateVertices.
    state.counters["base_ns_per_vertex"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kVertices,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PaletteBaseline)->Unit(benchmark::kMicrosecond);

void BM_SetAnimationState(benchmark::State& state) {
    CCSkeleton skeleton;
    // The 60 bones sit at x = 0 … 59. Each animation below gets one track per bone, with keys at
    // times 0 and 1.
    for (int b = 0; b < 60; ++b) skeleton.createBone()->m_position = {float(b), 0, 0};
    for (const char* name : {"walk", "wave"}) {
        CCSkeletonAnimation* animation = skeleton.createAnimation(name, 2);
        for (uint16_t b = 0; b < 60; ++b) {
            NodeAnimationTrack* track = animation->createNodeTrack(b, skeleton.getBone(b));
            track->createKeyFrame(0)->m_translate = {float(b), 0, 0};
            CCTransformKeyFrame* k = track->createKeyFrame(1);
            k->m_translate = {float(b), 1, 0};
            k->m_rotate = {0, 0, 0.3826834f, 0.9238795f};
        }
    }
    skeleton.SetBindingPose();
    CCAnimationStateSet states;
    // One state per animation is created here, and the lines below look each up by the name given
    // to createAnimation.
    skeleton._initAnimationState(&states);
    states.getAnimationState("walk")->setEnabled(true);
    states.getAnimationState("wave")->setEnabled(true);
    // Wave is blended at weight 0.5, while walk keeps its default weight.
    states.getAnimationState("wave")->setWeight(0.5f);
    std::vector<kmMat4> matrices(60);
    for (auto _ : state) {
        // Each iteration adds 0.016 to both states, so their time passes the key at 1 after 63
        // iterations.
        states.getAnimationState("walk")->addTime(0.016f);
        states.getAnimationState("wave")->addTime(0.016f);
        skeleton.setAnimationState(states);
        // The matrices are read after setAnimationState has applied both states; DoNotOptimize
        // keeps the result live.
        skeleton._getBoneMatrices(matrices.data());
        benchmark::DoNotOptimize(matrices.data());
    }
}
BENCHMARK(BM_SetAnimationState)->Unit(benchmark::kMicrosecond);

void BM_ImportMesh(benchmark::State& state) {
    std::string spec;
    std::string weights;
    for (int sub = 0; sub < 2; ++sub) {
        // Each of the two submeshes has indices 0,1,2 and a 24-byte vertex step; each vertex has x
        // = v % 97, and each of its 25,000 weights gives bone v % 40 the full weight 1.
        spec += "submesh\nindices 0,1,2\nelement 0 2 1 0 0\nelement 0 1 7 12 0\nelement 0 0 5 20 0\nbuffer 0 24\n";
        for (int v = 0; v < 25000; ++v) spec += "v " + std::to_string(v % 97) + " 1 2 0.5 0.5 rgba:FF8040FF\n";
        for (int v = 0; v < 25000; ++v) spec += "weight " + std::to_string(v) + " " + std::to_string(v % 40) + " 1\n";
    }
    // The file is built once, and each iteration re-presents the mesh from these same bytes.
    const std::vector<uint8_t> bytes = Build(spec);
    CCMesh* mesh = Present(bytes);
    std::vector<uint8_t> copy(bytes.size());
    double importSeconds = 0;
    double copySeconds = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        // Depresent and Present are timed together, so the measured import includes the teardown
        // of the previous load.
        mesh->Depresent(true);
        mesh->Present();
        benchmark::ClobberMemory();
        const Clock::time_point middle = Clock::now();
        // A plain copy of the file's bytes is the floor that the import is measured against.
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
        const Clock::time_point end = Clock::now();
        importSeconds += std::chrono::duration<double>(middle - start).count();
        copySeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    // The count is checked only after the last Present; 50,000 is two submeshes of 25,000
    // vertices.
    if (mesh->GetVertexCount() != 50000) state.SkipWithError("the file did not load");
    mesh->release();
    // 200 iterations of a 2 MB file make 400 MB; if that took 1 s of import time, MB_per_s is 400.
    const double megabytes = static_cast<double>(state.iterations()) * static_cast<double>(bytes.size()) / 1e6;
    state.counters["MB_per_s"] = importSeconds > 0 ? megabytes / importSeconds : 0;
    state.counters["memcpy_MB_per_s"] = copySeconds > 0 ? megabytes / copySeconds : 0;
    state.counters["ratio"] = copySeconds > 0 ? importSeconds / copySeconds : 0;
}
BENCHMARK(BM_ImportMesh)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
