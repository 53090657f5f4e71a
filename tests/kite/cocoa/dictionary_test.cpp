/*
 * Checks the dictionary's observable rules: keys are strings or integers, and keys come back in
 * insertion order except that storing a different value moves its key to the end. Misuse logs
 * assertion text yet is often still carried out. The fixture gives each test a fresh autoreleased
 * dictionary, and helpers turn allKeys into vectors of strings or ints for comparison. Values from
 * Make are autoreleased, so the pool's reference is counted in retain counts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCDictionary.h"
#include "kite/cocoa/CCInteger.h"
#include "kite/cocoa/CCString.h"
#include "tests/kite/cocoa/cocoa_test_util.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

using test::LogCapture;

class DictionaryTest : public test::PoolTest {
protected:
    // Autoreleased, so it is freed when TearDown purges the pool manager.
    CCDictionary* dict = CCDictionary::create();

    // allKeys returns null for an empty dictionary, so a null array reads as no keys. The cast
    // relies on the keys being CCString objects.
    static std::vector<std::string> StrKeys(CCArray* keys) {
        std::vector<std::string> out;
        if (!keys) return out;
        for (CCObject* k : *keys) out.push_back(static_cast<CCString*>(k)->m_sText);
        return out;
    }
    static std::vector<int> IntKeys(CCArray* keys) {
        std::vector<int> out;
        if (!keys) return out;
        for (CCObject* k : *keys) out.push_back(static_cast<CCInteger*>(k)->getValue());
        return out;
    }
    // The pool holds one reference, and each dictionary entry adds one more.
    static CCObject* Make() { return (new CCObject())->autorelease(); }
};

// On an empty dictionary nothing is logged: lookups give null, removals do nothing, and
// valueForKey gives an empty string. allKeys and allKeysForObject give null rather than an empty
// array.
TEST_F(DictionaryTest, EmptyDictionaryAnswersQuietly) {
    LogCapture cap;
    EXPECT_EQ(dict->objectForKey("a"), nullptr);
    EXPECT_EQ(dict->objectForKey(1), nullptr);
    EXPECT_EQ(dict->valueForKey("a")->m_sText, "");
    dict->removeObjectForKey("a");
    dict->removeObjectForKey(1);
    EXPECT_EQ(dict->allKeys(), nullptr);
    EXPECT_EQ(dict->allKeysForObject(dict), nullptr);
    EXPECT_EQ(dict->count(), 0u);
    EXPECT_EQ(cap.Count(), 0u);
}

TEST_F(DictionaryTest, ReplacingAValueMovesItsKeyToTheEnd) {
    CCObject* first = Make();
    for (const char* key : {"a", "b", "c"}) dict->setObject(first, key);

    // Storing the same object again leaves the key order alone.
    dict->setObject(first, "a");
    EXPECT_EQ(StrKeys(dict->allKeys()), (std::vector<std::string>{"a", "b", "c"}));

    CCObject* second = Make();
    dict->setObject(second, "a");
    // A different object for "a" moves that key to the end.
    EXPECT_EQ(StrKeys(dict->allKeys()), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(dict->objectForKey("a"), second);
    EXPECT_EQ(dict->count(), 3u);
    // "a" no longer holds first, so its 3 references are the pool's and those of "b" and "c".
    EXPECT_EQ(first->retainCount(), 3u);  // the pool's and "b", "c"
}

// Checks, while it dies, that its replacement is already in place.
class Replaced : public CCObject {
public:
    Replaced(CCDictionary* dict, CCObject** found) : m_pDict(dict), m_pFound(found) {}
    // Reads the key while being destroyed, showing what a lookup returns at the moment the old
    // value is freed.
    ~Replaced() override { *m_pFound = m_pDict->objectForKey("k"); }

private:
    CCDictionary* m_pDict;
    CCObject** m_pFound;
};

// The dictionary holds the only reference to old, so replacing it frees it, and the lookup made
// during that destruction already finds the replacement.
TEST_F(DictionaryTest, ReplacedValueDiesAfterTheNewOneIsIn) {
    CCObject* foundWhileDying = nullptr;
    auto* old = new Replaced(dict, &foundWhileDying);
    dict->setObject(old, "k");
    old->release();  // the dictionary holds the only reference

    CCObject* replacement = Make();
    dict->setObject(replacement, "k");
    EXPECT_EQ(foundWhileDying, replacement);
}

// A kind mismatch is logged but carried out. The integer key is stored (count 2), and the latest
// insertion makes integer lookups quiet. A string lookup is logged yet still finds "abc", and a
// string removal is logged yet still removes it.
TEST_F(DictionaryTest, KindMismatchesAreReportedButNotRefused) {
    dict->setObject(Make(), "abc");
    LogCapture cap;

    EXPECT_EQ(dict->objectForKey(5), nullptr);
    EXPECT_TRUE(cap.Contains(
        "assertion failed:(m_eDictType == kCCDictInt) this dictionary does not use integer as key."));

    CCObject* byInt = Make();
    dict->setObject(byInt, 7);
    EXPECT_TRUE(cap.Contains(
        "assertion failed:(m_eDictType == m_eOldDictType) this dictionary does not use integer as key."));
    EXPECT_EQ(dict->count(), 2u);

    cap.Clear();
    EXPECT_EQ(dict->objectForKey(7), byInt);
    EXPECT_EQ(cap.Count(), 0u);  // the latest insertion made it an integer dictionary
    EXPECT_NE(dict->objectForKey("abc"), nullptr);
    EXPECT_TRUE(cap.Contains(
        "assertion failed:(m_eDictType == kCCDictStr) this dictionary does not use string as key."));

    cap.Clear();
    dict->removeObjectForKey("abc");
    EXPECT_TRUE(cap.Contains(
        "assertion failed:(m_eDictType == kCCDictStr) this dictionary does not use string as its key"));
    EXPECT_EQ(dict->count(), 1u);
}

// Emptying the dictionary does not forget the kind of its first insertion, so a string key is
// logged as a mismatch but still stored.
TEST_F(DictionaryTest, FirstKindStaysAfterEmptying) {
    dict->setObject(Make(), 1);
    dict->removeAllObjects();
    LogCapture cap;
    dict->setObject(Make(), "s");
    EXPECT_TRUE(cap.Contains(
        "assertion failed:(m_eDictType == m_eOldDictType) this dictionary does not use string as key."));
    EXPECT_EQ(dict->count(), 1u);
}

// Keys of 256, 257 and 300 characters are kept whole. Looking up only the final 256 characters of
// a longer key finds nothing, and three stores under one key leave a single entry.
TEST_F(DictionaryTest, LongKeysAreStoredWhole) {
    const std::string tail(256, 't');
    for (size_t length : {256u, 257u, 300u}) {
        SCOPED_TRACE(length);
        CCDictionary* d = CCDictionary::create();
        const std::string key = std::string(length - 256, 'h') + tail;
        CCObject* value = Make();
        d->setObject(value, key);
        d->setObject(Make(), key);  // replaces, never a second entry
        d->setObject(value, key);
        EXPECT_EQ(d->count(), 1u);
        EXPECT_EQ(d->objectForKey(key), value);
        if (length > 256) {
            EXPECT_EQ(d->objectForKey(tail), nullptr);
        }
        EXPECT_EQ(StrKeys(d->allKeys()), std::vector<std::string>{key});
        EXPECT_EQ(std::string(*d->begin() ? (*d->begin())->getStrKey() : ""), key);
    }
}

// Zero, negative and the largest int are ordinary keys; removing -1 leaves the rest in insertion
// order.
TEST_F(DictionaryTest, IntegerKeysIncludeZeroAndNegatives) {
    CCObject* values[] = {Make(), Make(), Make()};
    const int keys[] = {0, -1, 2147483647};
    for (int i = 0; i < 3; ++i) dict->setObject(values[i], keys[i]);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dict->objectForKey(keys[i]), values[i]);
    EXPECT_EQ(IntKeys(dict->allKeys()), (std::vector<int>{0, -1, 2147483647}));
    dict->removeObjectForKey(-1);
    EXPECT_EQ(IntKeys(dict->allKeys()), (std::vector<int>{0, 2147483647}));
}

// A null value is refused with either key kind and nothing is stored. An empty string key with a
// real value is logged but stored and found under "", and removing "" is logged but still removes
// it.
TEST_F(DictionaryTest, BadArgumentsAreReported) {
    CCObject* value = Make();
    LogCapture cap;

    dict->setObject(nullptr, "k");
    EXPECT_TRUE(cap.Contains("assertion failed:(key.length() > 0 && pObject != NULL) Invalid Argument!"));
    dict->setObject(nullptr, 3);
    EXPECT_TRUE(cap.Contains("assertion failed:(pObject != NULL) Invalid Argument!"));
    EXPECT_EQ(dict->count(), 0u);

    cap.Clear();
    dict->setObject(value, "");
    EXPECT_TRUE(cap.Contains("assertion failed:(key.length() > 0 && pObject != NULL) Invalid Argument!"));
    EXPECT_EQ(dict->objectForKey(""), value);

    cap.Clear();
    dict->removeObjectForKey("");
    EXPECT_TRUE(cap.Contains("assertion failed:(key.length() > 0) Invalid Argument!"));
    EXPECT_EQ(dict->count(), 0u);
}

// A CCString value is returned as is. Any other object is logged and answered with an empty
// string.
TEST_F(DictionaryTest, ValueForKeyOfANonStringIsReportedAndEmpty) {
    dict->setObject(CCString::create("12"), "n");
    dict->setObject(CCArray::create(), "list");
    EXPECT_EQ(dict->valueForKey("n")->intValue(), 12);
    LogCapture cap;
    EXPECT_EQ(dict->valueForKey("list")->m_sText, "");
    EXPECT_TRUE(cap.Contains("not a CCString"));
}

// Keys are matched by value pointer and listed in insertion order. On a non-empty dictionary, an
// absent object gives an empty array rather than null.
TEST_F(DictionaryTest, KeysForAnObjectComeInInsertionOrder) {
    CCObject* shared = Make();
    dict->setObject(shared, "x");
    dict->setObject(Make(), "y");
    dict->setObject(shared, "z");
    EXPECT_EQ(StrKeys(dict->allKeysForObject(shared)), (std::vector<std::string>{"x", "z"}));
    CCArray* none = dict->allKeysForObject(dict);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->count(), 0u);
}

// Values are copied, not shared. Each copy is distinct, equal to its original, and referenced only
// by the new dictionary, and key order is kept.
TEST_F(DictionaryTest, CreateWithDictionaryCopiesEveryValue) {
    for (const char* key : {"q", "a", "m"}) dict->setObject(CCString::create(key), key);
    CCDictionary* copy = CCDictionary::createWithDictionary(dict);

    EXPECT_EQ(StrKeys(copy->allKeys()), (std::vector<std::string>{"q", "a", "m"}));
    for (const char* key : {"q", "a", "m"}) {
        SCOPED_TRACE(key);
        CCObject* copied = copy->objectForKey(key);
        EXPECT_NE(copied, dict->objectForKey(key));
        EXPECT_TRUE(copied->isEqual(dict->objectForKey(key)));
        EXPECT_EQ(copied->retainCount(), 1u);
    }

    // Integer-keyed dictionaries are copied the same way.
    CCDictionary* ints = CCDictionary::create();
    ints->setObject(CCString::create("v"), 4);
    CCDictionary* intCopy = CCDictionary::createWithDictionary(ints);
    EXPECT_EQ(static_cast<CCString*>(intCopy->objectForKey(4))->m_sText, "v");
}

// Removing the element just visited does not disturb the walk: all six keys are visited and only
// the odd ones remain.
TEST_F(DictionaryTest, IterationMayRemoveTheVisitedEntry) {
    for (int key = 0; key < 6; ++key) dict->setObject(Make(), key);
    std::vector<int> visited;
    for (CCDictElement* element : *dict) {
        visited.push_back(element->getIntKey());
        if (element->getIntKey() % 2 == 0) dict->removeObjectForElememt(element);
    }
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(IntKeys(dict->allKeys()), (std::vector<int>{1, 3, 5}));
}

// After the mismatch, both key kinds are present. The logged conditions show an element counts as
// integer-keyed when its string key is empty, and reading the other kind's key logs an assertion.
TEST_F(DictionaryTest, ElementKeyReadersReportTheWrongKind) {
    dict->setObject(Make(), 3);
    dict->setObject(Make(), "s");
    LogCapture cap;
    for (CCDictElement* element : *dict) {
        element->getStrKey();
        element->getIntKey();
    }
    EXPECT_TRUE(cap.Contains(
        "assertion failed:(m_szKey[0] != '\\0') Should not call this function for integer dictionary"));
    EXPECT_TRUE(cap.Contains(
        "assertion failed:(m_szKey[0] == '\\0') Should not call this function for string dictionary"));
}

// Keys are given as CCString objects in any order, and a null array removes nothing.
TEST_F(DictionaryTest, RemoveObjectsForKeysTakesStrings) {
    for (const char* key : {"a", "b", "c"}) dict->setObject(Make(), key);
    dict->removeObjectsForKeys(CCArray::create(CCString::create("c"), CCString::create("a"), nullptr));
    dict->removeObjectsForKeys(nullptr);
    EXPECT_EQ(StrKeys(dict->allKeys()), std::vector<std::string>{"b"});
}

}  // namespace
}  // namespace kite
