/*
 * Defines the GLSL ES sources the shader cache compiles, one vertex and one fragment constant per
 * built-in program, with several constants sharing one text. Vertex sources write v_fragmentColor,
 * v_texCoord and, for the mask blender, v_texCoord1, which the paired fragment sources read under
 * the same names. They use CC_MVPMatrix without declaring it, relying on the header CCGLProgram
 * compiles in front of each source. Attribute names match those the cache binds to fixed indices.
 */
#include "kite/shaders/ccShaders.h"

// Pieces shared by several sources are macros so that each source stays one
// constant string, put together by the compiler.

namespace kite {

// ------------------------------------------------------------ vertex

// Colour in low precision, texture coordinate in medium: the fragment side
// reads them at whatever precision it declares.
#define KITE_VARYING_COLOR \
    "#ifdef GL_ES\n"       \
    "varying lowp vec4 v_fragmentColor;\n" \
    "#else\n"              \
    "varying vec4 v_fragmentColor;\n" \
    "#endif\n"
// The precision qualifier appears only when GL_ES is defined, so the same text also compiles in a
// GLSL without qualifiers.
#define KITE_VARYING_TEXCOORD \
    "#ifdef GL_ES\n"          \
    "varying mediump vec2 v_texCoord;\n" \
    "#else\n"                 \
    "varying vec2 v_texCoord;\n" \
    "#endif\n"

// Position goes through the combined matrix; colour and texture coordinate pass to the fragment
// stage unchanged.
#define KITE_POSITION_TEXTURE_COLOR_VERT      \
    "attribute vec4 a_position;\n"            \
    "attribute vec2 a_texCoord;\n"            \
    "attribute vec4 a_color;\n"               \
    KITE_VARYING_COLOR                        \
    KITE_VARYING_TEXCOORD                     \
    "void main()\n"                           \
    "{\n"                                     \
    "    gl_Position = CC_MVPMatrix * a_position;\n" \
    "    v_fragmentColor = a_color;\n"        \
    "    v_texCoord = a_texCoord;\n"          \
    "}\n"

// For fragment sources that read no vertex colour; the colour attribute is neither declared nor
// bound.
#define KITE_POSITION_TEXTURE_VERT            \
    "attribute vec4 a_position;\n"            \
    "attribute vec2 a_texCoord;\n"            \
    KITE_VARYING_TEXCOORD                     \
    "void main()\n"                           \
    "{\n"                                     \
    "    gl_Position = CC_MVPMatrix * a_position;\n" \
    "    v_texCoord = a_texCoord;\n"          \
    "}\n"

// These five names share one text, so changing the macro changes all five programs, and the gray
// and red programs use the first as well.
const char* const ccPositionTextureColor_vert = KITE_POSITION_TEXTURE_COLOR_VERT;
const char* const ccPositionTextureColor_RY_vert = KITE_POSITION_TEXTURE_COLOR_VERT;
const char* const ccPositionTextureA8Color_vert = KITE_POSITION_TEXTURE_COLOR_VERT;
const char* const ccChannelRenderAlpha_vert = KITE_POSITION_TEXTURE_COLOR_VERT;
const char* const cccParticleAddBlend_vert = KITE_POSITION_TEXTURE_COLOR_VERT;

// Colour only: for fragment sources that sample no texture.
const char* const ccPositionColor_vert =
    "attribute vec4 a_position;\n"
    "attribute vec4 a_color;\n"
    KITE_VARYING_COLOR
    "void main()\n"
    "{\n"
    "    gl_Position = CC_MVPMatrix * a_position;\n"
    "    v_fragmentColor = a_color;\n"
    "}\n";

// Also the vertex stage of all eight terrain programs, which read only v_texCoord.
const char* const ccPositionTexture_vert = KITE_POSITION_TEXTURE_VERT;
const char* const ccPositionTexture_uColor_vert = KITE_POSITION_TEXTURE_VERT;
const char* const ccChannelWriteAlpha_vert = KITE_POSITION_TEXTURE_VERT;

// Colour and point size come from uniforms and are the same for every vertex; gl_PointSize matters
// only when points are drawn.
const char* const ccPosition_uColor_vert =
    "attribute vec4 a_position;\n"
    "uniform vec4 u_color;\n"
    "uniform float u_pointSize;\n"
    KITE_VARYING_COLOR
    "void main()\n"
    "{\n"
    "    gl_Position = CC_MVPMatrix * a_position;\n"
    "    gl_PointSize = u_pointSize;\n"
    "    v_fragmentColor = u_color;\n"
    "}\n";

// Premultiplies the colour by its alpha, e.g. a_color (1, 0, 0, 0.5) gives (0.5, 0, 0, 0.5).
const char* const ccPositionColorLengthTexture_vert =
    "attribute vec4 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "attribute vec4 a_color;\n"
    KITE_VARYING_COLOR
    KITE_VARYING_TEXCOORD
    "void main()\n"
    "{\n"
    "    gl_Position = CC_MVPMatrix * a_position;\n"
    "    v_texCoord = a_texCoord;\n"
    "    v_fragmentColor = vec4(a_color.rgb * a_color.a, a_color.a);\n"
    "}\n";

// A second coordinate set lets the mask texture be mapped independently of the sprite's texture.
const char* const ccSpriteMaskBlender_vert =
    "attribute vec4 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "attribute vec2 a_texCoord1;\n"
    "attribute vec4 a_color;\n"
    KITE_VARYING_COLOR
    "#ifdef GL_ES\n"
    "varying mediump vec2 v_texCoord;\n"
    "varying mediump vec2 v_texCoord1;\n"
    "#else\n"
    "varying vec2 v_texCoord;\n"
    "varying vec2 v_texCoord1;\n"
    "#endif\n"
    "void main()\n"
    "{\n"
    "    gl_Position = CC_MVPMatrix * a_position;\n"
    "    v_fragmentColor = a_color;\n"
    "    v_texCoord = a_texCoord;\n"
    "    v_texCoord1 = a_texCoord1;\n"
    "}\n";

// uv_offset is added to every coordinate, e.g. an offset of (0.25, 0) moves (0.5, 0.5) to (0.75,
// 0.5), scrolling the texture without changing the vertices.
const char* const ccModelBlend_vert =
    "attribute vec4 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "attribute vec4 a_color;\n"
    "uniform vec2 uv_offset;\n"
    KITE_VARYING_COLOR
    KITE_VARYING_TEXCOORD
    "void main()\n"
    "{\n"
    "    gl_Position = CC_MVPMatrix * a_position;\n"
    "    v_fragmentColor = a_color;\n"
    "    v_texCoord = a_texCoord + uv_offset;\n"
    "}\n";

// The same scroll for the colourless blend, whose fragment side reads no v_fragmentColor.
const char* const ccModelBlend_NotColor_vert =
    "attribute vec4 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "uniform vec2 uv_offset;\n"
    KITE_VARYING_TEXCOORD
    "void main()\n"
    "{\n"
    "    gl_Position = CC_MVPMatrix * a_position;\n"
    "    v_texCoord = a_texCoord + uv_offset;\n"
    "}\n";

// ------------------------------------------------------------ fragment

#define KITE_LOW_PRECISION \
    "#ifdef GL_ES\n"       \
    "precision lowp float;\n" \
    "#endif\n"
// Used only by the gray and red sources.
#define KITE_MEDIUM_PRECISION \
    "#ifdef GL_ES\n"          \
    "precision mediump float;\n" \
    "#endif\n"

// Component-wise product: a texel (1, 1, 1, 1) under colour (1, 0, 0, 0.5) gives (1, 0, 0, 0.5).
const char* const ccPositionTextureColor_frag =
    KITE_LOW_PRECISION
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D CC_Texture0;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = v_fragmentColor * texture2D(CC_Texture0, v_texCoord);\n"
    "}\n";

// Flips the vertical coordinate: a v of 0.2 samples at 0.8.
const char* const ccPositionTextureColor_RY_frag =
    KITE_LOW_PRECISION
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D CC_Texture0;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = v_fragmentColor * texture2D(CC_Texture0, vec2(v_texCoord.x, 1.0 - v_texCoord.y));\n"
    "}\n";

// A fragment whose texel alpha is at most CC_alpha_value is dropped. GL starts every uniform at 0
// at link, so until it is set only fully transparent texels are dropped.
const char* const ccPositionTextureColorAlphaTest_frag =
    KITE_LOW_PRECISION
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D CC_Texture0;\n"
    "uniform float CC_alpha_value;\n"
    "void main()\n"
    "{\n"
    "    vec4 texColor = texture2D(CC_Texture0, v_texCoord);\n"
    "    if (texColor.a <= CC_alpha_value)\n"
    "        discard;\n"
    "    gl_FragColor = texColor * v_fragmentColor;\n"
    "}\n";

// Shared by the two colour-only programs; no texture is sampled.
#define KITE_COLOR_FRAG                   \
    KITE_LOW_PRECISION                    \
    "varying vec4 v_fragmentColor;\n"     \
    "void main()\n"                       \
    "{\n"                                 \
    "    gl_FragColor = v_fragmentColor;\n" \
    "}\n"

const char* const ccPositionColor_frag = KITE_COLOR_FRAG;
const char* const ccPosition_uColor_frag = KITE_COLOR_FRAG;

// The texel alone; the vertex colour is not read.
const char* const ccPositionTexture_frag =
    KITE_LOW_PRECISION
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D CC_Texture0;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = texture2D(CC_Texture0, v_texCoord);\n"
    "}\n";

// One colour for the whole draw, multiplied into every texel.
const char* const ccPositionTexture_uColor_frag =
    KITE_LOW_PRECISION
    "uniform vec4 u_color;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D CC_Texture0;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = texture2D(CC_Texture0, v_texCoord) * u_color;\n"
    "}\n";

// Glyph bitmaps: near-transparent texels are dropped so they do not write
// depth around the glyph.
const char* const ccPositionTextureA8Color_frag =
    KITE_LOW_PRECISION
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D CC_Texture0;\n"
    "void main()\n"
    "{\n"
    "    vec4 color = vec4(v_fragmentColor.rgb, v_fragmentColor.a * texture2D(CC_Texture0, v_texCoord).a);\n"
    "    if (color.a <= 0.04)\n"
    "        discard;\n"
    "    gl_FragColor = color;\n"
    "}\n";

// A hard-edged disc: the colour inside the unit circle of the texture
// coordinate, nothing outside.
const char* const ccPositionColorLengthTexture_frag =
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = v_fragmentColor * step(0.0, 1.0 - length(v_texCoord));\n"
    "}\n";

// Colour and RGB come from the sprite; only the alpha is multiplied by the mask's alpha, e.g.
// sprite alpha 0.8 under mask alpha 0.5 gives 0.4.
const char* const ccSpriteMaskBlender_frag =
    KITE_LOW_PRECISION
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "varying vec2 v_texCoord1;\n"
    "uniform sampler2D CC_Texture0;\n"
    "uniform sampler2D CC_Texture1;\n"
    "void main()\n"
    "{\n"
    "    vec4 color = v_fragmentColor * texture2D(CC_Texture0, v_texCoord);\n"
    "    color.a *= texture2D(CC_Texture1, v_texCoord1).a;\n"
    "    gl_FragColor = color;\n"
    "}\n";

// RGB is premultiplied by alpha and the output alpha is scaled by CC_mansual_alpha, e.g. colour
// (1, 0.5, 0, 0.5) with 1.0 gives (0.5, 0.25, 0, 0.5).
const char* const ccParticleAddBlend_frag =
    KITE_LOW_PRECISION
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D CC_Texture0;\n"
    "uniform float CC_mansual_alpha;\n"
    "void main()\n"
    "{\n"
    "    vec4 color = v_fragmentColor * texture2D(CC_Texture0, v_texCoord);\n"
    "    gl_FragColor = vec4(color.a * color.rgb, color.a * CC_mansual_alpha);\n"
    "}\n";

// Vertex colour, texel and CC_blend_color are multiplied component by component.
const char* const ccModelBlend_frag =
    KITE_LOW_PRECISION
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D CC_Texture0;\n"
    "uniform vec4 CC_blend_color;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = v_fragmentColor * texture2D(CC_Texture0, v_texCoord) * CC_blend_color;\n"
    "}\n";

// As above without a vertex colour; CC_blend_color alone tints the texel.
const char* const ccModelBlend_NotColor_frag =
    KITE_LOW_PRECISION
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D CC_Texture0;\n"
    "uniform vec4 CC_blend_color;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = CC_blend_color * texture2D(CC_Texture0, v_texCoord);\n"
    "}\n";

// Terrain: the blend map's channels weigh up to four layers, red for layer 0
// through alpha for layer 3. The mix starts from transparent black, so a
// blend-map red of 1 gives layer 0 alone. The "_s" forms add a specular
// colour scaled by the bright map's red, keeping the diffuse alpha.
#define KITE_TERRAIN_HEAD            \
    KITE_LOW_PRECISION               \
    "varying vec2 v_texCoord;\n"     \
    "uniform sampler2D blendTex;\n"  \
    "uniform sampler2D layer0;\n"
// Declared only by the "_s" forms, so brightTex has no location in the others.
#define KITE_TERRAIN_SPECULAR_HEAD   \
    "uniform sampler2D brightTex;\n" \
    "uniform vec4 spec_color;\n"
// mix of transparent black with layer0 by blend.r is simply layer0 times blend.r.
#define KITE_TERRAIN_MIX_START                                   \
    "void main()\n"                                              \
    "{\n"                                                        \
    "    vec4 blend = texture2D(blendTex, v_texCoord);\n"        \
    "    vec4 color = vec4(0.0);\n"                              \
    "    color = mix(color, texture2D(layer0, v_texCoord), blend.r);\n"
// Each step keeps (1 - weight) of the mix so far, e.g. blend (0.5, 0.5) gives 0.5 × layer0, then
// 0.25 × layer0 + 0.5 × layer1.
#define KITE_TERRAIN_MIX1 "    color = mix(color, texture2D(layer1, v_texCoord), blend.g);\n"
#define KITE_TERRAIN_MIX2 "    color = mix(color, texture2D(layer2, v_texCoord), blend.b);\n"
#define KITE_TERRAIN_MIX3 "    color = mix(color, texture2D(layer3, v_texCoord), blend.a);\n"
// Writes the mixed colour as it is, alpha included.
#define KITE_TERRAIN_END       \
    "    gl_FragColor = color;\n" \
    "}\n"
// Example: spec_color RGB 0.2 and a bright-map red of 0.5 add 0.1 to each RGB channel; alpha stays
// the mixed one.
#define KITE_TERRAIN_SPECULAR_END                                                       \
    "    float bright = texture2D(brightTex, v_texCoord).r;\n"                          \
    "    gl_FragColor = vec4(color.rgb + spec_color.rgb * bright, color.a);\n"          \
    "}\n"

// One layer: the result is layer0 scaled by blend.r, so a blend map is still bound and read.
const char* const ccTerrain_frag1 =
    KITE_TERRAIN_HEAD
    KITE_TERRAIN_MIX_START
    KITE_TERRAIN_END;

// Each form declares only the layers it mixes; the missing samplers answer -1 in CCTerrainProgram
// and are skipped.
const char* const ccTerrain_frag2 =
    KITE_TERRAIN_HEAD
    "uniform sampler2D layer1;\n"
    KITE_TERRAIN_MIX_START
    KITE_TERRAIN_MIX1
    KITE_TERRAIN_END;

const char* const ccTerrain_frag3 =
    KITE_TERRAIN_HEAD
    "uniform sampler2D layer1;\n"
    "uniform sampler2D layer2;\n"
    KITE_TERRAIN_MIX_START
    KITE_TERRAIN_MIX1
    KITE_TERRAIN_MIX2
    KITE_TERRAIN_END;

const char* const ccTerrain_frag4 =
    KITE_TERRAIN_HEAD
    "uniform sampler2D layer1;\n"
    "uniform sampler2D layer2;\n"
    "uniform sampler2D layer3;\n"
    KITE_TERRAIN_MIX_START
    KITE_TERRAIN_MIX1
    KITE_TERRAIN_MIX2
    KITE_TERRAIN_MIX3
    KITE_TERRAIN_END;

// The specular forms mirror the four plain ones with brightTex and spec_color added.
const char* const ccTerrain_frag1_s =
    KITE_TERRAIN_HEAD
    KITE_TERRAIN_SPECULAR_HEAD
    KITE_TERRAIN_MIX_START
    KITE_TERRAIN_SPECULAR_END;

const char* const ccTerrain_frag2_s =
    KITE_TERRAIN_HEAD
    KITE_TERRAIN_SPECULAR_HEAD
    "uniform sampler2D layer1;\n"
    KITE_TERRAIN_MIX_START
    KITE_TERRAIN_MIX1
    KITE_TERRAIN_SPECULAR_END;

const char* const ccTerrain_frag3_s =
    KITE_TERRAIN_HEAD
    KITE_TERRAIN_SPECULAR_HEAD
    "uniform sampler2D layer1;\n"
    "uniform sampler2D layer2;\n"
    KITE_TERRAIN_MIX_START
    KITE_TERRAIN_MIX1
    KITE_TERRAIN_MIX2
    KITE_TERRAIN_SPECULAR_END;

const char* const ccTerrain_frag4_s =
    KITE_TERRAIN_HEAD
    KITE_TERRAIN_SPECULAR_HEAD
    "uniform sampler2D layer1;\n"
    "uniform sampler2D layer2;\n"
    "uniform sampler2D layer3;\n"
    KITE_TERRAIN_MIX_START
    KITE_TERRAIN_MIX1
    KITE_TERRAIN_MIX2
    KITE_TERRAIN_MIX3
    KITE_TERRAIN_SPECULAR_END;

// Luminance by the usual video weights; the vertex colour is ignored.
const char* const ccPositionGray_frag =
    KITE_MEDIUM_PRECISION
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D u_texture;\n"
    "void main()\n"
    "{\n"
    "    vec4 texColor = texture2D(u_texture, v_texCoord);\n"
    "    float gray = dot(texColor.rgb, vec3(0.299, 0.587, 0.114));\n"
    "    gl_FragColor = vec4(gray, gray, gray, texColor.a);\n"
    "}\n";

// Adds 0.2 to red, capped at 1, e.g. a red of 0.9 becomes 1.0. The sampler is u_texture, which
// updateUniforms does not set, so it keeps GL's initial 0 and reads unit 0.
const char* const ccPositionRed_frag =
    KITE_MEDIUM_PRECISION
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D u_texture;\n"
    "void main()\n"
    "{\n"
    "    vec4 texColor = texture2D(u_texture, v_texCoord);\n"
    "    gl_FragColor = vec4(min(texColor.r + 0.2, 1.0), texColor.g, texColor.b, texColor.a);\n"
    "}\n";

// Glyph cache: glyphs sit as alpha in one of the four channels of a cache
// texture; the vertex colour says which (the first channel above 0.1 of red,
// green, blue, else alpha).
const char* const ccChannelRenderAlpha_frag =
    KITE_LOW_PRECISION
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D CC_Texture0;\n"
    "uniform vec4 u_color;\n"
    "void main()\n"
    "{\n"
    "    vec4 texColor = texture2D(CC_Texture0, v_texCoord);\n"
    "    float alpha;\n"
    "    if (v_fragmentColor.r > 0.1)\n"
    "        alpha = texColor.r;\n"
    "    else if (v_fragmentColor.g > 0.1)\n"
    "        alpha = texColor.g;\n"
    "    else if (v_fragmentColor.b > 0.1)\n"
    "        alpha = texColor.b;\n"
    "    else\n"
    "        alpha = texColor.a;\n"
    "    gl_FragColor = vec4(u_color.rgb, alpha);\n"
    "}\n";

// The texel's alpha goes into the one channel named by the argument, a list of four components
// with "a" in one place.
#define KITE_CHANNEL_WRITE_FRAG(channels)                              \
    KITE_LOW_PRECISION                                                 \
    "varying vec2 v_texCoord;\n"                                       \
    "uniform sampler2D CC_Texture0;\n"                                 \
    "void main()\n"                                                    \
    "{\n"                                                              \
    "    float a = texture2D(CC_Texture0, v_texCoord).a;\n"            \
    "    gl_FragColor = vec4(" channels ");\n"                         \
    "}\n"

// Channel 1 writes alpha, 2 red, 3 green and 4 blue, the channels ccChannelRenderAlpha_frag picks
// by vertex colour.
const char* const ccChannelWriteAlpha1_frag = KITE_CHANNEL_WRITE_FRAG("0.0, 0.0, 0.0, a");
const char* const ccChannelWriteAlpha2_frag = KITE_CHANNEL_WRITE_FRAG("a, 0.0, 0.0, 0.0");
const char* const ccChannelWriteAlpha3_frag = KITE_CHANNEL_WRITE_FRAG("0.0, a, 0.0, 0.0");
const char* const ccChannelWriteAlpha4_frag = KITE_CHANNEL_WRITE_FRAG("0.0, 0.0, a, 0.0");

// The output alpha is the mask's alpha times the texel's alpha, then the whole colour is
// multiplied by the vertex colour.
const char* const ccExSwitchMask_frag =
    KITE_LOW_PRECISION
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D u_texture;\n"
    "uniform sampler2D u_mask;\n"
    "void main()\n"
    "{\n"
    "    vec4 texColor = texture2D(u_texture, v_texCoord);\n"
    "    vec4 maskColor = texture2D(u_mask, v_texCoord);\n"
    "    gl_FragColor = v_fragmentColor * vec4(texColor.rgb, maskColor.a * texColor.a);\n"
    "}\n";

}  // namespace kite
