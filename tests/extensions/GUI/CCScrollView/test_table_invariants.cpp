// The table's bookkeeping under a seeded random mix of what a game does to a
// list: insertions and removals anywhere, reloads, size changes of single
// indices, drags with their glide, animated scrolls and fill-order changes.
// After every frame each used cell is found at its own index, the index
// list is exactly the used cells' indices, no cell is both used and free,
// and the content is as long as the sizes add up to (Consistent, in
// table_fixture.h). A failure names the seed and the step.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "extensions/GUI/CCScrollView/CCTableView.h"
#include "tests/extensions/GUI/CCScrollView/table_fixture.h"

namespace kite {
namespace test {
namespace {

using extension::CCTableView;
using extension::kCCTableViewFillBottomUp;
using extension::kCCTableViewFillTopDown;

class TableInvariants : public TableFixture {};

TEST_F(TableInvariants, Random) {
    for (unsigned int seed : {1u, 7u, 42u}) {
        std::mt19937 random(seed);
        auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        SizedSource source;
        for (int i = 0; i < 12; ++i) source.sizes.push_back(static_cast<float>(pick(10, 60)));
        CCTableView* table = MakeTable(&source, CCSize(100, 100), seed % 2 ? kCCTableViewFillTopDown
                                                                           : kCCTableViewFillBottomUp);
        table->reloadData();
        for (int step = 0; step < 250; ++step) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
            const int n = static_cast<int>(source.sizes.size());
            std::string what;
            switch (pick(0, 7)) {
                case 0: {
                    const int at = pick(0, n);
                    source.sizes.insert(source.sizes.begin() + at, static_cast<float>(pick(10, 60)));
                    table->insertCellAtIndex(static_cast<unsigned int>(at));
                    what = "insert " + std::to_string(at);
                    break;
                }
                case 1: {
                    if (n == 0) break;
                    const int at = pick(0, n - 1);
                    source.sizes.erase(source.sizes.begin() + at);
                    table->removeCellAtIndex(static_cast<unsigned int>(at));
                    what = "remove " + std::to_string(at);
                    break;
                }
                case 2:
                    table->reloadData();
                    what = "reload";
                    break;
                case 3: {
                    if (n == 0) break;
                    const int at = pick(0, n - 1);
                    source.sizes[at] = static_cast<float>(pick(10, 60));
                    table->updateCellAtIndex(static_cast<unsigned int>(at), true);
                    table->reloadData();
                    what = "resize " + std::to_string(at);
                    break;
                }
                case 4:
                case 5: {
                    const float dy = static_cast<float>(pick(-120, 120));
                    fingers.Began({At(1, 0, 0)});
                    fingers.Moved({At(1, 0, dy / 3)});
                    fingers.Moved({At(1, 0, dy)});
                    fingers.Ended({At(1, 0, dy)});
                    what = "drag " + std::to_string(dy);
                    break;
                }
                case 6: {
                    const CCPoint low = table->minContainerOffset();
                    const CCPoint high = table->maxContainerOffset();
                    const float y = low.y + (high.y - low.y) * static_cast<float>(pick(0, 100)) / 100.0f;
                    table->setContentOffset(CCPoint(0, y), true);
                    what = "animate";
                    break;
                }
                case 7:
                    table->setVerticalFillOrder(table->getVerticalFillOrder() == kCCTableViewFillTopDown
                                                    ? kCCTableViewFillBottomUp
                                                    : kCCTableViewFillTopDown);
                    what = "order";
                    break;
            }
            for (int frame = pick(1, 4); frame > 0; --frame) {
                Tick();
                ASSERT_TRUE(Consistent(table, &source)) << "after " << what;
            }
        }
        table->removeFromParent();
        Tick();
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
