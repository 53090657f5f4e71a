// The interface extension's shutdown step.
//
// For now a least stand-in: there are no interface singletons yet, so
// ClearKiteExt releases nothing. The interface property issue replaces it in
// place.
#pragma once

namespace kite {
namespace extension {

void ClearKiteExt();

}  // namespace extension
}  // namespace kite
