// CCNode: the scene-graph node, as far as the director drives it.
//
// This is the node's lifecycle face: the director enters, exits, cleans up
// and visits scenes, positions its statistics labels and visits its
// notification node. Children, transforms, actions and scheduling grow here
// with the scene graph.
//
// Main thread only.
#pragma once

#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/CCObject.h"

namespace kite {

class CCNode : public CCObject {
public:
    CCNode();
    ~CCNode() override;

    static CCNode* create();
    virtual bool init();

    // Called when the node enters the running scene, and once any transition
    // into it has finished; the reverse pair when it leaves.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops what the node has running before it is dropped.
    virtual void cleanup();

    // Draws the node (and, with the scene graph, its children).
    virtual void visit();
    virtual void draw();

    bool isRunning() const { return m_bRunning; }
    virtual bool isVisible() const { return m_bVisible; }
    virtual void setVisible(bool visible) { m_bVisible = visible; }

    virtual const CCPoint& getPosition() const { return m_obPosition; }
    virtual void setPosition(const CCPoint& position) { m_obPosition = position; }
    virtual const CCSize& getContentSize() const { return m_obContentSize; }
    virtual void setContentSize(const CCSize& size) { m_obContentSize = size; }

protected:
    CCPoint m_obPosition;
    CCSize m_obContentSize;
    bool m_bRunning;
    bool m_bVisible;
};

}  // namespace kite
