// The texture layer's place in the engine: RegisterTextureServices fills the
// director's texture-decoder slot (kite/CCEngineServices.h: the decoder is
// made and started with the director, ticked at the system priority, stopped
// and released at its end) and gives the core its texture makers
// (CCTextureBase::setMakers). The client's launch calls it before the
// director is made; so does a test that wants real textures in core nodes.
#pragma once

namespace kite {

void RegisterTextureServices();

}  // namespace kite
