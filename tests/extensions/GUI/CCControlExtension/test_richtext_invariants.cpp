// Seeded markup from a small grammar (Latin, Chinese and four-byte
// characters, every tag, breaks, links, pictures, unclosed tags, stray "<",
// invalid and cut bytes) laid out at random widths under the fixed metric
// (now and then with labels wider than measured, so the width correction
// runs). Whatever the markup, against the parser's own segments:
//   - every segment's text shows once, in order, cut into pieces but never
//     lost or repeated; only a run whose next character is wider than a
//     fresh line may lose its rest;
//   - the pieces of a line do not overlap, and each line lies below the one
//     before it.
// A failing seed is printed with its markup.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "kite/support/CCMiniHtmlParser.h"
#include "tests/extensions/GUI/CCControlExtension/richtext_fixture.h"

namespace kite {
namespace test {
namespace {

class Grammar {
public:
    explicit Grammar(unsigned seed) : m_rng(seed) {}

    std::string Markup() {
        std::string out;
        const int parts = Pick(1, 12);
        for (int i = 0; i < parts; ++i) out += Part(0);
        return out;
    }

private:
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }

    std::string Text() {
        static const char* const words[] = {"kite",   "a b",       "\xE4\xB8\xAD\xE6\x96\x87", "\xF0\x9F\x98\x80",
                                            "line\n", "x\ny",      "  ",                       "Zz",
                                            "\xFF",   "\xE4\xB8",  "\x80q",                    "< b",
                                            "1<2",    "a<",        "\\</b>"};
        std::string out;
        const int n = Pick(1, 4);
        for (int i = 0; i < n; ++i) out += words[Pick(0, int(sizeof words / sizeof *words) - 1)];
        return out;
    }

    std::string Part(int depth) {
        const int kind = Pick(0, depth > 3 ? 2 : 14);
        switch (kind) {
            case 0:
            case 1:
            case 2: return Text();
            case 3: return Pick(0, 1) ? "<br>" : "<br/>";
            case 4: return "<b>" + Inner(depth) + "</b>";
            case 5: {
                static const char* const sizes[] = {"8", "12", "20", "40"};
                std::string tag = "<font size='" + std::string(sizes[Pick(0, 3)]) + "'";
                if (Pick(0, 1)) tag += " color='#FF00FF00'";
                if (Pick(0, 3) == 0) tag += " ftc='yes'";
                return tag + ">" + Inner(depth) + "</font>";
            }
            case 6: return "<stroke size='2'>" + Inner(depth) + "</stroke>";
            case 7: return "<shadow size='1' opacity='0.5'>" + Inner(depth) + "</shadow>";
            case 8: return "<a href='t" + std::to_string(Pick(0, 9)) + "'>" + Inner(depth) + "</a>";
            case 9: return "<img name='/ui/joystick.csprite' image='thumb' width='16' height='16'/>";
            case 10: {
                static const char* const words[] = {"left", "right", "centre", "top", "bottom", "center"};
                const char* tag = Pick(0, 1) ? "hori_alignment" : "vert_alignment";
                return std::string("<") + tag + " value='" + words[Pick(0, 5)] + "'>" + Inner(depth) + "</" + tag +
                       ">";
            }
            case 11: return "<u>" + Inner(depth);  // never closed
            case 12: return "<" + Text();          // a stray sign
            case 13: return "<padding>" + Inner(depth) + "</padding>";
            default: return "<animation name='/ui/none.csprite' anim='x' width='12' height='12'/>";
        }
    }

    std::string Inner(int depth) {
        std::string out;
        const int n = Pick(1, 3);
        for (int i = 0; i < n; ++i) out += Part(depth + 1);
        return out;
    }

    std::mt19937 m_rng;
};

// A piece's own text and its metric box.
struct Box {
    std::string text;
    float x, y, w, h;
};

std::string OwnText(CCNode* node) {
    if (CCLabelTTF* ttf = dynamic_cast<CCLabelTTF*>(node)) return ttf->getString();
    if (CCLabelFTC* ftc = dynamic_cast<CCLabelFTC*>(node)) return ftc->getString();
    if (CCControlButton* button = dynamic_cast<CCControlButton*>(node)) {
        CCString* title = button->getTitleForState(extension::CCControlStateNormal);
        return title ? title->getCString() : "";
    }
    return "";
}

// What the label must show of a segment: its text, without line feeds
// unless it is a link; with its font size and whether it is a link.
struct Expected {
    std::string text;
    float size = 12;
    bool link = false;
};

Expected ExpectedOf(const CCMiniHtmlParser::Data& segment) {
    Expected e;
    std::string href;
    for (const CCMiniHtmlParser::Atom& atom : segment.atoms.ToVector()) {
        for (const CCMiniHtmlParser::Attr& attr : atom.attrs) {
            if (atom.name == "font" && attr.name == "size") e.size = std::stof(attr.value);
        }
        if (atom.name == "a") {
            href.clear();
            for (const CCMiniHtmlParser::Attr& attr : atom.attrs)
                if (attr.name == "href") href = attr.value;
        }
    }
    e.link = !href.empty();
    e.text = segment.text;
    if (!e.link) e.text.erase(std::remove(e.text.begin(), e.text.end(), '\n'), e.text.end());
    return e;
}

// The first whole character of the text, or "".
std::string FirstCharacter(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const int step = FontSizeUtil::utf8CharLen(text[i]);
        if (step > 0 && size_t(step) <= text.size() - i) return text.substr(i, size_t(step));
        ++i;
    }
    return "";
}

class RichTextInvariants : public RichTest {};

TEST_F(RichTextInvariants, Random) {
    for (unsigned seed = 1; seed <= 150; ++seed) {
        Grammar grammar(seed);
        const std::string markup = grammar.Markup();
        std::mt19937 rng(seed * 7919u);
        const float width = float(std::uniform_int_distribution<int>(10, 300)(rng));
        metric.overhang = seed % 4 == 0 ? 2.0f : 0.0f;
        SCOPED_TRACE("seed " + std::to_string(seed) + ", width " + std::to_string(int(width)) + ", markup: " + markup);

        CCControlRichLabel* label = CCControlRichLabel::create(CCSize(width, 400), "");
        label->retain();
        label->setString(markup);
        ASSERT_TRUE(Settle(label));

        // Text: segment by segment, the pieces made of it, in order.
        CCMiniHtmlParser parser;
        unsigned next = 0;
        auto skipPictures = [&] {
            while (next < label->getSubControlCount() &&
                   label->getSubCtrlInfo(next)->type >= CCControlRichLabel::RT_SPRITE)
                ++next;
        };
        for (const CCMiniHtmlParser::Data& segment : parser.Parse(markup.c_str())) {
            if (segment.isBr) continue;
            const Expected e = ExpectedOf(segment);
            if (e.text.empty()) continue;
            std::string shown;
            skipPictures();
            while (next < label->getSubControlCount()) {
                const CCControlRichLabel::SubCtrlInfo* piece = label->getSubCtrlInfo(next);
                if (piece->type >= CCControlRichLabel::RT_SPRITE || piece->name() != e.text) break;
                const std::string own = OwnText(piece->node);
                if (e.text.compare(shown.size(), own.size(), own) != 0) break;
                EXPECT_EQ(piece->type, e.link ? CCControlRichLabel::RT_LINK : CCControlRichLabel::RT_TEXT);
                shown += own;
                ++next;
                skipPictures();
            }
            ASSERT_EQ(e.text.compare(0, shown.size(), shown), 0) << "shown '" << shown << "' of '" << e.text << "'";
            if (shown.size() < e.text.size()) {
                // Only a character no fresh line can hold ends a run early.
                const std::string rest = e.text.substr(shown.size());
                const int room = int(width) - (e.link ? 8 : 0);
                const float w = Characters(FirstCharacter(rest)) * e.size / 2;
                EXPECT_GE(w, float(room)) << "lost '" << rest << "' of '" << e.text << "'";
            }
        }
        skipPictures();
        EXPECT_EQ(next, label->getSubControlCount()) << "pieces shown twice or from nowhere";

        // Geometry: a piece that does not start right of the one before
        // starts a line, which must lie wholly below the lines before it.
        std::vector<Box> boxes;
        for (unsigned i = 0; i < label->getSubControlCount(); ++i) {
            CCNode* node = label->getSubControlByIndex(i);
            const CCSize size = metric.NodeSize(node);
            boxes.push_back({OwnText(node), node->getPosition().x, node->getPosition().y, size.width, size.height});
        }
        float linesBottom = 1e9f;  // lowest bottom of the lines before the current one
        float lineBottom = 1e9f;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Box& b = boxes[i];
            if (i == 0 || b.x < boxes[i - 1].x + boxes[i - 1].w) {
                linesBottom = std::min(linesBottom, lineBottom);
                lineBottom = 1e9f;
            }
            EXPECT_LE(b.y + b.h, linesBottom) << "piece " << i << " '" << b.text << "' overlaps a line above";
            lineBottom = std::min(lineBottom, b.y);
        }
        label->release();
        if (HasFailure()) break;
    }
    metric.overhang = 0;
}

}  // namespace
}  // namespace test
}  // namespace kite
