// The label's renderer: text drawn by the platform's text rasteriser
// (CCImage, FreeType) into a GL texture. The label sits in the engine core,
// below both, so the application registers this at launch; a test that
// wants its labels drawn registers it too.
#pragma once

namespace kite {

// Makes every label created or changed from now on draw its text.
void RegisterLabelRenderer();

}  // namespace kite
