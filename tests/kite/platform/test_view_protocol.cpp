// The view protocol: design resolution against the frame (scales, viewport,
// visible area), and the touch table that turns platform touch lists into
// engine touches for the touch delegate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "kite/cocoa/CCSet.h"
#include "kite/platform/CCEGLViewProtocol.h"
#include "kite/touch_dispatcher/CCTouch.h"
#include "kite/touch_dispatcher/CCTouchDispatcher.h"
#include "tests/kite/core/director_fixture.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

using Calls = std::vector<std::string>;

// Notes each delivery as "<kind> <slot>@<x>,<y> ..." by ascending slot (a
// set orders its touches by address).
class RecordingDelegate : public EGLTouchDelegate {
public:
    // Each callback hands the set to Note with the word that opens its line, so a whole delivery
    // can be compared as one string.
    void touchesBegan(CCSet* touches, CCEvent*) override { Note("began", touches); }
    void touchesMoved(CCSet* touches, CCEvent*) override { Note("moved", touches); }
    void touchesEnded(CCSet* touches, CCEvent*) override { Note("ended", touches); }
    void touchesCancelled(CCSet* touches, CCEvent*) override { Note("cancelled", touches); }

    // One line per delivery, in arrival order; a test clears it to compare only what follows.
    Calls calls;
    // Runs inside a delivery, after it was noted.
    std::function<void(CCSet*)> during;

private:
    // Copies the set into a vector and orders it by getID, which is the slot and not the platform
    // id. It then writes each touch after the kind as slot@x,y, so platform id 10 in slot 0 prints
    // "0@100,10". An empty set leaves only the kind, as in "ended".
    void Note(const char* kind, CCSet* touches) {
        std::vector<CCTouch*> sorted;
        for (CCSetIterator it = touches->begin(); it != touches->end(); ++it)
            sorted.push_back(static_cast<CCTouch*>(*it));
        // Sorting by slot makes the line independent of the addresses that order the set.
        std::sort(sorted.begin(), sorted.end(), [](CCTouch* a, CCTouch* b) { return a->getID() < b->getID(); });
        std::ostringstream line;
        line << kind;
        for (CCTouch* touch : sorted)
            line << ' ' << touch->getID() << '@' << touch->getLocationInView().x << ','
                 << touch->getLocationInView().y;
        calls.push_back(line.str());
        // The hook runs after the line is stored, so any delivery it triggers is noted after the
        // current one.
        if (during) during(touches);
    }
};

class ViewProtocolTest : public test::DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        Start();
    }
    // Touches at (10 × id, id) in a 960 × 640 frame shown one to one.
    void Begin(std::vector<int> ids) { Send(&CCEGLViewProtocol::handleTouchesBegin, ids); }
    void Move(std::vector<int> ids) { Send(&CCEGLViewProtocol::handleTouchesMove, ids); }
    void End(std::vector<int> ids) { Send(&CCEGLViewProtocol::handleTouchesEnd, ids); }
    void Cancel(std::vector<int> ids) { Send(&CCEGLViewProtocol::handleTouchesCancel, ids); }
    // Builds parallel arrays with x = 10 × id + m_offset and y = id, then passes the handler the
    // count and the three arrays; id 12 with no offset arrives at (120, 12). ids is taken by value
    // so that its data() is the non-const int* the handler's int[] parameter takes.
    void Send(void (CCEGLViewProtocol::*handle)(int, int[], float[], float[]), std::vector<int> ids) {
        std::vector<float> xs, ys;
        for (int id : ids) {
            xs.push_back(10.0f * id + m_offset);
            ys.push_back(static_cast<float>(id));
        }
        (view.*handle)(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
    }

    test::NotingView view{960, 640};
    // Not attached to any view until a test calls setTouchDelegate;
    // TouchesBeforeADelegateAreDropped depends on that.
    RecordingDelegate delegate;
    // Added to every x that Send builds, which lets a test show a finger that moved between two
    // calls.
    float m_offset = 0;
};

TEST_F(ViewProtocolTest, DesignResolutionGivesScaleAndViewport) {
    struct Case {
        float screenW, screenH;
        float designW, designH;
        ResolutionPolicy policy;
        float scale;
        float x, y, w, h;
    };
    // NoBorder takes the larger per-axis ratio of frame to design (1136 / 960 against 640 / 640)
    // and ShowAll takes the smaller, 1.0, centred at (1136 − 960) / 2 = 88. Sizes are the design
    // size times the scale, rounded up, and origins are half of frame minus size: 640 × 1.1833333
    // is 757.33, so the viewport is 758 high at (640 − 758) / 2 = −59.
    const Case cases[] = {
        {1136, 640, 960, 640, kResolutionNoBorder, 1.1833333f, 0, -59, 1136, 758},
        {1136, 640, 960, 640, kResolutionShowAll, 1.0f, 88, 0, 960, 640},
        {1024, 768, 960, 640, kResolutionNoBorder, 1.2f, -64, 0, 1152, 768},
        {1024, 768, 960, 640, kResolutionShowAll, 1.0666667f, 0, 42.5f, 1024, 683},
        {2048, 1536, 960, 640, kResolutionNoBorder, 2.4f, -128, 0, 2304, 1536},
        // 1092 × 1.0402931 is 1136.0001 in single precision: still 1136 wide.
        {1136, 640, 1092, 616, kResolutionNoBorder, 1.0402931f, 0, -0.5f, 1136, 641},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screenW) + "x" + std::to_string(c.screenH) + " design " +
                     std::to_string(c.designW) + " policy " + std::to_string(c.policy));
        // A new view for each case but one shared director, so every case's design size must reach
        // the director's window.
        test::NotingView screen(c.screenW, c.screenH);
        screen.setDesignResolutionSize(c.designW, c.designH, c.policy);
        EXPECT_FLOAT_EQ(screen.getScaleX(), c.scale);
        EXPECT_FLOAT_EQ(screen.getScaleY(), c.scale);
        const CCRect& vp = screen.getViewPortRect();
        EXPECT_FLOAT_EQ(vp.origin.x, c.x);
        EXPECT_FLOAT_EQ(vp.origin.y, c.y);
        EXPECT_FLOAT_EQ(vp.size.width, c.w);
        EXPECT_FLOAT_EQ(vp.size.height, c.h);
        EXPECT_EQ(screen.getResolutionPolicy(), c.policy);
        EXPECT_FLOAT_EQ(director->getWinSize().width, c.designW) << "the design size is the director's window";
        EXPECT_FLOAT_EQ(director->getWinSize().height, c.designH);
    }
}

TEST_F(ViewProtocolTest, NoBorderCropsTheVisibleAreaAndScalesTouches) {
    test::NotingView screen(1136, 640);
    screen.setTouchDelegate(&delegate);
    screen.setDesignResolutionSize(960, 640, kResolutionNoBorder);
    // The visible area is the frame divided by the scale and centred on the design area: 640 /
    // 1.1833333 = 540.85 high, at (640 − 540.85) / 2 = 49.58.
    EXPECT_NEAR(screen.getVisibleSize().width, 960, 0.01);
    EXPECT_NEAR(screen.getVisibleSize().height, 540.85, 0.01);
    EXPECT_NEAR(screen.getVisibleOrigin().x, 0, 0.01);
    EXPECT_NEAR(screen.getVisibleOrigin().y, 49.58, 0.01);

    int id = 7;
    float x = 568, y = 320;
    // A touch at the frame's centre. View coordinates are (point − viewport origin) / scale, so x
    // is 568 / 1.1833333 = 480 and y is (320 + 59) / 1.1833333 = 320.28.
    screen.handleTouchesBegin(1, &id, &x, &y);
    ASSERT_EQ(delegate.calls.size(), 1u);
    float tx = 0, ty = 0;
    // Platform id 7 takes the first slot, 0.
    std::sscanf(delegate.calls[0].c_str(), "began 0@%f,%f", &tx, &ty);
    EXPECT_NEAR(tx, 480, 0.01);
    EXPECT_NEAR(ty, 320.28, 0.01);
    screen.handleTouchesEnd(1, &id, &x, &y);

    // Other policies show the whole design area from its origin.
    screen.setDesignResolutionSize(960, 640, kResolutionShowAll);
    EXPECT_FLOAT_EQ(screen.getVisibleSize().height, 640);
    EXPECT_FLOAT_EQ(screen.getVisibleOrigin().y, 0);
}

TEST_F(ViewProtocolTest, BadDesignResolutionsChangeNothingOrOnlyReport) {
    test::NotingView screen(1136, 640);
    screen.setDesignResolutionSize(960, 640, kResolutionNoBorder);
    // A zero width is ignored as a whole: the scale, viewport, design size and policy below all
    // come from the NoBorder call before it.
    screen.setDesignResolutionSize(0, 640, kResolutionShowAll);
    EXPECT_EQ(screen.getResolutionPolicy(), kResolutionNoBorder) << "not even the policy";
    EXPECT_FLOAT_EQ(screen.getScaleX(), 1.1833333f);
    EXPECT_FLOAT_EQ(screen.getViewPortRect().origin.y, -59);
    EXPECT_FLOAT_EQ(screen.getDesignResolutionSize().width, 960);

    // An unknown policy is reported and the axes keep their own scales.
    test::LogCapture cap;
    // Scale X is 1136 / 568 = 2 and scale Y is 640 / 640 = 1. The assertion is only logged, and
    // the call goes on.
    screen.setDesignResolutionSize(568, 640, kResolutionUnKnown);
    EXPECT_TRUE(cap.Contains("assertion failed:(resolutionPolicy != kResolutionUnKnown) should set resolutionPolicy"));
    EXPECT_FLOAT_EQ(screen.getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(screen.getScaleY(), 1.0f);
}

TEST_F(ViewProtocolTest, ViewNameKeepsFortyNineCharacters) {
    view.setViewName("kite");
    // A null or an empty name leaves the previous name in place.
    view.setViewName(nullptr);
    view.setViewName("");
    EXPECT_STREQ(view.getViewName(), "kite");
    const std::string sixty(60, 'n');
    // Sixty characters come back as their first 49.
    view.setViewName(sixty.c_str());
    EXPECT_EQ(std::string(view.getViewName()), sixty.substr(0, 49));
}

TEST_F(ViewProtocolTest, FiveFingersAreTrackedAndFreedSlotsReused) {
    view.setTouchDelegate(&delegate);
    // Platform ids 10 to 14 fill slots 0 to 4 in one delivery; 15 finds no slot and is left out.
    Begin({10, 11, 12, 13, 14, 15});
    Begin({16});
    // Ids already down are skipped, and with nothing new no began is delivered at all.
    Begin({10, 11});
    EXPECT_EQ(delegate.calls, Calls{"began 0@100,10 1@110,11 2@120,12 3@130,13 4@140,14"})
        << "the sixth finger, a seventh and fingers already down produce nothing";

    End({12});
    // Id 20 takes slot 2, the lowest free one after the end of 12.
    Begin({20});
    // 99 is unknown and skipped, so the move carries only slots 2 and 4.
    Move({20, 99, 14});
    EXPECT_EQ(delegate.calls, (Calls{"began 0@100,10 1@110,11 2@120,12 3@130,13 4@140,14", "ended 2@120,12",
                                     "began 2@200,20", "moved 2@200,20 4@140,14"}));

    delegate.calls.clear();
    // Neither 15, which never got a slot, nor 99 is tracked, yet an ended with an empty set is
    // still delivered.
    End({15, 99});
    Cancel({10, 11, 13, 14, 20});
    EXPECT_EQ(delegate.calls, (Calls{"ended", "cancelled 0@100,10 1@110,11 2@200,20 3@130,13 4@140,14"}))
        << "an end of unknown ids still delivers, with an empty set";
    // Unlike an end, a move with no tracked ids delivers nothing.
    Move({10});
    EXPECT_EQ(delegate.calls.size(), 2u) << "a move of fingers no longer down delivers nothing";
}

TEST_F(ViewProtocolTest, AnEndedTouchKeepsItsLastPositionButNotItsSlot) {
    view.setTouchDelegate(&delegate);
    Begin({1});
    // The end then reports x = 10 × 1 + 5 = 15, while the begin was at 10.
    m_offset = 5;  // the finger moved before it lifted
    bool once = false;
    delegate.during = [this, &once](CCSet* touches) {
        // The Begin below reaches this hook again through its own delivery; the flag keeps these
        // checks to the ended call.
        if (once) return;
        once = true;
        CCTouch* touch = static_cast<CCTouch*>(touches->anyObject());
        EXPECT_FLOAT_EQ(touch->getLocationInView().x, 15);
        EXPECT_FLOAT_EQ(touch->getPreviousLocationInView().x, 10);
        EXPECT_EQ(touch->retainCount(), 1u) << "only the delivered set holds it";
        // Id 2 gets slot 0 and arrives at x = 10 × 2 + 5 = 25.
        Begin({2});  // the slot is already free inside the call
    };
    End({1});
    EXPECT_EQ(delegate.calls, (Calls{"began 0@10,1", "ended 0@15,1", "began 0@25,2"}));
    End({2});
}

TEST_F(ViewProtocolTest, TouchesBeforeADelegateAreDropped) {
    // With no delegate these ids take no slot, so id 3 below gets slot 0.
    Begin({1, 2});
    End({1});
    view.setTouchDelegate(&delegate);
    Begin({3});
    // Id 2 was never tracked, so only slot 0, holding id 3, ends.
    End({2, 3});
    EXPECT_EQ(delegate.calls, (Calls{"began 0@30,3", "ended 0@30,3"})) << "the early touches took no slot";
}

}  // namespace
}  // namespace kite
