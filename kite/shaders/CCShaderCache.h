// CCShaderCache: the engine's 28 built-in shader programs, by key.
//
// Every subsystem names a built-in program by its key ("ShaderPositionColor"
// and so on, the kCCShader_* names below). A program is compiled and linked
// the first time its key is asked for, so start-up pays for none of them;
// the cache then hands out the same object until it is purged (the director
// purges it when it ends). A key outside the table gets a program of its own
// built like "ShaderPositionTextureColor".
//
// Main thread only (it owns the GL context).
#pragma once

#include <string>

#include "kite/cocoa/CCObject.h"
#include "kite/shaders/CCGLProgram.h"

namespace kite {

class CCDictionary;

#define kCCShader_PositionTextureColor "ShaderPositionTextureColor"
#define kCCShader_PositionTextureColorRY "ShaderPositionTextureColorRY"
#define kCCShader_PositionTextureColorAlphaTest "ShaderPositionTextureColorAlphaTest"
#define kCCShader_PositionColor "ShaderPositionColor"
#define kCCShader_PositionTexture "ShaderPositionTexture"
#define kCCShader_PositionTexture_uColor "ShaderPositionTexture_uColor"
#define kCCShader_PositionTextureA8Color "ShaderPositionTextureA8Color"
#define kCCShader_Position_uColor "ShaderPosition_uColor"
#define kCCShader_PositionLengthTexureColor "ShaderPositionLengthTextureColor"
#define kCCShader_SpriteMaskBlender "ShaderSpriteMaskBlender"
#define kCCShader_ParticleAddBlend "ShaderParticleAddBlend"
#define kCCShader_ModelBlend "ShaderModelBlend"
#define kCCShader_ModelBlendNC "ShaderModelBlendNC"
#define kCCShader_TerrainLayer1 "ShaderTerrainLayer1"
#define kCCShader_TerrainLayer1_s "ShaderTerrainLayer1_s"
#define kCCShader_TerrainLayer2 "ShaderTerrainLayer2"
#define kCCShader_TerrainLayer2_s "ShaderTerrainLayer2_s"
#define kCCShader_TerrainLayer3 "ShaderTerrainLayer3"
#define kCCShader_TerrainLayer3_s "ShaderTerrainLayer3_s"
#define kCCShader_TerrainLayer4 "ShaderTerrainLayer4"
#define kCCShader_TerrainLayer4_s "ShaderTerrainLayer4_s"
#define kCCShader_PositionGray "ShaderPositionGray"
#define kCCShader_PositionRed "ShaderPositionRed"
#define kCCShader_ChannelRenderAlpha "ShaderChannelRenderAlpha"
#define kCCShader_ChannelWriteAlpha1 "ShaderChannelWriteAlpha1"
#define kCCShader_ChannelWriteAlpha2 "ShaderChannelWriteAlpha2"
#define kCCShader_ChannelWriteAlpha3 "ShaderChannelWriteAlpha3"
#define kCCShader_ChannelWriteAlpha4 "ShaderChannelWriteAlpha4"

// Number of built-in program types (0 to 27).
constexpr int kCCShaderType_MAX = 28;

// The program of the terrain types: its samplers go to fixed texture units,
// which the terrain's chunk drawing binds its textures to:
//   blendTex 0, layer0 1, brightTex 2, layer1 3, layer2 4, layer3 5.
// A sampler the source lacks has location -1 and is left alone.
class CCTerrainProgram : public CCGLProgram {
public:
    enum { kSamplerCount = 6 };

    CCTerrainProgram();
    void updateUniforms() override;
    GLint getSamplerLocation(int index) const;

private:
    GLint m_samplerLocations[kSamplerCount];
};

class CCShaderCache : public CCObject {
public:
    ~CCShaderCache() override;

    // The instance, made on first use; null only when it cannot be set up.
    static CCShaderCache* sharedShaderCache();
    // Releases the cache and with it every program (their GL programs are
    // deleted); the next sharedShaderCache builds a fresh, empty one.
    static void purgeSharedShaderCache();

    bool init();

    // The program of a key, built on first request. Never null: a key outside
    // the table gets its own type-0 program under that key, and a program
    // whose source failed still comes back (it draws nothing).
    CCGLProgram* programForKey(const char* key);
    // Stores a program under a key, replacing any program there.
    void addProgram(CCGLProgram* program, const char* key);
    // The type of a key by the table, 0 for any other key.
    int ShareKeyToType(const std::string& key);
    // Builds the program object as the given type (0 to 27; other types leave
    // it untouched).
    void loadDefaultShader(CCGLProgram* program, int type);
    // Builds all 28 programs at once.
    void loadDefaultShaders();
    // Rebuilds every built-in program after the GL context was lost, building
    // those never asked for.
    void reloadDefaultShaders();

    // The key of a type (0 to 27), null for any other.
    static const char* keyOfType(int type);
    // Programs held.
    unsigned int count();

private:
    CCShaderCache();
    static CCGLProgram* newProgramOfType(int type);

    CCDictionary* m_pPrograms;
};

}  // namespace kite
