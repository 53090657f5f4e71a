/*
 * Builds the engine's built-in shader programs and keeps them by key in a dictionary owned by one
 * process-wide instance. A table indexed by type gives each type its key, its pair of source
 * constants and its attribute bindings. loadDefaultShader runs the build sequence the program
 * needs from that row, in order: compile, bind attributes, link, look up uniforms. programForKey
 * runs it lazily the first time a key is missed, and loadDefaultShaders and reloadDefaultShaders
 * run it for all types in kLoadOrder. Terrain types get CCTerrainProgram, which also points its
 * named samplers at fixed texture units.
 */
#include "kite/shaders/CCShaderCache.h"

#include "kite/cocoa/CCDictionary.h"
#include "kite/platform/CCCommon.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/shaders/ccShaders.h"
#include "kite/stat/PerformanceModule.h"

namespace kite {

namespace {

// Set by sharedShaderCache and cleared by purgeSharedShaderCache; every cache call goes through
// this one instance.
CCShaderCache* s_sharedShaderCache = nullptr;

// Ties a name the sources declare to one of the fixed indices of ccGLStateCache.h, so
// ccGLEnableVertexAttribs flags mean the same arrays in every program.
struct Attribute {
    const char* name;
    GLuint index;
};

// The sources are held as pointers to the constants and dereferenced only when a program is built,
// so this table does not depend on the order in which the files' statics are initialised.
struct ProgramType {
    const char* key;
    const char* const* vertex;
    const char* const* fragment;
    // Bound in this order; a null name ends the list.
    Attribute attributes[5];
};

// Each entry carries its own index, so a row listing kTex before kCol still binds a_color to 1 and
// a_texCoord to 2; the order in a row is only the order of the addAttribute calls.
constexpr Attribute kPos = {kCCAttributeNamePosition, kCCVertexAttrib_Position};
constexpr Attribute kCol = {kCCAttributeNameColor, kCCVertexAttrib_Color};
constexpr Attribute kTex = {kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords};
constexpr Attribute kTex1 = {kCCAttributeNameTexCoord1, kCCVertexAttrib_TexCoords1};
// The loop in loadDefaultShader stops at this null name, so every row must end with it; with five
// slots a row holds at most four attributes, as the mask blender's row does.
constexpr Attribute kEnd = {nullptr, 0};

// Indexed by type. The sources are pointers to the constants, which are
// initialised in another file.
const ProgramType kTypes[kCCShaderType_MAX] = {
    {kCCShader_PositionTextureColor, &ccPositionTextureColor_vert, &ccPositionTextureColor_frag, {kPos, kCol, kTex, kEnd}},
    {kCCShader_PositionTextureColorRY, &ccPositionTextureColor_RY_vert, &ccPositionTextureColor_RY_frag, {kPos, kCol, kTex, kEnd}},
    {kCCShader_PositionTextureColorAlphaTest, &ccPositionTextureColor_vert, &ccPositionTextureColorAlphaTest_frag, {kPos, kCol, kTex, kEnd}},
    {kCCShader_PositionColor, &ccPositionColor_vert, &ccPositionColor_frag, {kPos, kCol, kEnd}},
    {kCCShader_PositionTexture, &ccPositionTexture_vert, &ccPositionTexture_frag, {kPos, kTex, kEnd}},
    {kCCShader_PositionTexture_uColor, &ccPositionTexture_uColor_vert, &ccPositionTexture_uColor_frag, {kPos, kTex, kEnd}},
    {kCCShader_PositionTextureA8Color, &ccPositionTextureA8Color_vert, &ccPositionTextureA8Color_frag, {kPos, kCol, kTex, kEnd}},
    {kCCShader_Position_uColor, &ccPosition_uColor_vert, &ccPosition_uColor_frag, {kPos, kEnd}},
    {kCCShader_PositionLengthTexureColor, &ccPositionColorLengthTexture_vert, &ccPositionColorLengthTexture_frag, {kPos, kTex, kCol, kEnd}},
    {kCCShader_SpriteMaskBlender, &ccSpriteMaskBlender_vert, &ccSpriteMaskBlender_frag, {kPos, kCol, kTex, kTex1, kEnd}},
    {kCCShader_ParticleAddBlend, &cccParticleAddBlend_vert, &ccParticleAddBlend_frag, {kPos, kTex, kCol, kEnd}},
    {kCCShader_ModelBlend, &ccModelBlend_vert, &ccModelBlend_frag, {kPos, kTex, kCol, kEnd}},
    {kCCShader_ModelBlendNC, &ccModelBlend_NotColor_vert, &ccModelBlend_NotColor_frag, {kPos, kTex, kEnd}},
    {kCCShader_TerrainLayer1, &ccPositionTexture_vert, &ccTerrain_frag1, {kPos, kTex, kEnd}},
    {kCCShader_TerrainLayer1_s, &ccPositionTexture_vert, &ccTerrain_frag1_s, {kPos, kTex, kEnd}},
    {kCCShader_TerrainLayer2, &ccPositionTexture_vert, &ccTerrain_frag2, {kPos, kTex, kEnd}},
    {kCCShader_TerrainLayer2_s, &ccPositionTexture_vert, &ccTerrain_frag2_s, {kPos, kTex, kEnd}},
    {kCCShader_TerrainLayer3, &ccPositionTexture_vert, &ccTerrain_frag3, {kPos, kTex, kEnd}},
    {kCCShader_TerrainLayer3_s, &ccPositionTexture_vert, &ccTerrain_frag3_s, {kPos, kTex, kEnd}},
    {kCCShader_TerrainLayer4, &ccPositionTexture_vert, &ccTerrain_frag4, {kPos, kTex, kEnd}},
    {kCCShader_TerrainLayer4_s, &ccPositionTexture_vert, &ccTerrain_frag4_s, {kPos, kTex, kEnd}},
    {kCCShader_PositionGray, &ccPositionTextureColor_vert, &ccPositionGray_frag, {kPos, kCol, kTex, kEnd}},
    {kCCShader_PositionRed, &ccPositionTextureColor_vert, &ccPositionRed_frag, {kPos, kCol, kTex, kEnd}},
    {kCCShader_ChannelRenderAlpha, &ccChannelRenderAlpha_vert, &ccChannelRenderAlpha_frag, {kPos, kCol, kTex, kEnd}},
    {kCCShader_ChannelWriteAlpha1, &ccChannelWriteAlpha_vert, &ccChannelWriteAlpha1_frag, {kPos, kTex, kEnd}},
    {kCCShader_ChannelWriteAlpha2, &ccChannelWriteAlpha_vert, &ccChannelWriteAlpha2_frag, {kPos, kTex, kEnd}},
    {kCCShader_ChannelWriteAlpha3, &ccChannelWriteAlpha_vert, &ccChannelWriteAlpha3_frag, {kPos, kTex, kEnd}},
    {kCCShader_ChannelWriteAlpha4, &ccChannelWriteAlpha_vert, &ccChannelWriteAlpha4_frag, {kPos, kTex, kEnd}},
};

// Type 9 (the mask blender) comes after the terrain programs when all are
// built at once.
const int kLoadOrder[kCCShaderType_MAX] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 11, 12, 13, 14,
                                           15, 16, 17, 18, 19, 20, 9,  21, 22, 23, 24, 25, 26, 27};

// 13 to 20 are the eight terrain rows of kTypes, TerrainLayer1 through TerrainLayer4_s; inserting
// a row before them shifts these bounds.
bool IsTerrainType(int type) { return type >= 13 && type <= 20; }

// The index of a name is also the texture unit it is given in CCTerrainProgram::updateUniforms,
// e.g. "layer1" at index 3 samples unit 3.
const char* const kTerrainSamplers[CCTerrainProgram::kSamplerCount] = {
    "blendTex", "layer0", "brightTex", "layer1", "layer2", "layer3",
};

}  // namespace

// ------------------------------------------------------------ terrain program

CCTerrainProgram::CCTerrainProgram() : m_samplerLocations{-1, -1, -1, -1, -1, -1} {}

// glUniform calls act on the current program, so the base call, which makes this program current,
// has to come before the sampler assignments.
void CCTerrainProgram::updateUniforms() {
    CCGLProgram::updateUniforms();  // leaves the program current
    for (int i = 0; i < kSamplerCount; ++i) {
        // With no GL program left after a failed compile, or a sampler the source does not declare
        // (brightTex in the non-"_s" forms), the location is -1 and the setter skips it.
        m_samplerLocations[i] = m_uProgram ? glGetUniformLocation(m_uProgram, kTerrainSamplers[i]) : -1;
        setUniformLocationWith1i(m_samplerLocations[i], i);
    }
}

// An index outside 0 to 5 answers -1, the same as a sampler the source lacks.
GLint CCTerrainProgram::getSamplerLocation(int index) const {
    return index >= 0 && index < kSamplerCount ? m_samplerLocations[index] : -1;
}

// ------------------------------------------------------------ cache

CCShaderCache::CCShaderCache() : m_pPrograms(nullptr) {}

// Releasing the dictionary gives up the cache's references to every stored program.
CCShaderCache::~CCShaderCache() {
    if (m_pPrograms) m_pPrograms->release();
}

// If init fails the half-built instance is deleted and null returned, so the next call tries again
// from scratch.
CCShaderCache* CCShaderCache::sharedShaderCache() {
    if (!s_sharedShaderCache) {
        s_sharedShaderCache = new CCShaderCache();
        if (!s_sharedShaderCache->init()) {
            delete s_sharedShaderCache;
            s_sharedShaderCache = nullptr;
        }
    }
    return s_sharedShaderCache;
}

// The pointer is cleared even when no instance existed, so the next sharedShaderCache always
// builds an empty cache.
void CCShaderCache::purgeSharedShaderCache() {
    if (s_sharedShaderCache) s_sharedShaderCache->release();
    s_sharedShaderCache = nullptr;
}

bool CCShaderCache::init() {
    // A second init keeps the existing dictionary and its programs.
    if (!m_pPrograms) m_pPrograms = new CCDictionary();
    return true;
}

// Any type outside 0 to 27 answers null rather than reading past the table.
const char* CCShaderCache::keyOfType(int type) {
    return type >= 0 && type < kCCShaderType_MAX ? kTypes[type].key : nullptr;
}

// Counts every stored key, including those added with addProgram or built for keys outside the
// table.
unsigned int CCShaderCache::count() { return m_pPrograms->count(); }

// A linear scan over the 28 keys; an unknown or empty key falls through to 0, so it is built like
// "ShaderPositionTextureColor".
int CCShaderCache::ShareKeyToType(const std::string& key) {
    for (int type = 0; type < kCCShaderType_MAX; ++type) {
        if (key == kTypes[type].key) return type;
    }
    return 0;
}

CCGLProgram* CCShaderCache::newProgramOfType(int type) {
    return IsTerrainType(type) ? new CCTerrainProgram() : new CCGLProgram();
}

// A null key is treated as the empty string. Example: "Foo" misses, maps to type 0, and gets its
// own program stored under "Foo"; later calls with "Foo" return that object, not the one of
// "ShaderPositionTextureColor".
CCGLProgram* CCShaderCache::programForKey(const char* key) {
    const std::string name = key ? key : "";
    if (CCObject* found = m_pPrograms->objectForKey(name)) return static_cast<CCGLProgram*>(found);

    AscendingResCounter counter("memory", "shader", "", "");
    const int type = ShareKeyToType(name);
    CCGLProgram* program = newProgramOfType(type);
    loadDefaultShader(program, type);
    m_pPrograms->setObject(program, name);
    // The creation reference is given up once the dictionary holds the program; the returned
    // pointer stays valid while the program remains in the cache.
    program->release();
    return program;
}

// Storing under a built-in key replaces that program, and programForKey returns the added one from
// then on.
void CCShaderCache::addProgram(CCGLProgram* program, const char* key) {
    if (!program || !key) {
        CCLog(kLogError, "CCShaderCache::addProgram: %s missing", program ? "key" : "program");
        return;
    }
    m_pPrograms->setObject(program, key);
}

void CCShaderCache::loadDefaultShader(CCGLProgram* program, int type) {
    // A null program or a type outside 0 to 27 returns before anything is compiled, leaving the
    // program as it was.
    if (!program || type < 0 || type >= kCCShaderType_MAX) return;
    const ProgramType& t = kTypes[type];
    // A source that does not compile leaves no GL program to bind or link;
    // updateUniforms still runs so the program skips every uniform.
    if (program->initWithVertexShaderByteArray(*t.vertex, *t.fragment)) {
        // glBindAttribLocation takes effect only at the next link, so every binding must be made
        // before link().
        for (const Attribute* a = t.attributes; a->name; ++a) program->addAttribute(a->name, a->index);
        program->link();
    }
    program->updateUniforms();
}

// Builds every type whatever the cache already holds and stores each under its key, replacing any
// program there, including one stored with addProgram.
void CCShaderCache::loadDefaultShaders() {
    for (int type : kLoadOrder) {
        CCGLProgram* program = newProgramOfType(type);
        loadDefaultShader(program, type);
        m_pPrograms->setObject(program, kTypes[type].key);
        program->release();
    }
}

// Goes through programForKey so existing objects are rebuilt in place and drawing nodes keep their
// pointers. A program stored with addProgram under a built-in key is rebuilt as that key's
// built-in type.
void CCShaderCache::reloadDefaultShaders() {
    for (int type : kLoadOrder) {
        CCGLProgram* program = programForKey(kTypes[type].key);
        // The old names belonged to the lost context and may be handed out again by the new one,
        // so they are forgotten rather than deleted before the rebuild.
        program->reset();
        loadDefaultShader(program, type);
    }
}

}  // namespace kite
