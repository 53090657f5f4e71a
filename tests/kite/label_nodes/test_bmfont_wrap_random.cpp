// Wrapping under seeded random texts: glyphs, codes the font lacks, spaces
// and line feeds, at random widths, with and without the line-break flag,
// all on one label (so hidden sprites of longer texts are met as well).
// Two properties of the displayed text:
//   - nothing is lost: it holds every character of the text that is not
//     white space, in order;
//   - a line wider than the width (trailing white space aside, measured on
//     the glyphs as laid out) is one word (one glyph with the flag; codes
//     the font lacks take no room and do not count), or
//     follows a line feed of the text and fits without its first glyph,
//     which wrapping does not measure.
// With the flag, widths are at least one glyph wide: a glyph wider than the
// width stays on its line, with the unmeasured one after a line feed.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kite/support/ccUTF8.h"
#include "tests/kite/label_nodes/label_fixture.h"

namespace kite {
namespace test {
namespace {

class BMFontWrap : public LabelTest {};

std::string Visible(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

TEST_F(BMFontWrap, Random) {
    CCLabelBMFont* label = Label("");
    ASSERT_NE(label, nullptr);
    std::mt19937 rng(61);
    const std::string glyphs = "abcdefghABCD";
    for (int round = 0; round < 500; ++round) {
        std::string text;
        const int length = static_cast<int>(rng() % 40);
        for (int i = 0; i < length; ++i) {
            const unsigned r = rng() % 20;
            text += r < 12 ? glyphs[r] : r == 12 ? '?' : r == 13 ? '#' : r < 17 ? ' ' : r == 17 ? '\n' : glyphs[rng() % 12];
        }
        const bool flag = (rng() & 1) != 0;
        const float low = flag ? 1.0f : 0.5f;
        float width = kGlyph * (low + (12 - low) * std::uniform_real_distribution<float>(0, 1)(rng));
        if (rng() % 10 == 0) width = (rng() & 1) ? 0 : -1;
        SCOPED_TRACE("round " + std::to_string(round) + ": '" + Visible(text) + "' at " + Num(width) +
                     (flag ? " with the flag" : ""));

        label->setLineBreakWithoutSpace(flag);
        label->setWidth(width);
        label->setString(text.c_str());
        const std::string out = Displayed(label);

        std::string kept, shown;
        for (char c : text)
            if (!isspace_unicode(static_cast<unsigned char>(c))) kept += c;
        for (char c : out)
            if (!isspace_unicode(static_cast<unsigned char>(c))) shown += c;
        ASSERT_EQ(shown, kept) << "displayed '" << Visible(out) << "'";
        if (width <= 0) {
            EXPECT_EQ(out, text);
            continue;
        }

        // Which line feeds of the display are the text's own.
        std::vector<bool> own(out.size(), false);
        auto space = [](char c) { return isspace_unicode(static_cast<unsigned char>(c)); };
        for (size_t k = 0, p = 0; k < out.size(); ++k) {
            if (out[k] == '\n') {
                // The text's own when its white space here holds one.
                size_t q = p;
                while (q < text.size() && text[q] != '\n' && space(text[q])) ++q;
                if (q < text.size() && text[q] == '\n') {
                    own[k] = true;
                    p = q + 1;
                }
                continue;
            }
            while (p < text.size() && text[p] != out[k] && space(text[p])) ++p;
            if (p < text.size() && text[p] == out[k]) ++p;
        }

        size_t start = 0;
        while (start <= out.size()) {
            size_t end = out.find('\n', start);
            if (end == std::string::npos) end = out.size();
            // Glyphs of the line: left edges, and the right edge of the last
            // glyph that is not white space.
            std::vector<float> lefts;
            float right = 0;
            size_t glyphCount = 0;
            // Words that take room: runs of characters that are not white
            // space, holding a glyph (a run of codes the font lacks has no
            // width to wrap).
            size_t words = 0;
            bool wordHasGlyph = false;
            for (size_t k = start; k < end; ++k) {
                const bool white = space(out[k]);
                CCSprite* sprite = label->getGlyph(static_cast<int>(k));
                if (sprite && !sprite->isVisible()) sprite = nullptr;
                if (white) wordHasGlyph = false;
                if (!white && sprite && !wordHasGlyph) {
                    ++words;
                    wordHasGlyph = true;
                }
                if (!sprite) continue;
                const float half = sprite->getContentSize().width / 2;
                lefts.push_back(sprite->getPosition().x - half);
                if (!white) {
                    right = sprite->getPosition().x + half;
                    ++glyphCount;
                }
            }
            const float lineWidth = lefts.empty() ? 0 : right - lefts[0];
            if (lineWidth > width + 1e-3f) {
                const bool afterLineFeed = start > 0 && own[start - 1];
                const bool fitsWithoutFirst = lefts.size() > 1 && right - lefts[1] <= width + 1e-3f;
                const bool word = flag ? glyphCount == 1 : words <= 1;
                EXPECT_TRUE(word || (afterLineFeed && fitsWithoutFirst))
                    << "line '" << Visible(out.substr(start, end - start)) << "' is " << lineWidth << " wide in '"
                    << Visible(out) << "'";
            }
            start = end + 1;
        }
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
