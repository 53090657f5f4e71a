// Seeded random use of two batch nodes sharing a texture: sprites added as
// children (mixed z) of the batches and of batched sprites, appended
// without becoming children, inserted at list positions, parked until their
// texture arrives, reordered, moved, hidden, removed in every way, moved
// from one batch to the other and let go. After every draw each batch must
// hold together (BatchFaults: a descendant's atlas index is its first quad,
// the atlas holds the sprites' quads in list order and nothing more, no
// sprite is parked and batched at once) and every parked sprite must be in
// the mark set of the batch it names. A failure names the seed and the
// steps taken.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kite/cocoa/CCArray.h"
#include "tests/kite/sprite_nodes/sprite_fixture.h"

namespace kite {
namespace test {
namespace {

class SpriteBatchInvariants : public SpriteTest {
protected:
    std::string ParkedFaults() {
        std::string faults;
        for (CCSprite* sprite : sprites) {
            CCSpriteBatchNode* mark = sprite->getMarkBatchNode();
            if (mark && !mark->isMarkChild(sprite)) faults += "a parked sprite its batch does not know\n";
            for (CCSpriteBatchNode* batch : batches) {
                if (batch->isMarkChild(sprite) && mark != batch) faults += "a marked sprite naming another batch\n";
            }
        }
        return faults;
    }

    std::vector<CCSpriteBatchNode*> batches;
    std::vector<CCSprite*> sprites;  // each retained once by the test
};

TEST_F(SpriteBatchInvariants, Random) {
    CCTexture2D* texture = PlainTexture(16, 16, true);
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        CCPoolManager::sharedPoolManager()->push();
        std::mt19937 random(seed);
        const auto below = [&](size_t n) { return n ? size_t(random() % n) : 0; };
        std::string steps;
        for (int b = 0; b < 2; ++b) {
            CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(b == 0 ? texture : nullptr);
            batch->retain();
            batches.push_back(batch);
        }
        const auto fresh = [&](bool textured) {
            CCSprite* sprite = textured ? CCSprite::createWithTexture(texture) : CCSprite::create();
            sprite->setPosition(float(below(200)) - 100, float(below(200)) - 100);
            sprite->retain();
            sprites.push_back(sprite);
            return sprite;
        };
        const auto any = [&]() -> CCSprite* { return sprites.empty() ? nullptr : sprites[below(sprites.size())]; };
        const auto batchedChild = [&]() -> CCSprite* {
            std::vector<CCSprite*> found;
            for (CCSprite* s : sprites)
                if (s->getBatchNode() && s->getParent() == s->getBatchNode()) found.push_back(s);
            return found.empty() ? nullptr : found[below(found.size())];
        };

        for (int step = 0; step < 250; ++step) {
            CCSpriteBatchNode* batch = batches[below(2)];
            const int z = int(below(7)) - 3;
            const unsigned op = unsigned(below(12));
            steps += std::to_string(op) + " ";
            switch (op) {
                case 0:  // a new child of the batch, textured or still loading
                    batch->addChild(fresh(below(4) != 0), z);
                    break;
                case 1:  // a child of a batched sprite
                    if (CCSprite* parent = batchedChild()) parent->addChild(fresh(true), z);
                    break;
                case 2: {  // drawn without being a child, maybe from another batch
                    CCSprite* sprite = below(2) ? fresh(below(3) != 0) : any();
                    if (sprite) sprite->addToBatchNode(batch);
                    break;
                }
                case 3:  // inserted at a list position
                    batch->insertChild(fresh(true), unsigned(below(batch->getDescendantList().size() + 2)));
                    break;
                case 4: {  // a texture arrives
                    CCSprite* sprite = any();
                    if (sprite && !sprite->getTexture()) sprite->initWithTexture(texture);
                    break;
                }
                case 5: {  // reorder among siblings
                    CCSprite* sprite = any();
                    if (sprite && sprite->getParent()) sprite->getParent()->reorderChild(sprite, z);
                    break;
                }
                case 6: {  // removed from its parent
                    CCSprite* sprite = any();
                    if (sprite && sprite->getParent()) sprite->removeFromParentAndCleanup(below(2) != 0);
                    break;
                }
                case 7:
                    if (CCSprite* sprite = any()) sprite->removeFromBatchNode();
                    break;
                case 8:
                    if (CCSprite* sprite = any()) {
                        sprite->setPosition(float(below(64)) - 32, float(below(64)) - 32);
                        if (below(4) == 0) sprite->setVisible(!sprite->isVisible());
                    }
                    break;
                case 9:  // let go: the test's reference ends
                    if (!sprites.empty()) {
                        const size_t i = below(sprites.size());
                        sprites[i]->release();
                        sprites.erase(sprites.begin() + long(i));
                    }
                    break;
                case 10:  // the frame goes back to none and the sprite leaves its batch
                    if (CCSprite* sprite = any()) {
                        if (below(3) == 0) sprite->setDisplayFrameToNull();
                    }
                    break;
                default:  // a draw of both
                    for (CCSpriteBatchNode* b : batches) b->visit();
                    for (CCSpriteBatchNode* b : batches) {
                        const std::string faults = BatchFaults(b, true);
                        ASSERT_EQ(faults, "") << "seed " << seed << ", steps " << steps;
                    }
                    ASSERT_EQ(ParkedFaults(), "") << "seed " << seed << ", steps " << steps;
                    break;
            }
        }
        for (CCSprite* sprite : sprites) sprite->release();
        sprites.clear();
        for (CCSpriteBatchNode* batch : batches) batch->release();
        batches.clear();
        CCPoolManager::sharedPoolManager()->pop();
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
