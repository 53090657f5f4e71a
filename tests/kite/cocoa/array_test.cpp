/*
 * Checks the object array and the raw value array beneath it by what a caller can see: element
 * order, capacity growth, retain counts and the assertion text logged on bad input. The fixture
 * makes five plain objects and releases its own reference to each when it is destroyed. Arrays
 * built by the helpers are autoreleased into the current pool, so once the pool drains, each
 * element should be back to the fixture's single reference. Most tests are tables of cases, with
 * SCOPED_TRACE naming the failing row. The last tests work directly on a ccCArray held by a small
 * owning struct.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCString.h"
#include "tests/kite/cocoa/cocoa_test_util.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

using test::LogCapture;
using Elements = std::vector<CCObject*>;

// The fixture owns one reference to each element; arrays are autoreleased.
class ArrayTest : public test::PoolTest {
protected:
    // gtest runs this after TearDown has purged the pool manager, so the pooled arrays holding
    // these elements are already gone and this release drops each element's last reference.
    ~ArrayTest() override {
        for (CCObject* e : {P, Q, R, S, T}) e->release();
    }
    static CCObject* Make() { return new CCObject(); }
    // Copies the elements in iteration order, so whole arrays can be compared with EXPECT_EQ.
    static Elements Of(CCArray* array) { return Elements(array->begin(), array->end()); }
    // addObject retains each element, so an element listed twice gains two references from this
    // array.
    static CCArray* ArrayOf(const Elements& elements) {
        CCArray* array = CCArray::create();
        for (CCObject* e : elements) array->addObject(e);
        return array;
    }

public:
    // Members are initialised in declaration order, and each element starts with a retain count of
    // 1 held by the fixture; tests measure retain counts against that baseline.
    CCObject* P = Make();
    CCObject* Q = Make();
    CCObject* R = Make();
    CCObject* S = Make();
    CCObject* T = Make();
};

// The expected sequence 1, 2, 4, 4, 8 shows capacity doubles only when the array is full: the
// third add grows 2 to 4, the fourth fits, and the fifth grows 4 to 8.
TEST_F(ArrayTest, CapacityOnlyDoubles) {
    CCArray* grown = CCArray::create();
    std::vector<unsigned int> capacities;
    for (CCObject* e : {P, Q, R, S, T}) {
        grown->addObject(e);
        capacities.push_back(grown->capacity());
    }
    EXPECT_EQ(capacities, (std::vector<unsigned int>{1, 2, 4, 4, 8}));

    // A request for zero slots still yields one.
    EXPECT_EQ(CCArray::createWithCapacity(0)->capacity(), 1u);

    // Starting at capacity 5, the sixth add doubles to 10 rather than growing by one.
    CCArray* five = CCArray::createWithCapacity(5);
    for (int i = 0; i < 6; ++i) five->addObject(P);
    EXPECT_EQ(five->capacity(), 10u);

    // Removing never shrinks.
    five->removeAllObjects();
    EXPECT_EQ(five->capacity(), 10u);
}

// An empty array shrinks to one slot, not zero; a non-empty one shrinks to exactly its count.
TEST_F(ArrayTest, ReduceMemoryFootprintShrinksToTheCountButNotBelowOne) {
    CCArray* empty = CCArray::createWithCapacity(8);
    empty->reduceMemoryFootprint();
    EXPECT_EQ(empty->capacity(), 1u);

    CCArray* three = CCArray::createWithCapacity(8);
    for (CCObject* e : {P, Q, R}) three->addObject(e);
    three->reduceMemoryFootprint();
    EXPECT_EQ(three->capacity(), 3u);
    EXPECT_EQ(Of(three), (Elements{P, Q, R}));
}

// Fast removals fill the gap by moving the last element into it, so removing index 0 of {P, Q, R}
// gives {R, Q}. removeObjectsInArray takes one occurrence per listed element, while
// ccArrayFullRemoveArray takes every occurrence.
TEST_F(ArrayTest, RemovalsKeepOrderOrNotAsNamed) {
    struct Case {
        const char* name;
        std::function<void(ArrayTest&, CCArray*)> op;
        Elements before;
        Elements after;
    };
    const Case cases[] = {
        {"fastRemoveObjectAtIndex(0)", [](ArrayTest&, CCArray* a) { a->fastRemoveObjectAtIndex(0); },
         {P, Q, R}, {R, Q}},
        {"fastRemoveObject(Q)", [](ArrayTest& t, CCArray* a) { a->fastRemoveObject(t.Q); },
         {P, Q, R, S}, {P, S, R}},
        {"removeObject removes the first occurrence",
         [](ArrayTest& t, CCArray* a) { a->removeObject(t.P); }, {P, Q, P}, {Q, P}},
        {"removeObjectsInArray removes one occurrence per element",
         [](ArrayTest& t, CCArray* a) { a->removeObjectsInArray(ArrayOf({t.P, t.R})); },
         {P, Q, P, R, R}, {Q, P, R}},
        {"ccArrayFullRemoveArray removes every occurrence",
         [](ArrayTest& t, CCArray* a) { ccArrayFullRemoveArray(a->data, ArrayOf({t.P, t.R})->data); },
         {P, Q, P, R, S, R}, {Q, S}},
        {"removeObjectAtIndex(1)", [](ArrayTest&, CCArray* a) { a->removeObjectAtIndex(1); },
         {P, Q, R}, {P, R}},
        {"removeLastObject", [](ArrayTest&, CCArray* a) { a->removeLastObject(); }, {P, Q}, {P}},
        {"reverseObjects (odd)", [](ArrayTest&, CCArray* a) { a->reverseObjects(); },
         {P, Q, R, S, T}, {T, S, R, Q, P}},
        {"reverseObjects (even)", [](ArrayTest&, CCArray* a) { a->reverseObjects(); },
         {P, Q, R, S}, {S, R, Q, P}},
        {"reverseObjects (one)", [](ArrayTest&, CCArray* a) { a->reverseObjects(); }, {P}, {P}},
        {"exchangeObject", [](ArrayTest& t, CCArray* a) { a->exchangeObject(t.P, t.R); },
         {P, Q, R}, {R, Q, P}},
        {"exchangeObject with an absent object",
         [](ArrayTest& t, CCArray* a) { a->exchangeObject(t.P, t.S); }, {P, Q, R}, {P, Q, R}},
        {"insertObject at the count", [](ArrayTest& t, CCArray* a) { a->insertObject(t.S, 3); },
         {P, Q, R}, {P, Q, R, S}},
        {"insertObject at 0", [](ArrayTest& t, CCArray* a) { a->insertObject(t.S, 0); },
         {P, Q, R}, {S, P, Q, R}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCArray* array = ArrayOf(c.before);
        // The lambdas capture nothing, so the fixture is passed in for them to reach its elements.
        c.op(*this, array);
        EXPECT_EQ(Of(array), c.after);
        // Removed elements were released once per occurrence, the rest go
        // with the drained arrays: only the fixture's reference is left.
        manager()->pop();
        for (CCObject* e : {P, Q, R, S, T}) EXPECT_EQ(e->retainCount(), 1u);
    }
}

// Passing false leaves the array's reference with P, giving a count of 2 (the fixture's plus the
// handed-over one), so the test must release it itself.
TEST_F(ArrayTest, RemovalWithoutReleaseHandsTheReferenceToTheCaller) {
    CCArray* array = ArrayOf({P, Q});
    array->removeObject(P, false);
    EXPECT_EQ(P->retainCount(), 2u);
    P->release();
}

// With either flag, Q drops back to the fixture's reference and S gains the array's. Clearing the
// array at the end lets the next iteration start S at 1 again.
TEST_F(ArrayTest, ReplaceReleasesTheOldElementWhateverTheFlag) {
    for (bool flag : {true, false}) {
        SCOPED_TRACE(flag);
        CCArray* array = ArrayOf({P, Q, R});
        array->replaceObjectAtIndex(1, S, flag);
        EXPECT_EQ(Of(array), (Elements{P, S, R}));
        EXPECT_EQ(Q->retainCount(), 1u);
        EXPECT_EQ(S->retainCount(), 2u);
        array->removeAllObjects();
    }
}

// The array holds the only reference, so a replace that released the old element before retaining
// the new one would destroy it. The flag comes from NewFlag because the pooled array is deleted in
// TearDown, after this body's locals are gone.
TEST_F(ArrayTest, ReplacingAnElementWithItselfKeepsItAlive) {
    bool& destroyed = *NewFlag();
    auto* only = new test::Tracked(&destroyed);
    CCArray* array = CCArray::createWithObject(only);
    only->release();  // the array holds the only reference
    array->replaceObjectAtIndex(0, only);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(array->objectAtIndex(0), only);
    EXPECT_EQ(only->retainCount(), 1u);
}

// indexOfObject returns the first matching position by pointer, and the largest unsigned int when
// the object is absent.
TEST_F(ArrayTest, SearchesAnswerByPointer) {
    CCArray* array = ArrayOf({P, Q, P});
    EXPECT_EQ(array->indexOfObject(P), 0u);
    EXPECT_EQ(array->indexOfObject(Q), 1u);
    EXPECT_EQ(array->indexOfObject(R), 4294967295u);
    EXPECT_TRUE(array->containsObject(Q));
    EXPECT_FALSE(array->containsObject(R));
    EXPECT_EQ(array->lastObject(), P);
    // lastObject and randomObject return null on an empty array.
    EXPECT_EQ(CCArray::create()->lastObject(), nullptr);
    EXPECT_EQ(CCArray::create()->randomObject(), nullptr);
    EXPECT_TRUE(array->containsObject(array->randomObject()));
}

// Only this array's indexes are compared, using isEqual. So an empty array equals anything, and
// [A] equals [A, B]. [A, B] against [A] is false, and distinct strings with equal text count as
// equal.
TEST_F(ArrayTest, IsEqualToArrayLooksAtThisArraysIndexesOnly) {
    CCString* a1 = CCString::create("a");
    CCString* a2 = CCString::create("a");
    CCString* b = CCString::create("b");
    struct Case {
        const char* name;
        Elements self, other;
        bool equal;
    };
    const Case cases[] = {
        {"empty with anything", {}, {a1, b}, true},
        {"[A] with [A, B]", {a1}, {a1, b}, true},
        {"equal texts in other objects", {a1, b}, {a2, b}, true},
        {"[A, B] with the shorter [A]", {a1, b}, {a1}, false},
        {"[A] with [B]", {a1}, {b}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ArrayOf(c.self)->isEqualToArray(ArrayOf(c.other)), c.equal);
    }
}

// The copy is deep: each element is a new object equal to its original, referenced only by the new
// array.
TEST_F(ArrayTest, CreateWithArrayCopiesEveryElement) {
    CCArray* source = ArrayOf({CCString::create("one"), CCString::create("two")});
    CCArray* copy = CCArray::createWithArray(source);

    ASSERT_EQ(copy->count(), 2u);
    for (unsigned int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        CCObject* original = source->objectAtIndex(i);
        CCObject* copied = copy->objectAtIndex(i);
        EXPECT_NE(copied, original);
        EXPECT_TRUE(copied->isEqual(original));
        EXPECT_EQ(copied->retainCount(), 1u);  // held by the new array only
    }
    // Only the autorelease pool holds the new array.
    EXPECT_EQ(copy->retainCount(), 1u);  // the pool's reference
}

// initWithArray shares the elements, so P's count of 3 is the fixture's, the source's and this
// array's.
TEST_F(ArrayTest, InitWithArraySharesTheElements) {
    CCArray* source = ArrayOf({P, Q});
    CCArray shared;
    shared.initWithArray(source);
    EXPECT_EQ(Of(&shared), (Elements{P, Q}));
    EXPECT_EQ(P->retainCount(), 3u);
    // Drops the stack array's references so P's count returns before the test ends.
    shared.removeAllObjects();
}

// The variadic create stops at the first null, so R is never added.
TEST_F(ArrayTest, CreateWithObjectsStopsAtTheFirstNull) {
    CCArray* array = CCArray::create(P, Q, nullptr, R, nullptr);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(Of(array), (Elements{P, Q}));

    const unsigned int pooled = currentPoolSize();
    // A null first argument yields a null result from both creators.
    EXPECT_EQ(CCArray::create(nullptr), nullptr);
    EXPECT_EQ(CCArray::arrayWithObjects(nullptr, P, nullptr), nullptr);
    // The refused arrays were deleted and took themselves out of the pool.
    EXPECT_EQ(currentPoolSize(), pooled);
}

// Every bad call logs its assertion text and leaves both the array and S's count untouched.
// Inserting at index 4 is refused, whereas inserting at the count, 3, was accepted earlier.
// replaceObjectAtIndex refuses the count itself.
TEST_F(ArrayTest, BadIndexesAndNullsAreReportedAndChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(ArrayTest&, CCArray*)> op;
        const char* report;
    };
    const Case cases[] = {
        {"objectAtIndex past the end",
         [](ArrayTest&, CCArray* a) { EXPECT_EQ(a->objectAtIndex(3), nullptr); },
         "assertion failed:(index < data->num) index out of range in objectAtIndex()"},
        {"insertObject past the count", [](ArrayTest& t, CCArray* a) { a->insertObject(t.S, 4); },
         "assertion failed:(index<=arr->num) Invalid index. Out of bounds"},
        {"insertObject of null", [](ArrayTest&, CCArray* a) { a->insertObject(nullptr, 0); },
         "assertion failed:(object != NULL) Invalid parameter!"},
        {"addObject of null", [](ArrayTest&, CCArray* a) { a->addObject(nullptr); },
         "assertion failed:(object != NULL) Invalid parameter!"},
        {"removeObjectAtIndex past the end",
         [](ArrayTest&, CCArray* a) { a->removeObjectAtIndex(3); },
         "assertion failed:(arr && arr->num > 0 && index < arr->num) Invalid index. Out of bounds"},
        {"fastRemoveObjectAtIndex past the end",
         [](ArrayTest&, CCArray* a) { a->fastRemoveObjectAtIndex(7); },
         "Invalid index. Out of bounds"},
        {"exchangeObjectAtIndex, first bad",
         [](ArrayTest&, CCArray* a) { a->exchangeObjectAtIndex(3, 0); },
         "assertion failed:(index1 < arr->num) (1) Invalid index. Out of bounds"},
        {"exchangeObjectAtIndex, second bad",
         [](ArrayTest&, CCArray* a) { a->exchangeObjectAtIndex(0, 3); },
         "assertion failed:(index2 < arr->num) (2) Invalid index. Out of bounds"},
        {"replaceObjectAtIndex at the count",
         [](ArrayTest& t, CCArray* a) { a->replaceObjectAtIndex(3, t.S); },
         "Invalid index. Out of bounds"},
        {"replaceObjectAtIndex with null",
         [](ArrayTest&, CCArray* a) { a->replaceObjectAtIndex(0, nullptr); },
         "Invalid parameter!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCArray* array = ArrayOf({P, Q, R});
        LogCapture cap;
        c.op(*this, array);
        EXPECT_TRUE(cap.Contains(c.report));
        EXPECT_EQ(Of(array), (Elements{P, Q, R}));
        // A count of 1 shows that a refused insert or replace took no reference to S.
        EXPECT_EQ(S->retainCount(), 1u);
    }

    LogCapture cap;
    // Removing the last object of an empty array is reported, not performed.
    CCArray::create()->removeLastObject();
    EXPECT_TRUE(cap.Contains("assertion failed:(data->num) no objects added"));
}

// A non-null zone is logged but the copy still happens, and the caller releases it.
TEST_F(ArrayTest, CopyingWithAZoneIsReportedAndStillCopies) {
    CCArray* source = ArrayOf({CCString::create("x")});
    CCZone zone;
    LogCapture cap;
    CCObject* copy = source->copyWithZone(&zone);
    EXPECT_TRUE(cap.Contains("assertion failed:(pZone == NULL) CCArray should not be inherited."));
    EXPECT_TRUE(source->isEqualToArray(static_cast<CCArray*>(copy)));
    copy->release();
}

// ---- value arrays ----------------------------------------------------------

struct ValueArray {
    // Owns a ccCArray created with capacity 1 and frees it on destruction; values() copies the
    // first num slots.
    ValueArray() : arr(ccCArrayNew(1)) {}
    ~ValueArray() { ccCArrayFree(arr); }
    std::vector<void*> values() const { return std::vector<void*>(arr->arr, arr->arr + arr->num); }
    ccCArray* arr;
};

// Turns an integer into a distinct pointer, so value arrays can be filled without any objects.
void* V(intptr_t n) { return reinterpret_cast<void*>(n); }

// One append to a capacity-1 array leaves max at 2, so appending keeps a spare slot beyond the
// count.
TEST(ValueArrayTest, AppendKeepsAFreeSlot) {
    ValueArray a;
    ccCArrayAppendValue(a.arr, V(1));
    EXPECT_EQ(a.arr->num, 1u);
    EXPECT_EQ(a.arr->max, 2u);
    for (intptr_t i = 2; i <= 5; ++i) ccCArrayAppendValue(a.arr, V(i));
    EXPECT_GT(a.arr->max, a.arr->num);
    EXPECT_EQ(a.values(), (std::vector<void*>{V(1), V(2), V(3), V(4), V(5)}));
}

// After the capacity is raised to at least 8, index 3 is inside the capacity but past the count of
// 1. It is refused with a log, while index 0 and the count (2) are accepted.
TEST(ValueArrayTest, InsertBeyondTheCountIsRefused) {
    ValueArray a;
    ccCArrayEnsureExtraCapacity(a.arr, 8);
    ccCArrayAppendValue(a.arr, V(1));
    LogCapture cap;
    ccCArrayInsertValueAtIndex(a.arr, V(9), 3);  // inside the capacity, past the count
    EXPECT_TRUE(cap.Contains("ccCArrayInsertValueAtIndex: invalid index"));
    EXPECT_EQ(a.values(), (std::vector<void*>{V(1)}));

    ccCArrayInsertValueAtIndex(a.arr, V(0), 0);
    ccCArrayInsertValueAtIndex(a.arr, V(2), 2);
    EXPECT_EQ(a.values(), (std::vector<void*>{V(0), V(1), V(2)}));
}

// Removing {1, 3} once each from {1, 2, 1, 3, 3} gives {2, 1, 3}, while full removal gives {2}. An
// absent value's index is the largest unsigned int, and a fast removal at 0 turns {1, 2, 3} into
// {3, 2}.
TEST(ValueArrayTest, RemovalsByValue) {
    ValueArray a, minus;
    for (intptr_t v : {1, 2, 1, 3, 3}) ccCArrayAppendValueWithResize(a.arr, V(v));
    ccCArrayAppendValueWithResize(minus.arr, V(1));
    ccCArrayAppendValueWithResize(minus.arr, V(3));

    ValueArray once;
    ccCArrayAppendArrayWithResize(once.arr, a.arr);
    ccCArrayRemoveArray(once.arr, minus.arr);
    EXPECT_EQ(once.values(), (std::vector<void*>{V(2), V(1), V(3)}));

    ccCArrayFullRemoveArray(a.arr, minus.arr);
    EXPECT_EQ(a.values(), (std::vector<void*>{V(2)}));
    EXPECT_EQ(ccCArrayGetIndexOfValue(a.arr, V(7)), 4294967295u);

    ValueArray fast;
    for (intptr_t v : {1, 2, 3}) ccCArrayAppendValue(fast.arr, V(v));
    ccCArrayFastRemoveValueAtIndex(fast.arr, 0);
    EXPECT_EQ(fast.values(), (std::vector<void*>{V(3), V(2)}));
}

}  // namespace
}  // namespace kite
