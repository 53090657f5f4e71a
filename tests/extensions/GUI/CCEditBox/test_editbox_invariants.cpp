// Seeded typing into the host field under random limits, with and without
// secure entry: after every step the field is within its limit, holds valid
// UTF-16, and a refused change left the text as it was.
#include <gtest/gtest.h>

#include <random>

#include "extensions/GUI/CCEditBox/EditBoxText.h"
#include "kite/platform/linux/CustomUITextField.h"

namespace kite {
namespace test {
namespace {

using namespace extension;

// The edit box's own rule, with a note of what each change did.
struct Checker : CustomUITextFieldDelegate {
    bool shouldChangeCharactersInRange(CustomUITextField* field, size_t location, size_t length,
                                       const Utf16String& replacement) override {
        const EditBoxVerdict v = CheckEditBoxChange(field->text16(), {location, length, replacement}, limit,
                                                    field->secureTextEntry);
        if (!v.allowed && v.replace) field->setText16(v.text);
        refused = !v.allowed && !v.replace;
        return v.allowed;
    }
    int limit = 0;
    bool refused = false;
};

int Measure(const Utf16String& text, bool secure) {
    return secure ? static_cast<int>(text.size()) : ChineseLengthOfText(text);
}

TEST(EditBoxInvariants, Random) {
    const char* const pieces[] = {"a", "Z", "\xC3\xA9", "\xE4\xB8\xAD", "\xE6\x96\x87\xE5\xAD\x97", "e\xCC\x81",
                                  "\xF0\x9F\x98\x80", "1\xE2\x83\xA3", "\xC2\xA9\xEF\xB8\x8F", "\xF0\x90\x8D\x88",
                                  "hello world", "\xFF"};
    std::mt19937 random(20261213);
    for (int round = 0; round < 200; ++round) {
        CustomUITextField field;
        Checker checker;
        checker.limit = static_cast<int>(random() % 12);  // 0: no limit
        field.secureTextEntry = random() % 2 == 0;
        field.setDelegate(&checker);
        for (int step = 0; step < 60; ++step) {
            const Utf16String before = field.text16();
            checker.refused = false;
            std::string piece = pieces[random() % (sizeof pieces / sizeof *pieces)];
            switch (random() % 6) {
                case 0: field.insertText(piece); break;
                case 1: field.insertText(piece + piece + piece + piece); break;  // a paste
                case 2: field.deleteBackward(); break;
                case 3: field.setMarkedText(piece); break;
                case 4: field.unmarkText(); break;
                case 5: field.returnKey(); break;
            }
            const Utf16String& text = field.text16();
            ASSERT_TRUE(IsValidUtf16(text)) << round << "/" << step;
            if (checker.limit > 0) {
                ASSERT_LE(Measure(text, field.secureTextEntry), checker.limit) << round << "/" << step;
                ASSERT_LE(Measure(text + field.markedText(), field.secureTextEntry), checker.limit)
                    << "a composition never shows more than fits";
            }
            if (checker.refused) {
                ASSERT_EQ(text, before) << round << "/" << step;
            }
        }
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
