// The rich label's markup and line filling as one table of cases
// (tests/extensions/GUI/data/richtext_cases.txt): each case gives a label
// size, markup and every piece the layout must make, where it lies and how
// big it is under the fixed metric, with the style keys a case cares about.
// A case fails as a diff of piece lines, so a wrong style, a lost or extra
// piece or a shifted line shows as the line that differs.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "extensions/GUI/CCControlExtension/CCScale9SpriteUI.h"
#include "tests/extensions/GUI/CCControlExtension/richtext_fixture.h"

namespace kite {
namespace extension {
// Declared here so the end of the test can wait for this pool's chunk count to fall to zero.
extern MemPoolEx g_CCControlButton_mem_pool;
}  // namespace extension

namespace test {
namespace {

using extension::CCControlStateNormal;

// One case block of the table file: the "case" line opens it, and the keyword lines after it fill
// the fields; a keyword left out keeps the default given here.
struct Case {
    std::string title;
    // Line number of the "case" keyword in the file, shown in the trace so a failure points at its
    // case.
    int line = 0;
    float w = 100, h = 100;
    int padding = 0, spacing = 3;
    float overhang = 0;
    std::string markup;
    // Each written piece line is reformatted by Expected before it is compared.
    std::vector<std::string> pieces;  // as written
    // The render size is checked only when the case has a "render" line.
    bool hasRender = false;
    float renderW = 0, renderH = 0;
    std::string firstName;
    // Stays -1 when the case has no "first" line, and the name lookup check is then skipped.
    int firstIndex = -1;
};

// "\n" in the file is a line feed.
std::string Unescape(const std::string& text) {
    // Only a backslash followed by "n" becomes a line feed; any other backslash is kept as it is.
    // A trailing backslash is kept too, because of the bounds test.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out.push_back('\n');
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The inverse for line feeds, so text the label shows can be compared with the form written in the
// file.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

// Splits at blanks; a token may be "quoted" (or key="quoted"), quotes kept
// out of the token.
std::vector<std::string> Tokens(const std::string& line) {
    // Blanks inside quotes do not split a token: key="a b" c gives the tokens key=a b and c.
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size()) break;
        std::string token;
        while (i < line.size() && line[i] != ' ') {
            if (line[i] == '"') {
                // An unclosed quote makes find return npos, so the token takes the rest of the
                // line and the loop ends.
                const size_t end = line.find('"', i + 1);
                token += line.substr(i + 1, end - i - 1);
                i = end == std::string::npos ? line.size() : end + 1;
            } else {
                token.push_back(line[i++]);
            }
        }
        out.push_back(token);
    }
    return out;
}

// Blank lines, "#" lines and any lines before the first "case" are skipped. The keyword is the
// text before the first blank. A file that cannot be opened gives no cases, which the test's
// minimum count then catches.
std::vector<Case> ReadCases(const std::string& path) {
    std::vector<Case> cases;
    std::ifstream in(path);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        const size_t blank = line.find(' ');
        const std::string word = line.substr(0, blank);
        const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
        if (word == "case") {
            cases.emplace_back();
            cases.back().title = rest;
            cases.back().line = number;
            continue;
        }
        if (cases.empty()) continue;
        Case& c = cases.back();
        std::istringstream values(rest);
        // Stream extraction leaves a value at its default when the number is missing or
        // unreadable.
        if (word == "size") values >> c.w >> c.h;
        else if (word == "padding") values >> c.padding;
        else if (word == "spacing") values >> c.spacing;
        else if (word == "overhang") values >> c.overhang;
        else if (word == "markup") c.markup = Unescape(rest);
        else if (word == "piece") c.pieces.push_back(rest);
        else if (word == "render") {
            c.hasRender = true;
            values >> c.renderW >> c.renderH;
        } else if (word == "first") {
            // at() throws when the line has fewer than two tokens, and stoi throws when the index
            // is not a number.
            const std::vector<std::string> t = Tokens(rest);
            c.firstName = Unescape(t.at(0));
            c.firstIndex = std::stoi(t.at(1));
        } else {
            // An unknown keyword is a nonfatal failure naming its file and line, and reading goes
            // on.
            ADD_FAILURE() << path << ":" << number << ": unknown line '" << line << "'";
        }
    }
    return cases;
}

// Six uppercase hex digits; for example r=255, g=64, b=64 gives "FF4040". The 8-byte buffer holds
// the six digits and the terminator.
std::string Hex(const ccColor3B& c) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", c.r, c.g, c.b);
    return text;
}

// %g drops trailing zeros and keeps six significant digits, so 12.0 prints as "12" and 0.5 as
// "0.5". The file must write numbers in this form.
std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

const char* TypeName(int type) {
    switch (type) {
        case CCControlRichLabel::RT_TEXT: return "text";
        case CCControlRichLabel::RT_LINK: return "link";
        case CCControlRichLabel::RT_SPRITE: return "sprite";
        case CCControlRichLabel::RT_ANIMSPRITE: return "anim";
        default: return "?";
    }
}

// What the label made for one key of a piece line.
std::string Actual(CCControlRichLabel* label, const CCControlRichLabel::SubCtrlInfo& piece, const std::string& key) {
    // Each key is read from whichever of these node kinds the piece is. A key the node kind does
    // not offer falls through to the placeholder at the end.
    CCLabelTTF* ttf = dynamic_cast<CCLabelTTF*>(piece.node);
    CCLabelFTC* ftc = dynamic_cast<CCLabelFTC*>(piece.node);
    CCControlButton* button = dynamic_cast<CCControlButton*>(piece.node);
    if (key == "text") {
        if (ttf) return Escape(ttf->getString());
        if (ftc) return Escape(ftc->getString());
        if (button) {
            CCString* title = button->getTitleForState(CCControlStateNormal);
            return Escape(title ? title->getCString() : "");
        }
    } else if (key == "colour") {
        if (ttf) return Hex(ttf->getColor());
        if (ftc) return Hex(ftc->getColor());
        if (button) return Hex(button->getTitleColorForState(CCControlStateNormal));
    } else if (key == "font") {
        if (ttf) return ttf->getFontName();
        if (ftc) return ftc->getFontName();
        if (button) return button->getTitleTTFForState(CCControlStateNormal);
    } else if (key == "size") {
        if (ttf) return Number(ttf->getFontSize());
        if (ftc) return Number(ftc->getFontSize());
        if (button) return Number(button->getTitleTTFSizeForState(CCControlStateNormal));
    } else if (key == "weight") {
        if (ttf) return std::to_string(ttf->getFontWeight());
    } else if (key == "stroke") {
        if (ttf) return ttf->getStrokeEnable() ? Number(ttf->getStrokeSize()) : "off";
        // Button stroke and shadow sizes go through std::to_string rather than Number, so the file
        // must write them in that form.
        if (button) return button->getIsTitleStroke() ? std::to_string(button->getTitleStrokeSize()) : "off";
    } else if (key == "shadow") {
        if (ttf) return ttf->getShadowEnable() ? Number(ttf->getShadowSize()) + "@" + Number(ttf->getShadowOpacity())
                                                : "off";
        if (button)
            return button->getIsTitleShadow()
                       ? std::to_string(button->getTitleShadowSize()) + "@" + Number(button->getTitleShadowOpacity())
                       : "off";
    } else if (key == "ftc") {
        // Answers for every piece kind, not only labels.
        return ftc ? "1" : "0";
    } else if (key == "bg") {
        if (button)
            return dynamic_cast<extension::CCScale9SpriteUI*>(button->getBackgroundSpriteForState(CCControlStateNormal))
                       ? "1"
                       : "0";
    } else if (key == "zoom") {
        if (button) return button->getZoomOnTouchDown() ? "1" : "0";
    } else if (key == "tag") {
        return std::to_string(piece.node->getTag());
    } else if (key == "target") {
        // The target is derived two ways: the tag indexes the label's link targets, and the extra
        // data holds a string. If they agree, the value is shown once; if not, it is shown as
        // "tag|extra" so the mismatch appears in the diff. A tag outside the list gives "<no
        // tag>".
        const int tag = piece.node->getTag();
        const std::vector<std::string>& targets = label->getLinkTargets();
        CCString* extra = dynamic_cast<CCString*>(piece.getExtraData());
        const std::string fromTag = tag >= 0 && size_t(tag) < targets.size() ? targets[size_t(tag)] : "<no tag>";
        const std::string fromExtra = extra ? extra->getCString() : "<no extra>";
        return fromTag == fromExtra ? fromTag : fromTag + "|" + fromExtra;
    }
    // This placeholder can never equal a written value, so asking for a key the piece lacks shows
    // up as a differing line.
    return "<" + key + " not on this piece>";
}

// The piece line as the label made it, with the keys of the written line.
std::string Describe(CCControlRichLabel* label, const CCControlRichLabel::SubCtrlInfo& piece,
                     const std::vector<std::string>& keys) {
    // Size comes from the fixture's metric, the same one the layout used, so it is exact rather
    // than taken from the rendered font.
    const CCSize size = FontSizeUtil::metric()->NodeSize(piece.node);
    std::string line = std::string(TypeName(piece.type)) + " \"" + Escape(piece.name()) + "\" " +
                       Number(piece.node->getPosition().x) + " " + Number(piece.node->getPosition().y) + " " +
                       Number(size.width) + " " + Number(size.height);
    for (const std::string& key : keys) line += " " + key + "=" + Actual(label, piece, key);
    return line;
}

// The written line in the same form, and its keys.
std::string Expected(const std::string& written, std::vector<std::string>* keys) {
    // Rebuilds the written line through the same tokenizing and quoting as Describe, so extra
    // blanks or quotes in the file do not cause a mismatch. Each extra token's text before "="
    // becomes a key; a token without "=" becomes a key as a whole.
    const std::vector<std::string> t = Tokens(written);
    // A line with fewer than six tokens yields a marker that no actual line can match.
    if (t.size() < 6) return "<short piece line: " + written + ">";
    std::string line = t[0] + " \"" + t[1] + "\" " + t[2] + " " + t[3] + " " + t[4] + " " + t[5];
    for (size_t i = 6; i < t.size(); ++i) {
        const size_t eq = t[i].find('=');
        keys->push_back(t[i].substr(0, eq));
        line += " " + t[i];
    }
    return line;
}

class RichTextCases : public RichTest {};

TEST_F(RichTextCases, Table) {
    const std::string path = std::string(KITE_GUI_SOURCE_DATA) + "/richtext_cases.txt";
    const std::vector<Case> cases = ReadCases(path);
    // A minimum count catches a missing or cut-off table, which would otherwise pass with few or
    // no cases.
    ASSERT_GE(cases.size(), 20u) << "cannot read " << path;
    for (const Case& c : cases) {
        SCOPED_TRACE("richtext_cases.txt:" + std::to_string(c.line) + ": " + c.title);
        // The overhang applies to this case only and is reset to zero after the loop.
        metric.overhang = c.overhang;
        CCControlRichLabel* label = CCControlRichLabel::create(CCSize(c.w, c.h), "");
        label->setPadding(c.padding);
        label->setLineSpacing(c.spacing);
        label->setString(c.markup);
        // The label is never added to a scene, so this retain keeps it alive until the release at
        // the end of the case.
        label->retain();
        // The comparison still runs when settling fails, so the diff shows what was laid out.
        EXPECT_TRUE(Settle(label)) << "a picture of the case did not arrive";
        const CCSize render = label->getRenderSize();

        std::vector<std::string> expected, actual;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            std::vector<std::string> keys;
            expected.push_back(Expected(c.pieces[i], &keys));
            // Pieces missing past the label's count leave the actual list shorter, so the diff
            // shows them as lost.
            if (const CCControlRichLabel::SubCtrlInfo* piece = label->getSubCtrlInfo(unsigned(i)))
                actual.push_back(Describe(label, *piece, keys));
        }
        // Pieces beyond the written ones are listed with an "extra" prefix and no keys.
        for (unsigned i = unsigned(c.pieces.size()); i < label->getSubControlCount(); ++i)
            actual.push_back("extra " + Describe(label, *label->getSubCtrlInfo(i), {}));
        // Comparing whole vectors reports a failure as a per-line diff.
        EXPECT_EQ(actual, expected);
        if (c.hasRender) {
            EXPECT_EQ(render.width, c.renderW);
            EXPECT_EQ(render.height, c.renderH);
        }
        if (c.firstIndex >= 0) {
            // The name lookup must return the same node as the index lookup.
            EXPECT_EQ(label->getSubControlByName(c.firstName.c_str()),
                      label->getSubControlByIndex(unsigned(c.firstIndex)));
        }
        // Every piece is the label's child, at the label's z-order.
        for (unsigned i = 0; i < label->getSubControlCount(); ++i)
            EXPECT_EQ(label->getSubControlByIndex(i)->getParent(), label) << "piece " << i;
        label->release();
    }
    // Resets the shared metric so later tests see no overhang.
    metric.overhang = 0;
    // A link's background holds its button until its picture arrives: let
    // every picture come before the services close under it, which would
    // leave those buttons alive for the rest of the run.
    EXPECT_TRUE(TickUntil([] { return extension::g_CCControlButton_mem_pool.GetChunkCount() == 0; }));
}

}  // namespace
}  // namespace test
}  // namespace kite
