// Pools of the texture layer's classes: textures, PVR loaders and pixel
// boxes are made and dropped with every picture shown.
#include "enginesrc/common/memory/classmempool.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/CCTexturePVR.h"

namespace kite {

KITE_MEM_POOL_DEFINE(CCTexture2D, 8);
KITE_MEM_POOL_DEFINE(CCTexturePVR, 8);
KITE_MEM_POOL_DEFINE(PixelBox, 8);

}  // namespace kite
