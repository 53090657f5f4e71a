// ControlPropertyManager: the one property set of every control type, by
// the factories' GUIType numbers (1 to 13; no set for 0, a bare node, or
// past 13), and ClearKiteExt, the interface extension's shutdown step.
//
// The manager is made on first use with one reference, not autoreleased:
// it inserts the thirteen sets (1-8, 11, 10, 9, 12, 13) and fills each in
// ascending number. Its destructor destroys the sets, each with its
// properties, and forgets the instance, so the next sharePropManger builds
// a fresh, complete one.
//
// ClearKiteExt releases the radio group manager, the control factory
// manager and the property manager, in that order, each fetched through
// its accessor: one not made yet is made and released at once. The
// application calls it once while it shuts down. Main thread only.
#pragma once

#include <map>

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/GUI/CCControlFactory/CCControlFactory.h"
#include "kite/cocoa/CCObject.h"

namespace kite {
namespace extension {

class PropertySet;

class ControlPropertyManager : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();

    // The instance, made and filled when there is none.
    static ControlPropertyManager* sharePropManger();

    ControlPropertyManager();
    ~ControlPropertyManager() override;

    // Makes the thirteen sets and fills them, on a new manager; a manager
    // that has its sets keeps them as they are.
    void Init();
    // The number's set, or null.
    PropertySet* getPropertySet(GUIType type) const;

    static ControlPropertyManager* s_manager;

private:
    std::map<GUIType, PropertySet*> m_sets;
};

void ClearKiteExt();

}  // namespace extension
}  // namespace kite
