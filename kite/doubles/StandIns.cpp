#include "kite/doubles/StandIns.h"

namespace kite {
namespace doubles {

void RegisterStandIns() {}

}  // namespace doubles
}  // namespace kite
