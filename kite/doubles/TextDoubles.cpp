/*
 * Purging the bitmap-font cache only notes the call in the record.
 */
#include "kite/doubles/TextDoubles.h"

#include "kite/support/StandInRecord.h"

namespace kite {

void CCLabelBMFont::purgeCachedData() { doubles::Note("CCLabelBMFont::purgeCachedData"); }

}  // namespace kite
