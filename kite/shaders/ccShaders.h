// The GLSL sources of the built-in programs (see CCShaderCache for which
// program uses which pair and binds which attributes).
//
// Each source is compiled behind a precision line and the header of built-in
// uniforms (CCGLProgram), so none declares CC_MVPMatrix and friends, and none
// may start with #version. Fragment sources choose low precision for floats
// on GL ES, except the gray and red looks (medium) and the length-texture one
// (left at the header's medium).
#pragma once

namespace kite {

// Vertex sources.
extern const char* const ccPositionTextureColor_vert;
extern const char* const ccPositionTextureColor_RY_vert;
extern const char* const ccPositionTextureA8Color_vert;
extern const char* const ccChannelRenderAlpha_vert;
extern const char* const cccParticleAddBlend_vert;
extern const char* const ccPositionColor_vert;
extern const char* const ccPositionTexture_vert;
extern const char* const ccPositionTexture_uColor_vert;
extern const char* const ccChannelWriteAlpha_vert;
extern const char* const ccPosition_uColor_vert;
extern const char* const ccPositionColorLengthTexture_vert;
extern const char* const ccSpriteMaskBlender_vert;
extern const char* const ccModelBlend_vert;
extern const char* const ccModelBlend_NotColor_vert;

// Fragment sources.
extern const char* const ccPositionTextureColor_frag;
extern const char* const ccPositionTextureColor_RY_frag;
extern const char* const ccPositionTextureColorAlphaTest_frag;
extern const char* const ccPositionColor_frag;
extern const char* const ccPosition_uColor_frag;
extern const char* const ccPositionTexture_frag;
extern const char* const ccPositionTexture_uColor_frag;
extern const char* const ccPositionTextureA8Color_frag;
extern const char* const ccPositionColorLengthTexture_frag;
extern const char* const ccSpriteMaskBlender_frag;
extern const char* const ccParticleAddBlend_frag;
extern const char* const ccModelBlend_frag;
extern const char* const ccModelBlend_NotColor_frag;
extern const char* const ccTerrain_frag1;
extern const char* const ccTerrain_frag2;
extern const char* const ccTerrain_frag3;
extern const char* const ccTerrain_frag4;
extern const char* const ccTerrain_frag1_s;
extern const char* const ccTerrain_frag2_s;
extern const char* const ccTerrain_frag3_s;
extern const char* const ccTerrain_frag4_s;
extern const char* const ccPositionGray_frag;
extern const char* const ccPositionRed_frag;
extern const char* const ccChannelRenderAlpha_frag;
extern const char* const ccChannelWriteAlpha1_frag;
extern const char* const ccChannelWriteAlpha2_frag;
extern const char* const ccChannelWriteAlpha3_frag;
extern const char* const ccChannelWriteAlpha4_frag;
// Not a cache program: the switch control builds its own from this and
// ccPositionTextureColor_vert.
extern const char* const ccExSwitchMask_frag;

}  // namespace kite
