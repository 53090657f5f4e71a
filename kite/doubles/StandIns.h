// Hands the stand-ins of the services the director drives to the director's
// registry (kite/CCEngineServices.h), in the places their subsystems will
// take. Every such service has its real subsystem now, so it registers
// nothing; the client's launch and the tests that check the director's
// orders still call it before the director is made, so a stand-in added
// later has its place.
#pragma once

namespace kite {
namespace doubles {

void RegisterStandIns();

}  // namespace doubles
}  // namespace kite
