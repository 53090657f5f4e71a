#include "kite/doubles/ActionDoubles.h"

#include "kite/doubles/Record.h"

namespace kite {

CCActionManager::CCActionManager() { doubles::Note("CCActionManager()"); }
CCActionManager::~CCActionManager() { doubles::Note("~CCActionManager"); }
void CCActionManager::update(float) { doubles::Note("CCActionManager::update"); }

}  // namespace kite
