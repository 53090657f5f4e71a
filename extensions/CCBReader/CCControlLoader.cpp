/*
 * Handles the records that controls share (the enabled and selected switches and the control
 * callback) on a node cast to CCControl. Every other record, and any node that is not a CCControl,
 * goes on to CCNodeLoader.
 */
#include "extensions/CCBReader/CCControlLoader.h"

#include "extensions/CCBReader/CCBLoaderSteps.h"
#include "extensions/GUI/CCControlExtension/CCControl.h"

namespace kite {
namespace extension {

using namespace loader_steps;

void CCControlLoader::onHandlePropTypeCheck(CCNode* node, CCNode* parent, const char* name, bool check,
                                            CCBReader* reader) {
    // One cast serves both switch names. A check record with any other name on a control still
    // reaches the base loader.
    if (auto* control = As<CCControl>(node)) {
        if (Is(name, "enabled")) {
            control->setEnabled(check);
            return;
        }
        if (Is(name, "selected")) {
            control->setSelected(check);
            return;
        }
    }
    CCNodeLoader::onHandlePropTypeCheck(node, parent, name, check, reader);
}

void CCControlLoader::onHandlePropTypeBlockCCControl(CCNode* node, CCNode* parent, const char* name,
                                                     BlockCCControlData* blockCCControlData, CCBReader* reader) {
    auto* control = As<CCControl>(node);
    if (control && Is(name, "ccControl")) {
        // A null block is consumed without registering anything, so a "ccControl" record on a
        // control never reaches CCNodeLoader.
        if (blockCCControlData)
            control->addTargetWithActionForControlEvents(blockCCControlData->mTarget,
                                                         blockCCControlData->mSELCCControlHandler,
                                                         blockCCControlData->mControlEvents);
        return;
    }
    // A "ccControl" record on a node that is not a control is left to the base loader.
    CCNodeLoader::onHandlePropTypeBlockCCControl(node, parent, name, blockCCControlData, reader);
}

}  // namespace extension
}  // namespace kite
