// Values and key-frame getters: AnimValue's readers and index checks, then
// what a getter answers for a time, from tables of key frames and queries:
// linear values with held ends and equal times, the short-way quaternion
// blend, every kind along a spline (checked against a spline built by the
// test from the same points), the period, and key frames added late.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "kite/animation/KeyFrameAnimValGetter.h"
#include "kite/support/CCSpline.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

// A key frame as the tables write it: a time and four components, where components left out of a
// brace list are zero, so {1, {5}} is 5, 0, 0, 0 at time 1.
struct Frame {
    double time;
    double v[4];
};

// Copies all four components by index and then the time, so every component of a Frame reaches the
// getter, including the ones its data type ignores.
AnimValue MakeValue(const Frame& f) {
    AnimValue value;
    for (int i = 0; i < 4; ++i) value.Set(i, f.v[i]);
    value.SetTime(f.time);
    return value;
}

// A getter of the frames, freed at the end of the test.
struct GetterHolder {
    // The getter takes loop before spline, the reverse of this holder's order. Frames go in table
    // order, so a table out of time order tests the getter's own ordering.
    GetterHolder(AnimDataType type, bool spline, const std::vector<Frame>& frames, bool loop = false)
        : getter(new KeyFrameAnimValGetter(type, loop, spline)) {
        for (const Frame& f : frames) getter->AddKeyFrame(MakeValue(f));
    }
    // Frees the getter when the holder goes out of scope, which is once per case in the loops
    // below.
    ~GetterHolder() { getter->Free(); }
    KeyFrameAnimValGetter* operator->() { return getter; }
    KeyFrameAnimValGetter* getter;
};

// Set with index -1 or 4 changes nothing, Get at those indices answers 0, and components 0 to 3
// keep 1 to 4.
TEST(AnimValueTest, IndicesOutsideTheFourComponentsReadZeroAndWriteNothing) {
    AnimValue v;
    for (int i = 0; i < 4; ++i) v.Set(i, i + 1.0);
    v.Set(-1, 9.0);
    v.Set(4, 9.0);
    EXPECT_EQ(v.Get(-1), 0.0);
    EXPECT_EQ(v.Get(4), 0.0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v.Get(i), i + 1.0);
}

// SetAsVector2 writes only components 0 and 1, so 3 and 4 remain from the quaternion. Numeric and
// colour red share component 0: the colour's 0.5 replaces the number 5.
TEST(AnimValueTest, TypedSettersKeepTheComponentsTheyDoNotName) {
    AnimValue v;
    v.SetAsQuaternion({1, 2, 3, 4});
    v.SetAsVector2(CCPoint(7, 8));
    EXPECT_EQ(v.Get(0), 7.0);
    EXPECT_EQ(v.Get(1), 8.0);
    EXPECT_EQ(v.Get(2), 3.0);
    EXPECT_EQ(v.Get(3), 4.0);
    v.SetAsNumeric(5);
    v.SetAsColor(ccc4f(0.5f, 0.25f, 0.125f, 1.0f));
    EXPECT_EQ(v.GetAsColor().g, 0.25f);
    EXPECT_EQ(v.GetAsNumeric(), 0.5);
}

// GetAsVector3 hands back one object shared by every AnimValue. Reading b refills it, so `first`
// now shows b's 4, 5, 6. A caller must copy the result before reading another value.
TEST(AnimValueTest, TypedReadersShareOneObjectPerKind) {
    AnimValue a;
    AnimValue b;
    a.SetAsVector3({1, 2, 3});
    b.SetAsVector3({4, 5, 6});
    const kmVec3& first = a.GetAsVector3();
    const kmVec3& second = b.GetAsVector3();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first.x, 4.0f);
    EXPECT_EQ(first.z, 6.0f);

    a.SetAsVector2(CCPoint(1, 2));
    b.SetAsVector2(CCPoint(3, 4));
    EXPECT_EQ(&a.GetAsVector2(), &b.GetAsVector2());
    EXPECT_EQ(a.GetAsVector2().x, 1.0f) << "the reader refills the shared object";
}

// expect holds all four components; index and time are what the returned value reports through
// GetIndex and GetTime.
struct LinearCase {
    const char* name;
    AnimDataType type;
    std::vector<Frame> frames;
    double t;
    double expect[4];
    int index;
    double time;
};

TEST(KeyFrameGetterTest, LinearValuesAndHeldEnds) {
    const std::vector<Frame> ramp = {{0, {10, 0, 0, 0}}, {1, {20, 0, 0, 0}}};
    const std::vector<Frame> duplicate = {{0, {0}}, {1, {5}}, {1, {7}}};
    const std::vector<Frame> wide = {{0, {0, 10, 100, 1000}}, {2, {2, 20, 200, 2000}}};
    // ramp at 0.25 gives 10 + 0.25 * (20 - 10) = 12.5, reported with the lower frame's index 0 and
    // time 0. In wide at t 1 the fraction is 1 / 2, so component 1 is 10 + 0.5 * 10 = 15, and
    // components the type does not use come back 0. Frames 0.5 ms apart return the lower 1, not 1
    // + 0.6 * 2.
    const LinearCase cases[] = {
        {"between", ADT_NUMERIC, ramp, 0.25, {12.5, 0, 0, 0}, 0, 0},
        {"before the first: a copy of it", ADT_NUMERIC, ramp, -1, {10, 0, 0, 0}, 0, 0},
        {"after the last: a copy of it", ADT_NUMERIC, ramp, 3, {20, 0, 0, 0}, 1, 1},
        {"on the first", ADT_NUMERIC, ramp, 0, {10, 0, 0, 0}, 0, 0},
        {"equal times: the first of them is upper", ADT_NUMERIC, duplicate, 1.0, {5}, 0, 0},
        {"equal times: past them the last", ADT_NUMERIC, duplicate, 1.5, {7}, 2, 1},
        {"a number interpolates one component", ADT_NUMERIC, wide, 1, {1, 0, 0, 0}, 0, 0},
        {"a 2-vector two", ADT_VECTOR2, wide, 1, {1, 15, 0, 0}, 0, 0},
        {"a 3-vector three", ADT_VECTOR3, wide, 1, {1, 15, 150, 0}, 0, 0},
        {"a colour four", ADT_COLOUR, wide, 1, {1, 15, 150, 1500}, 0, 0},
        {"closer than 1 ms: the lower value", ADT_NUMERIC, {{0, {1}}, {0.0005, {3}}}, 0.0003, {1}, 0, 0},
    };
    for (const LinearCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh linear getter per case, so no case sees another's frames.
        GetterHolder g(c.type, false, c.frames);
        const AnimValue v = g->GetValue(c.t);
        for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(v.Get(i), c.expect[i]) << "component " << i;
        EXPECT_EQ(v.GetIndex(), c.index);
        EXPECT_EQ(v.GetTime(), c.time);
    }
}

// With no frames, both modes and both a numeric and a quaternion getter answer all-zero components
// and a period of 0.
TEST(KeyFrameGetterTest, NoKeyFramesGiveZerosAndPeriodZero) {
    for (bool spline : {false, true}) {
        for (AnimDataType type : {ADT_NUMERIC, ADT_QUATERNION}) {
            GetterHolder g(type, spline, {});
            const AnimValue v = g->GetValue(0.5);
            for (int i = 0; i < 4; ++i) EXPECT_EQ(v.Get(i), 0.0);
            EXPECT_EQ(g->GetPeriod(), 0.0);
        }
    }
}

TEST(KeyFrameGetterTest, ThePeriodIsTheTimeOfTheLastKeyFrame) {
    // Added as 5 then 2. The period 5, the minimum 2 and the value 20 before 2 s show the getter
    // orders frames by time.
    GetterHolder g(ADT_NUMERIC, false, {{5, {50}}, {2, {20}}}, true);
    EXPECT_EQ(g->GetPeriod(), 5.0) << "not the span 3";
    EXPECT_EQ(g->GetMinFrameTime(), 2.0);
    EXPECT_TRUE(g->IsLoop());
    EXPECT_EQ(g->GetValue(1.0).Get(0), 20.0) << "the first value holds for the first 2 s";
}

TEST(KeyFrameGetterTest, AKeyFrameAddedAfterAQueryIsTakenIn) {
    for (bool spline : {false, true}) {
        SCOPED_TRACE(spline ? "spline" : "linear");
        GetterHolder g(ADT_NUMERIC, spline, {{0, {0}}, {1, {10}}});
        EXPECT_EQ(g->GetPeriod(), 1.0);
        // Added after GetPeriod has answered. The new period 2 and the index 2 past the end show
        // the frame joined the sorted table. The 1e-5 tolerance leaves room for the spline's float
        // error.
        g->AddKeyFrame(MakeValue({2, {30}}));
        EXPECT_EQ(g->GetPeriod(), 2.0);
        EXPECT_NEAR(g->GetValue(2.0).Get(0), 30.0, 1e-5);
        EXPECT_EQ(g->GetValue(3.0).GetIndex(), 2) << "renumbered";
    }
}

TEST(KeyFrameGetterTest, AKeyFrameWithoutATimeIsRefusedAndReported) {
    test::LogCapture log;
    // The NaN-timed frame is dropped and logged. The other two still interpolate to 5 at 0.5, so
    // its 99 plays no part.
    GetterHolder g(ADT_NUMERIC, false, {{0, {0}}, {std::nan(""), {99}}, {1, {10}}});
    EXPECT_EQ(g->GetKeyFrameCount(), 2u);
    EXPECT_TRUE(log.Contains("no time"));
    EXPECT_DOUBLE_EQ(g->GetValue(0.5).Get(0), 5.0);
}

// A unit quaternion turning `degrees` about z, with a half angle of degrees * pi / 360. For 90
// degrees the half angle is pi / 4, so z = w ≈ 0.7071.
kmQuaternion AboutZ(double degrees) {
    const double half = degrees * M_PI / 360.0;
    return {0.0f, 0.0f, static_cast<float>(std::sin(half)), static_cast<float>(std::cos(half))};
}

TEST(KeyFrameGetterTest, LinearQuaternionsBlendTheShortWay) {
    const kmQuaternion start = AboutZ(0);
    const kmQuaternion end = AboutZ(90);
    // The same rotation with every sign flipped: the long way round when
    // blended as given.
    const Frame frames[] = {{0, {start.x, start.y, start.z, start.w}},
                            {1, {-end.x, -end.y, -end.z, -end.w}}};
    GetterHolder g(ADT_QUATERNION, false, {frames[0], frames[1]});
    // q and -q are the same rotation. The expected midpoint is the 45 degree rotation, with z ≈
    // 0.383 and w ≈ 0.924, which the blend reaches only after flipping the end to the start's
    // side.
    const AnimValue v = g->GetValue(0.5);
    const kmQuaternion half = AboutZ(45);
    EXPECT_NEAR(v.Get(2), half.z, 1e-6);
    EXPECT_NEAR(v.Get(3), half.w, 1e-6);
    EXPECT_EQ(v.GetIndex(), 0);
}

// fourthLinear says whether component 3 is blended linearly; when false it is expected to be 0.
struct SplineCase {
    const char* name;
    AnimDataType type;
    bool fourthLinear;
};

TEST(KeyFrameGetterTest, SplineModeFollowsTheCurveThroughTheFirstThreeComponents) {
    const std::vector<Frame> frames = {
        {0, {0, 0, 0, 0}}, {1, {1, 2, 3, 4}}, {2, {0, 4, 0, 8}}, {4, {3, 1, 2, 0}}};
    // The reference curve runs through components 0 to 2 of the same four frames. Its tangents are
    // computed once, after every point is in.
    CCSimpleSpline reference;
    reference.SetAutoCalculate(false);
    for (const Frame& f : frames)
        reference.AddPoint({static_cast<float>(f.v[0]), static_cast<float>(f.v[1]),
                            static_cast<float>(f.v[2])});
    reference.RecalcTangents();

    const SplineCase cases[] = {
        {"number: all three from the curve", ADT_NUMERIC, false},
        {"2-vector", ADT_VECTOR2, false},
        {"3-vector", ADT_VECTOR3, false},
        {"4-vector: the fourth linear", ADT_VECTOR4, true},
        {"colour: the fourth linear", ADT_COLOUR, true},
    };
    for (const SplineCase& c : cases) {
        SCOPED_TRACE(c.name);
        GetterHolder g(c.type, true, frames);
        struct Query {
            double t;
            unsigned segment;
            double f;
        };
        // The segment fraction follows the frames' times: t 3.0 lies between the frames at 2 and
        // 4, giving (3 - 2) / (4 - 2) = 0.5 in segment 2, while t 1.25 gives 0.25 in segment 1.
        for (const Query q : {Query{0.5, 0, 0.5}, Query{1.25, 1, 0.25}, Query{3.0, 2, 0.5}}) {
            const AnimValue v = g->GetValue(q.t);
            const kmVec3 p = reference.Interpolate(q.segment, static_cast<float>(q.f));
            EXPECT_FLOAT_EQ(static_cast<float>(v.Get(0)), p.x) << "t " << q.t;
            EXPECT_FLOAT_EQ(static_cast<float>(v.Get(1)), p.y) << "t " << q.t;
            EXPECT_FLOAT_EQ(static_cast<float>(v.Get(2)), p.z) << "t " << q.t;
            const double lower = frames[q.segment].v[3];
            const double upper = frames[q.segment + 1].v[3];
            // For 4-vectors and colours, t 1.25 expects 4 * 0.75 + 8 * 0.25 = 5. The other types,
            // even a number, take components 0 to 2 from the curve and leave 3 at 0.
            EXPECT_DOUBLE_EQ(v.Get(3), c.fourthLinear ? lower * (1 - q.f) + upper * q.f : 0.0)
                << "t " << q.t;
        }
    }
}

TEST(KeyFrameGetterTest, SplineQuaternionsFollowTheRotationalCurve) {
    const kmQuaternion keys[] = {AboutZ(0), AboutZ(60), AboutZ(150)};
    std::vector<Frame> frames;
    CCRotationalSpline reference;
    reference.setAutoCalculate(false);
    for (int i = 0; i < 3; ++i) {
        frames.push_back({i * 1.0, {keys[i].x, keys[i].y, keys[i].z, keys[i].w}});
        reference.addPoint(keys[i]);
    }
    reference.recalcTangents();
    GetterHolder g(ADT_QUATERNION, true, frames);
    const AnimValue v = g->GetValue(1.25);
    // Times 0, 1 and 2 make t 1.25 the fraction 0.25 of segment 1, between 60 and 150 degrees.
    const kmQuaternion expect = reference.interpolate(1, 0.25f, false);
    EXPECT_FLOAT_EQ(static_cast<float>(v.Get(2)), expect.z);
    EXPECT_FLOAT_EQ(static_cast<float>(v.Get(3)), expect.w);
    // z above the 60 degree key's shows the rotation has moved on toward 150.
    EXPECT_GT(v.Get(2), keys[1].z) << "past the middle key";
}

}  // namespace
}  // namespace kite
