// The button property sets on a running director: the property sets'
// fixture, with the pictures the buttons name added to its scratch pack:
//
//   ui/btn.png      24 x 24, a blue face in a 4-point white rim: a
//                   button's background, so a stretch shows in the rim.
//   ui/btn_hi.png   the same in orange: the Highlighted background.
//   ui/box.png      20 x 20, grey in a 2-point white rim: a check box.
//   ui/mark.png     10 x 10, plain red: a check mark.
#pragma once

#include <string>

#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "extensions/GUI/CCControlExtension/CCControlCheckButton.h"
#include "extensions/GUI/CCControlExtension/CCControlSpriteButton.h"
#include "tests/extensions/GUI/GUIProperty/propsets_fixture.h"

namespace kite {
namespace test {

inline void WriteRimmed(const ScratchDir& dir, const std::string& relative, uint32_t side, uint32_t rim, Rgba face) {
    WritePicture(dir, relative, side, side, [side, rim, face](uint32_t x, uint32_t y) -> Rgba {
        const bool edge = x < rim || y < rim || x >= side - rim || y >= side - rim;
        return edge ? Rgba{255, 255, 255, 255} : face;
    });
}

class PropButtonsTest : public PropSetsTest {
protected:
    void SetUp() override {
        PropSetsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        WriteRimmed(dir, "ui/btn.png", 24, 4, {0, 0, 200, 255});
        WriteRimmed(dir, "ui/btn_hi.png", 24, 4, {255, 140, 0, 255});
        WriteRimmed(dir, "ui/box.png", 20, 2, {128, 128, 128, 255});
        WriteRimmed(dir, "ui/mark.png", 10, 0, {255, 0, 0, 255});
    }

    // Frames until every node given has its image, bounded.
    bool TickUntilAllLoaded(std::initializer_list<CCNode*> nodes) {
        return TickUntil([nodes] {
            for (CCNode* node : nodes) {
                CCUIResUser* user = dynamic_cast<CCUIResUser*>(node);
                if (!user || !user->IsResOk()) return false;
            }
            return true;
        });
    }
};

}  // namespace test
}  // namespace kite
