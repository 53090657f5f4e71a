// The price of points being objects: ten million CCPoint temporaries on the
// stack and through new/delete, against a plain pair of floats; and the
// matrix stack's push/translate/pop triple that every node visit runs.
#include <benchmark/benchmark.h>

#include "kite/cocoa/CCGeometry.h"
#include "kite/kazmath/GL/matrix.h"

namespace {

constexpr int kPoints = 10000000;
constexpr int kTriples = 10000;

struct PlainPoint {
    float x, y;
};

void BM_PlainStructOnStack(benchmark::State& state) {
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            PlainPoint p{static_cast<float>(i), 1.0f};
            benchmark::DoNotOptimize(p);
        }
    }
}
BENCHMARK(BM_PlainStructOnStack)->Unit(benchmark::kMillisecond);

void BM_CCPointOnStack(benchmark::State& state) {
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            kite::CCPoint p(static_cast<float>(i), 1.0f);
            benchmark::DoNotOptimize(p);
        }
    }
}
BENCHMARK(BM_CCPointOnStack)->Unit(benchmark::kMillisecond);

void BM_PlainStructNewDelete(benchmark::State& state) {
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            auto* p = new PlainPoint{static_cast<float>(i), 1.0f};
            benchmark::DoNotOptimize(p);
            delete p;
        }
    }
}
BENCHMARK(BM_PlainStructNewDelete)->Unit(benchmark::kMillisecond);

// Through the class's own operator new/delete: the general heap until the
// value classes take their per-class pools.
void BM_CCPointNewDelete(benchmark::State& state) {
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            auto* p = new kite::CCPoint(static_cast<float>(i), 1.0f);
            benchmark::DoNotOptimize(p);
            delete p;
        }
    }
}
BENCHMARK(BM_CCPointNewDelete)->Unit(benchmark::kMillisecond);

void BM_MatrixStackTriples(benchmark::State& state) {
    kite::kmGLFreeAll();
    kite::kmGLMatrixMode(kite::KM_GL_MODELVIEW);
    for (auto _ : state) {
        for (int i = 0; i < kTriples; ++i) {
            kite::kmGLPushMatrix();
            kite::kmGLTranslatef(1.0f, 2.0f, 0.0f);
            kite::kmGLPopMatrix();
        }
    }
    kite::kmMat4 top;
    kite::kmGLGetMatrix(kite::KM_GL_MODELVIEW, &top);
    benchmark::DoNotOptimize(top);
}
BENCHMARK(BM_MatrixStackTriples)->Unit(benchmark::kMicrosecond);

}  // namespace
