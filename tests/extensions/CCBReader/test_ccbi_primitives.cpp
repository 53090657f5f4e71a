// The decoders and the small values: gamma-coded integers, typed floats and
// strings as the format's tables give them, the writer and the reader
// agreeing on seeded values of every kind, the header, the name helpers, and
// the boxed values that convert nothing.
#include <random>

#include "tests/extensions/CCBReader/ccbi_fixture.h"

namespace kite {
namespace test {
namespace {

using CcbiPrimitives = CcbiTest;

// A reader positioned at the start of `bytes`.
CCBReader* Over(const std::string& bytes) {
    // The reader is autoreleased, so the current autorelease pool frees it when drained; each call
    // gives a fresh reader whose read position is the first byte of the data.
    auto* reader = new CCBReader();
    reader->autorelease();
    reader->setData(DataOf(bytes));
    return reader;
}

// Each case is checked both ways: the encoder must produce exactly the tabled bytes, and the
// reader must turn those bytes back into the value and stop where the code ends.
TEST_F(CcbiPrimitives, IntegersReadAsTheirCodes) {
    struct Case {
        bool isSigned;
        int value;
        std::string bytes;
    } cases[] = {
        {false, 0, Bytes({0x01})},       {false, 1, Bytes({0x02})},       {false, 2, Bytes({0x06})},
        {false, 3, Bytes({0x04})},       {false, 4, Bytes({0x14})},       {false, 7, Bytes({0x08})},
        {false, 15, Bytes({0x10, 0x00})}, {false, 100, Bytes({0xC0, 0x14})}, {true, 0, Bytes({0x01})},
        {true, -1, Bytes({0x02})},       {true, 1, Bytes({0x06})},        {true, -2, Bytes({0x04})},
        {true, 2, Bytes({0x14})},        {true, -100, Bytes({0x80, 0x09})},
    };
    for (const Case& c : cases) {
        // The trace labels a failing case by sign and value, since the same value appears in both
        // halves of the table.
        SCOPED_TRACE((c.isSigned ? "signed " : "unsigned ") + std::to_string(c.value));
        ccbi::Encoder e;
        // Signed and unsigned values go through different encoder calls and, on reading, through
        // the isSigned flag of readInt, so one table covers both code families.
        if (c.isSigned) e.Sint(c.value);
        else e.Uint(static_cast<uint64_t>(c.value));
        EXPECT_EQ(e.bytes(), c.bytes) << "the writer";
        // A byte after the code shows where the reader stopped.
        CCBReader* r = Over(c.bytes + "\x7F");
        EXPECT_EQ(r->readInt(c.isSigned), c.value);
        // If readInt consumed too few or too many bits, this readByte would not land on the
        // appended marker.
        EXPECT_EQ(r->readByte(), 0x7F) << "the code ends on a byte boundary";
        EXPECT_FALSE(r->hasFailed());
    }
}

TEST_F(CcbiPrimitives, FloatsAndStringsReadAsTheirTypeBytes) {
    struct Case {
        std::string bytes;
        float value;
    } cases[] = {
        {Bytes({0x00}), 0.0f}, {Bytes({0x01}), 1.0f}, {Bytes({0x02}), -1.0f}, {Bytes({0x03}), 0.5f},
        {Bytes({0x04, 0x02}), -1.0f}, {Bytes({0x05, 0x00, 0x00, 0x80, 0x3F}), 1.0f},
        {Bytes({0x05, 0x00, 0x00, 0x20, 0x40}), 2.5f}, {Bytes({0x09, 0x00, 0x00, 0x20, 0x40}), 2.5f},
    };
    for (const Case& c : cases) {
        CCBReader* r = Over(c.bytes);
        // The printed bytes identify the failing case, since several cases share a value.
        EXPECT_EQ(r->readFloat(), c.value) << testing::PrintToString(c.bytes);
        // A position equal to the input size shows that the type byte chose the right number of
        // following bytes; cases with the same value but different lengths check exactly that.
        EXPECT_EQ(r->getCurrentByte(), static_cast<int>(c.bytes.size()));
    }
    // The text read stops at its NUL, yet the position moves past every counted byte, so the final
    // readByte lands on the marker after the text.
    CCBReader* r = Over(Bytes({0x00, 0x03, 0x61, 0x00, 0x62, 0x7F}));
    EXPECT_EQ(r->readUTF8(), "a") << "a NUL ends the text";
    EXPECT_EQ(r->getCurrentByte(), 5) << "the count moves the position";
    EXPECT_EQ(r->readByte(), 0x7F);
}

TEST_F(CcbiPrimitives, WriterAndReaderAgreeOnSeededValues) {
    struct Item {
        char kind;  // u, s, f, t (text), y
        int64_t number;
        float real;
        std::string text;
    };
    // A fixed seed makes the sequence, and any failure, repeat exactly from run to run.
    std::mt19937 random(121);
    std::vector<Item> items;
    ccbi::Encoder e;
    for (int i = 0; i < 600; ++i) {
        // The kind is drawn uniformly from five letters; 'y' has no case of its own and falls to
        // the default branch, a single raw byte.
        Item item{"usfty"[random() % 5], 0, 0, std::string()};
        switch (item.kind) {
            // Shifting right by 0 to 31 bits spreads the values from full 32-bit numbers down to
            // zero, so codes of many lengths are written.
            case 'u': item.number = random() >> (random() % 32); e.Uint(static_cast<uint64_t>(item.number)); break;
            // Shifting a signed 32-bit value keeps its sign, giving small and large magnitudes on
            // both sides of zero.
            case 's': item.number = static_cast<int32_t>(random()) >> (random() % 32); e.Sint(item.number); break;
            case 'f':
                // Scaling an integer by a power of two from 1 down to 2^-39 gives both whole and
                // fractional values, large and small.
                item.real = std::ldexp(static_cast<float>(static_cast<int32_t>(random())), -static_cast<int>(random() % 40));
                e.Float(item.real);
                break;
            case 't':
                // Lengths run from 0 to 299, so empty text is covered.
                item.text.resize(random() % 300);
                // Characters are drawn from 1 to 255 and never 0, since a NUL would end the text
                // on reading and break the comparison.
                for (char& ch : item.text) ch = static_cast<char>(1 + random() % 255);
                e.Utf8(item.text);
                break;
            // Only the low 8 bits of the draw are kept, matching what readByte returns.
            default: item.number = static_cast<uint8_t>(random()); e.Byte(static_cast<uint8_t>(item.number));
        }
        items.push_back(item);
    }
    // All 600 values sit back to back in one buffer, so a single misread length shifts every later
    // read and shows as a cascade of failures.
    CCBReader* r = Over(e.bytes());
    for (const Item& item : items) {
        switch (item.kind) {
            // The unsigned value can exceed the int range, so it is compared after the same cast
            // to int that readInt's return type imposes.
            case 'u': EXPECT_EQ(r->readInt(false), static_cast<int>(item.number)); break;
            case 's': EXPECT_EQ(r->readInt(true), item.number); break;
            case 'f': EXPECT_EQ(r->readFloat(), item.real); break;
            case 't': EXPECT_EQ(r->readUTF8(), item.text); break;
            default: EXPECT_EQ(r->readByte(), item.number);
        }
    }
    EXPECT_FALSE(r->hasFailed());
    // The final position must equal the buffer size: the reader consumed exactly what the writer
    // produced.
    EXPECT_EQ(r->getCurrentByte(), static_cast<int>(e.bytes().size()));
}

TEST_F(CcbiPrimitives, HeaderAndTheSmallestDocument) {
    // The fixture text in min.txt describes the same document, and Doc must encode it to exactly
    // these bytes.
    const std::string min = Bytes({0x69, 0x62, 0x63, 0x63, 0x14, 0x00, 0x02, 0x00, 0x06, 0x43, 0x43, 0x4E, 0x6F, 0x64,
                                   0x65, 0x01, 0x02, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01});
    std::ifstream spec(KITE_TEST_SOURCE_DIR "/fixtures/ccbi/min.txt");
    const std::string text((std::istreambuf_iterator<char>(spec)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Doc(text), min) << "the writer reproduces the document byte for byte";

    CCBReader* r = NewReader();
    CCNode* node = r->readNodeGraphFromData(DataOf(min), nullptr, CCSize(480, 320));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getChildrenCount(), 0u);
    // The root carries the reader's animation manager as its user object.
    EXPECT_EQ(node->getUserObject(), r->getAnimationManager());
    // The smallest document starts no sequence: its auto-play id is -1 and nothing is running.
    EXPECT_EQ(r->getAnimationManager()->getAutoPlaySequenceId(), -1);
    EXPECT_EQ(r->getAnimationManager()->getRunningSequenceName(), nullptr) << "nothing starts";
    EXPECT_FALSE(r->isJSControlled());

    struct Case {
        std::string header;
        bool ok;
        bool js;
    } cases[] = {
        {Bytes({0x69, 0x62, 0x63, 0x63, 0x14, 0x00}), true, false},
        {Bytes({0x69, 0x62, 0x63, 0x63, 0x14, 0x01}), true, true},
        {Bytes({0x69, 0x62, 0x63, 0x63, 0x0C, 0x00}), false, false},  // version 5
        {Bytes({0x63, 0x63, 0x62, 0x69, 0x14, 0x00}), false, false},  // the magic backwards
        {Bytes({0x69, 0x62, 0x63}), false, false},
        {std::string(), false, false},
    };
    // Only a full, matching header passes; its last byte decides whether the document is
    // JS-controlled, and a failed header leaves that flag false.
    for (const Case& c : cases) {
        CCBReader* h = Over(c.header);
        EXPECT_EQ(h->readHeader(), c.ok) << testing::PrintToString(c.header);
        EXPECT_EQ(h->isJSControlled(), c.js);
    }
    // Clearing the log first means any line counted below comes from this read alone.
    log.Clear();
    EXPECT_EQ(NewReader()->readNodeGraphFromData(DataOf(Bytes({0x69, 0x62, 0x63, 0x63, 0x0C, 0x00})), nullptr,
                                                 CCSize()),
              nullptr);
    EXPECT_EQ(log.Count(), 0u) << "a header mismatch is no fault to log";
}

TEST_F(CcbiPrimitives, NameRules) {
    // Two files share the stem; which one was read is told apart by child count, none for
    // main.ccbi and one for main.CCBI.ccbi.
    dir.Write("ui/main.ccbi", Doc("node CCNode\n"));
    dir.Write("ui/main.CCBI.ccbi", Doc("node CCNode\n  node CCNode\n"));
    EXPECT_NE(NewReader()->readNodeGraphFromFile("ui/main"), nullptr) << "\".ccbi\" appended";
    EXPECT_NE(NewReader()->readNodeGraphFromFile("ui/main.ccbi"), nullptr) << "not appended twice";
    // ".CCBI" does not match ".ccbi", so the suffix is appended and main.CCBI.ccbi is read; its
    // one child proves which file loaded.
    CCNode* upper = NewReader()->readNodeGraphFromFile("ui/main.CCBI");
    ASSERT_NE(upper, nullptr) << "the suffix compares case by case";
    EXPECT_EQ(upper->getChildrenCount(), 1u);
    EXPECT_EQ(NewReader()->readNodeGraphFromFile(""), nullptr);
    EXPECT_EQ(NewReader()->readNodeGraphFromFile(nullptr), nullptr);

    // The cut is made at the last dot even when that dot lies in a directory name, so everything
    // after it goes.
    EXPECT_EQ(CCBReader::deletePathExtension("a.b/c"), "a");
    EXPECT_EQ(CCBReader::deletePathExtension("ui/x.ccbi"), "ui/x");
    EXPECT_EQ(CCBReader::deletePathExtension("plain"), "plain");
    // A trailing slash leaves an empty last component.
    EXPECT_EQ(CCBReader::lastPathComponent("a/b/"), "");
    EXPECT_EQ(CCBReader::lastPathComponent("anims/walk.plist"), "walk.plist");
    EXPECT_EQ(CCBReader::lastPathComponent("walk"), "walk");
    EXPECT_TRUE(CCBReader::endsWith("a.ccbi", ".ccbi"));
    EXPECT_FALSE(CCBReader::endsWith("bi", ".ccbi"));
    // Only ASCII letters are lowered; a byte above the ASCII range passes through unchanged.
    EXPECT_EQ(CCBReader::toLowerCase("AbC-\xC4Z"), "abc-\xC4z");
}

TEST_F(CcbiPrimitives, ValuesConvertNothing) {
    // A value keeps the bits it was made with: true read as int is 1, and 2.5f read as int gives
    // its IEEE-754 single-precision bit pattern rather than 2.
    EXPECT_EQ(CCBValue::create(true)->getIntValue(), 1);
    EXPECT_EQ(CCBValue::create(2.5f)->getIntValue(), 0x40200000);
    EXPECT_EQ(CCBValue::create(static_cast<unsigned char>(200))->getByteValue(), 200);
    // A byte read of an int keeps its low 8 bits: 300 - 256 = 44.
    EXPECT_EQ(CCBValue::create(300)->getByteValue(), 44);
    // Only an int of exactly 1 reads as true here; 2 reads false.
    EXPECT_FALSE(CCBValue::create(2)->getBoolValue());
    EXPECT_TRUE(CCBValue::create(1)->getBoolValue());
    EXPECT_EQ(CCBValue::create(2.5f)->getFloatValue(), 2.5f);
    int cell = 0;
    EXPECT_EQ(CCBValue::create(static_cast<const void*>(&cell))->getPointer(), &cell);
    EXPECT_EQ(ccColor3BWapper::create(ccc3(1, 2, 3))->getColor().g, 2);

    // A null buffer with size 0 gives an object with no bytes at all.
    CCData empty(nullptr, 0);
    EXPECT_EQ(empty.getSize(), 0u);
    EXPECT_EQ(empty.getBytes(), nullptr);
    const unsigned char bytes[] = {1, 2, 3};
    CCData copy(bytes, 3);
    // Constructing from another CCData copies its bytes into a buffer of its own.
    CCData again(&copy);
    EXPECT_NE(again.getBytes(), copy.getBytes()) << "a private copy";
    EXPECT_EQ(again.getBytes()[2], 3);
}

}  // namespace
}  // namespace test
}  // namespace kite
