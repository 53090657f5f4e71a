// Rich labels on the nine-slice fixture's running director (interface
// packages under "/ui"), measured by a fixed metric: a character is size / 2
// wide and size high, a label or a link's title the sum of its characters,
// a link button its title plus the margins (4 and 2 on each side), a picture
// its node's own size. Every layout is then exact whole numbers, and a
// table of cases can say where each piece lies.
//
// `overhang` makes a created label wider than its characters measured one
// by one (as kerning or a stroke can), by that many points per character,
// so the width correction shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "extensions/GUI/CCControlExtension/CCControlRichLabel.h"
#include "extensions/GUI/CharComposition/FontSizeUtil.h"
#include "kite/label_nodes/CCLabelFTC.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/sprite_nodes/CCSpriteUI.h"
#include "tests/extensions/GUI/CCControlExtension/scale9_fixture.h"

namespace kite {
namespace test {

using extension::CCControlButton;
using extension::CCControlRichLabel;

// Whole characters in the bytes, as the line filling counts them.
inline int Characters(const std::string& text) {
    int count = 0;
    for (size_t i = 0; i < text.size();) {
        const int step = FontSizeUtil::utf8CharLen(text[i]);
        if (step < 0 || static_cast<size_t>(step) > text.size() - i) {
            ++i;
            continue;
        }
        ++count;
        i += static_cast<size_t>(step);
    }
    return count;
}

class FixedMetric : public extension::TextMetric {
public:
    CCSize MeasureString(const std::string& text, const char*, int fontSize, CCFontUtil::FontStyle) override {
        ++measured;
        const int count = Characters(text);
        return CCSize(count * fontSize / 2.0f, count ? static_cast<float>(fontSize) : 0.0f);
    }
    CCSize NodeSize(CCNode* node) override {
        if (CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(node)) return Text(label->getString(), label->getFontSize());
        if (CCLabelFTC* label = dynamic_cast<CCLabelFTC*>(node)) return Text(label->getString(), label->getFontSize());
        if (CCControlButton* button = dynamic_cast<CCControlButton*>(node)) {
            CCString* title = button->getTitleForState(extension::CCControlStateNormal);
            const CCSize text = Text(title ? title->getCString() : "",
                                     button->getTitleTTFSizeForState(extension::CCControlStateNormal), false);
            return CCSize(text.width + 2.0f * button->getHorizontalMargin(),
                          text.height + 2.0f * button->getVerticalMargin());
        }
        return node ? node->getContentSize() : CCSize();
    }

    float overhang = 0;
    int measured = 0;

private:
    CCSize Text(const char* text, float size, bool label = true) const {
        const int count = Characters(text ? text : "");
        const float extra = label ? overhang * count : 0;
        return CCSize(count * size / 2.0f + extra, count ? size : 0.0f);
    }
};

class RichTest : public Scale9Test {
protected:
    void SetUp() override {
        Scale9Test::SetUp();
        FontSizeUtil::setMetric(&metric);
    }
    void TearDown() override {
        FontSizeUtil::setMetric(nullptr);
        Scale9Test::TearDown();
    }
    // A label of w x h, laid out at once.
    CCControlRichLabel* Label(const std::string& markup, float w = 100, float h = 100) {
        CCControlRichLabel* label = CCControlRichLabel::create(CCSize(w, h), markup.c_str());
        label->getRenderSize();
        return label;
    }
    // Frames until every picture of the label shows its image, laying out
    // again after each (the label must be held: frames drain the
    // autorelease pool). False when they never arrive.
    bool Settle(CCControlRichLabel* label) {
        return TickUntil([label] {
            label->getRenderSize();
            for (unsigned i = 0; i < label->getSubControlCount(); ++i) {
                const CCControlRichLabel::SubCtrlInfo* piece = label->getSubCtrlInfo(i);
                if (piece->type != CCControlRichLabel::RT_SPRITE) continue;
                CCSpriteUI* picture = dynamic_cast<CCSpriteUI*>(piece->node);
                if (!picture || !picture->IsResOk()) return false;
            }
            return true;
        });
    }

    FixedMetric metric;
};

}  // namespace test
}  // namespace kite
