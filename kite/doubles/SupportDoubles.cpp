/*
 * Purging the user defaults or notification centre only notes the call in the record.
 */
#include "kite/doubles/SupportDoubles.h"

#include "kite/doubles/Record.h"

namespace kite {

void CCUserDefault::purgeSharedUserDefault() { doubles::Note("CCUserDefault::purgeSharedUserDefault"); }

void CCNotificationCenter::purgeNotificationCenter() { doubles::Note("CCNotificationCenter::purgeNotificationCenter"); }

}  // namespace kite
