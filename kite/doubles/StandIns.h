// Hands the stand-ins of the services the director drives to the director's
// registry (kite/CCEngineServices.h), in the places their subsystems will
// take: the water effect. The client's launch and
// the tests that check the director's orders call it before the director is
// made; a subsystem that lands registers its real service in its own place
// and drops its stand-in here.
#pragma once

namespace kite {
namespace doubles {

void RegisterStandIns();

}  // namespace doubles
}  // namespace kite
