// CCControlButton: the interface's push button.
//
// For now a recording stand-in: it keeps its titles and title colours per
// control state and the targets bound to its events, and sends an event to
// them when a test fires it (sendActionsForControlEvents); it draws nothing
// and takes no touches. The interface-controls issue replaces it in place.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "kite/base_nodes/CCNode.h"
#include "kite/cocoa/CCString.h"
#include "kite/cocoa/ccTypes.h"

namespace kite {
namespace extension {

class CCControlButton;
typedef void (CCObject::*SEL_CCControlHandler)(CCObject* sender, unsigned int controlEvent);

enum : unsigned int { CCControlEventTouchUpInside = 0x20 };
enum : unsigned int { CCControlStateNormal = 1, CCControlStateHighlighted = 2 };

// mempool-roster: stand-in
class CCControlButton : public CCNode {
public:
    static CCControlButton* create();

    void setTitleForState(CCString* title, unsigned int state, bool update = true);
    // Null when the state has no title.
    const char* getTitleForState(unsigned int state) const;
    void setTitleColorForState(const ccColor3B& color, unsigned int state);
    // White when the state has no colour of its own.
    ccColor3B getTitleColorForState(unsigned int state) const;

    void addTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action, unsigned int events);
    // Calls every target bound to one of the events, with this button.
    void sendActionsForControlEvents(unsigned int events);

private:
    struct Binding {
        CCObject* target;
        SEL_CCControlHandler action;
        unsigned int events;
    };
    std::map<unsigned int, std::string> m_titles;
    std::map<unsigned int, ccColor3B> m_titleColors;
    std::vector<Binding> m_bindings;
};

}  // namespace extension
}  // namespace kite
