// Scroll views in the containers' 960 x 640 window (clip_fixture.h), with a
// delegate that journals its notices, and the limits to check offsets
// against.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include "extensions/GUI/CCScrollView/CCScrollView.h"
#include "tests/extensions/GUI/CCControlExtension/clip_fixture.h"

namespace kite {
namespace test {

// "scroll (x,y)" or "zoom s" per notice, in order.
class NoticeJournal : public extension::CCScrollViewDelegate {
public:
    void scrollViewDidScroll(extension::CCScrollView* view) override { lines.push_back("scroll " + Offset(view)); }
    void scrollViewDidZoom(extension::CCScrollView* view) override {
        char text[32];
        std::snprintf(text, sizeof text, "zoom %.2f", view->getContainer()->getScaleX());
        lines.push_back(text);
    }
    static std::string Offset(extension::CCScrollView* view) {
        char text[64];
        const CCPoint o = view->getContentOffset();
        std::snprintf(text, sizeof text, "(%.2f,%.2f)", o.x, o.y);
        return text;
    }
    size_t Count(const std::string& prefix) const {
        size_t n = 0;
        for (const std::string& line : lines) n += line.compare(0, prefix.size(), prefix) == 0;
        return n;
    }

    Lines lines;
};

// Whether the offset lies within [minimum, maximum] on the axes asked, with
// a little room for float rounding.
inline ::testing::AssertionResult WithinLimits(extension::CCScrollView* view, bool x = true, bool y = true) {
    const CCPoint o = view->getContentOffset();
    const CCPoint low = view->minContainerOffset();
    const CCPoint high = view->maxContainerOffset();
    const float slack = 1e-3f;
    const bool okX = !x || (o.x >= low.x - slack && o.x <= high.x + slack);
    const bool okY = !y || (o.y >= low.y - slack && o.y <= high.y + slack);
    if (okX && okY) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "offset (" << o.x << ", " << o.y << ") outside [(" << low.x << ", "
                                         << low.y << "), (" << high.x << ", " << high.y << ")]";
}

class ScrollFixture : public ClipTest {
protected:
    // A view of 200 x 200 whose window spans (-100, -100) to (100, 100) of
    // the world, over content of `content` (set through the view, so the
    // insets follow), in the scene.
    extension::CCScrollView* Make(const CCSize& content,
                                  extension::CCScrollViewDirection direction = extension::kCCScrollViewDirectionVertical,
                                  bool bounceable = true) {
        extension::CCScrollView* view = extension::CCScrollView::create(CCSize(200, 200));
        view->setPosition(CCPoint(-100, -100));
        view->setContentSize(content);
        view->setDirection(direction);
        view->setBounceable(bounceable);
        view->setDelegate(&notices);
        scene->addChild(view);
        Tick();  // the draw order numbers the touch priorities
        return view;
    }

    NoticeJournal notices;
};

}  // namespace test
}  // namespace kite
