// Random use of a scroll view, seeded: drags, flicks, pinches, extra
// fingers, lifts and cancels, taps, hiding and showing, changes of
// direction, of bounce and of the content's size, with frames stepped in
// between. A view that watches itself checks, as it runs:
//
//   - it holds at most 3 fingers, and none when no finger is down;
//   - not bounceable, every unanimated setContentOffset leaves the offset
//     within the limits;
//   - when the slide of a relocation ends (stoppedAnimatedScroll) with no
//     other move running on the container and no change of size or
//     direction since the relocation began, the offset is within the limits
//     on the axes the direction clamps (x for both and horizontal, y for
//     both and vertical);
//   - a tap during a glide stops it where it is, with no relocation.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

#include "extensions/GUI/CCScrollView/CCScrollView.h"
#include "kite/cocoa/CCArray.h"
#include "kite/support/CCPointMath.h"
#include "tests/extensions/GUI/CCScrollView/scroll_view_fixture.h"

namespace kite {
namespace test {
namespace {

using extension::CCScrollView;
using extension::CCScrollViewDirection;

class WatchedScrollView : public CCScrollView {
public:
    static WatchedScrollView* make() {
        WatchedScrollView* view = new WatchedScrollView();
        if (!view->initWithViewSize(CCSize(200, 200))) {
            view->release();
            return nullptr;
        }
        view->autorelease();
        return view;
    }

    unsigned int heldFingers() const { return m_pTouches->count(); }

    void setContentOffset(CCPoint offset, bool animated) override {
        CCScrollView::setContentOffset(offset, animated);
        if (!animated && !isBounceable()) {
            EXPECT_TRUE(WithinLimits(this)) << "an unanimated offset";
        }
    }
    void setContentOffsetInDuration(CCPoint offset, float seconds) override {
        CCScrollView::setContentOffsetInDuration(offset, seconds);
        m_moves.push_back({m_bRelocating, epoch, getDirection()});
    }
    void relocateContainer(bool animated) override {
        ++relocations;
        m_bRelocating = true;
        CCScrollView::relocateContainer(animated);
        m_bRelocating = false;
    }
    void deaccelerateScrolling(float dt) override {
        const bool stopsForAFinger = isDragging();
        const unsigned int before = relocations;
        CCScrollView::deaccelerateScrolling(dt);
        gliding = !stopsForAFinger && relocations == before;
    }
    void stoppedAnimatedScroll(CCNode* node) override {
        // Moves of one duration end in the order they began.
        if (!m_moves.empty()) {
            const Move move = m_moves.front();
            m_moves.pop_front();
            const bool alone = getContainer()->numberOfRunningActions() == 1;
            if (move.relocation && alone && move.epoch == epoch) {
                const bool x = move.direction == extension::kCCScrollViewDirectionBoth ||
                               move.direction == extension::kCCScrollViewDirectionHorizontal;
                const bool y = move.direction == extension::kCCScrollViewDirectionBoth ||
                               move.direction == extension::kCCScrollViewDirectionVertical;
                EXPECT_TRUE(WithinLimits(this, x, y)) << "the end of a relocation";
                ++checkedRelocations;
            }
        }
        CCScrollView::stoppedAnimatedScroll(node);
    }

    // Bumped by the test at every change of size or direction.
    int epoch = 0;
    unsigned int relocations = 0;
    unsigned int checkedRelocations = 0;
    // The last glide step ran and the glide goes on.
    bool gliding = false;

private:
    struct Move {
        bool relocation;
        int epoch;
        CCScrollViewDirection direction;
    };
    std::deque<Move> m_moves;
    bool m_bRelocating = false;
};

class ScrollInvariants : public ScrollFixture {
protected:
    void CheckFingers() {
        ASSERT_LE(view->heldFingers(), 3u);
        if (down.empty()) {
            ASSERT_EQ(view->heldFingers(), 0u) << "no finger is down";
        }
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Tick();
            CheckFingers();
        }
    }
    int FreeId() {
        for (int id = 1;; ++id)
            if (std::find(down.begin(), down.end(), id) == down.end()) return id;
    }
    CCPoint Anywhere() { return CCPoint(Uniform(-150, 150), Uniform(-150, 150)); }
    float Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); }
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

    void Begin(CCPoint at) {
        if (down.size() >= 5) return;
        const int id = FreeId();
        fingers.Began({At(id, at.x, at.y)});
        down.push_back(id);
        where[id] = at;
    }
    void Move(int id, CCPoint to) {
        fingers.Moved({At(id, to.x, to.y)});
        where[id] = to;
    }
    void Lift(size_t index, bool cancel) {
        const int id = down[index];
        const CCPoint at = where[id];
        if (cancel) fingers.Cancelled({At(id, at.x, at.y)});
        else fingers.Ended({At(id, at.x, at.y)});
        down.erase(down.begin() + static_cast<long>(index));
    }
    void LiftAll() {
        while (!down.empty()) Lift(down.size() - 1, Pick(4) == 0);
    }

    // One random step of use.
    void Step() {
        switch (Pick(13)) {
            case 0:  // a drag, with frames between its moves
            case 1: {
                Begin(Anywhere());
                const int id = down.back();
                for (int i = Pick(6); i > 0; --i) {
                    Move(id, ccpAdd(where[id], CCPoint(Uniform(-60, 60), Uniform(-60, 60))));
                    CheckFingers();
                    if (Pick(2)) Frames(1 + Pick(3));
                }
                if (Pick(3)) Lift(down.size() - 1, Pick(5) == 0);
                break;
            }
            case 2:  // a flick of a fresh gesture: across the threshold and
            case 3: {  // far, lifted at once; sometimes a tap as it glides
                LiftAll();
                Begin(CCPoint(Uniform(-90, 90), Uniform(-90, 90)));
                const int id = down.back();
                const CCPoint way(Uniform(-1, 1), Uniform(-1, 1));
                Move(id, ccpAdd(where[id], ccpMult(way, 10)));
                Move(id, ccpAdd(where[id], ccpMult(way, Uniform(20, 80))));
                Lift(down.size() - 1, false);
                Frames(2 + Pick(4));
                if (Pick(2)) TapWhileGliding();
                break;
            }
            case 4: {  // a pinch, sometimes with a third finger
                const size_t before = down.size();
                Begin(Anywhere());
                Begin(Anywhere());
                if (Pick(3) == 0) Begin(Anywhere());
                for (int i = Pick(5); i > 0; --i) {
                    const int id = down[static_cast<size_t>(Pick(static_cast<int>(down.size())))];
                    Move(id, ccpAdd(where[id], CCPoint(Uniform(-40, 40), Uniform(-40, 40))));
                    CheckFingers();
                }
                if (Pick(3)) {
                    while (down.size() > before) Lift(before + static_cast<size_t>(Pick(static_cast<int>(down.size() - before))), Pick(4) == 0);
                }
                break;
            }
            case 5:  // a finger more
                Begin(Anywhere());
                break;
            case 6:  // one finger up
            case 7:
                if (!down.empty()) Lift(static_cast<size_t>(Pick(static_cast<int>(down.size()))), Pick(4) == 0);
                break;
            case 8:
                view->setVisible(Pick(3) != 0);
                break;
            case 9:
                view->setDirection(static_cast<CCScrollViewDirection>(Pick(4) - 1));
                ++view->epoch;
                break;
            case 10:
                view->setBounceable(!view->isBounceable());
                break;
            case 11:
                view->setContentSize(CCSize(Uniform(0, 600), Uniform(0, 1500)));
                ++view->epoch;
                break;
            case 12:
                TapWhileGliding();
                break;
        }
        CheckFingers();
        Frames(Pick(12));
    }

    // A tap that lands while the view glides stops the glide on the next
    // frame and nothing moves the container after it (when no slide runs).
    void TapWhileGliding() {
        if (!view->gliding || !down.empty() || !view->isVisible()) return;
        if (view->getContainer()->numberOfRunningActions() != 0) return;
        ++taps;
        const CCPoint held = view->getContentOffset();
        const unsigned int relocations = view->relocations;
        fingers.Began({At(9, 0, 0)});
        Tick();
        fingers.Ended({At(9, 0, 0)});
        Frames(5);
        EXPECT_TRUE(view->getContentOffset().equals(held, 1e-6f))
            << "the glide went on from (" << held.x << ", " << held.y << ")";
        EXPECT_EQ(view->relocations, relocations);
    }

    std::mt19937 random;
    WatchedScrollView* view = nullptr;
    std::vector<int> down;
    CCPoint where[8];
    unsigned int taps = 0;
};

TEST_F(ScrollInvariants, Random) {
    unsigned int checked = 0;
    for (unsigned int seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        random.seed(seed);
        view = WatchedScrollView::make();
        ASSERT_NE(view, nullptr);
        view->setPosition(CCPoint(-100, -100));
        view->setContentSize(CCSize(400, 1000));
        scene->addChild(view);
        Tick();
        for (int step = 0; step < 250 && !HasFailure(); ++step) {
            SCOPED_TRACE(testing::Message() << "step " << step);
            Step();
        }
        LiftAll();
        Frames(30);
        checked += view->checkedRelocations;
        view->removeFromParentAndCleanup(true);
        view = nullptr;
        if (HasFailure()) break;
    }
    // The random use reached what the checks are about.
    EXPECT_GT(checked, 50u);
    EXPECT_GT(taps, 10u);
}

}  // namespace
}  // namespace test
}  // namespace kite
