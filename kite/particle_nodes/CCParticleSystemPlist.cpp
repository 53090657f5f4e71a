// The property-list loader of particle systems.
//
// A list is one dictionary whose values arrive as text (the reader turns
// numbers into their decimal text and <true/> into "1"); a missing number
// reads 0 and a missing text is empty. Keys are read in a fixed order,
// "maxParticles" first, since initWithTotalParticles resets the blend
// function, position type, emitter mode and auto-remove flag.
//
// The texture of an unbatched system comes by name through the texture
// cache, re-rooted into the list's own folder:
//
//   list fx/fire.plist, "textureFileName" art/fire.png  ->  fx/fire.png
//                                          fx/fire.png  ->  fx/fire.png
//                                          fire.png     ->  fire.png
//   list fire.plist,                       art/fire.png ->  fire.png
//
// or, failing that, from "textureImageData": Base64 of the gzip or zlib
// compressed bytes of a PNG or JPEG. Embedded data under an empty name is
// made into a texture of the system's own, never cached: under the empty
// key every such list would get the first one's picture.
#include <cstring>
#include <string>

#include "kite/cocoa/CCDictionary.h"
#include "kite/cocoa/CCString.h"
#include "kite/particle_nodes/CCParticleSystem.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/CCFileUtils.h"
#include "kite/platform/CCImage.h"
#include "kite/support/base64.h"
#include "kite/support/zip_support/ZipUtils.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/CCTextureCache.h"

namespace kite {

namespace {

void Assertion(const char* condition, const char* message) {
    CCLog(kLogError, "assertion failed:(%s) %s", condition, message);
}

float Float(CCDictionary* dictionary, const char* key) { return dictionary->valueForKey(key)->floatValue(); }
int Int(CCDictionary* dictionary, const char* key) { return dictionary->valueForKey(key)->intValue(); }

// Frees the decoding buffers on every way out.
struct Buffers {
    unsigned char* decoded = nullptr;
    unsigned char* inflated = nullptr;
    ~Buffers() {
        delete[] decoded;
        delete[] inflated;
    }
};

}  // namespace

bool CCParticleSystem::initWithFile(const char* plistFile) {
    if (!plistFile) {
        Assertion("dict != NULL", "Particles: file not found");
        return false;
    }
    m_sPlistFile = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(plistFile);
    CCDictionary* dictionary = CCDictionary::createWithContentsOfFileThreadSafe(m_sPlistFile.c_str());
    // The reader answers an empty dictionary for a file it cannot read or
    // parse; a list without a single key describes nothing either.
    if (!dictionary || dictionary->count() == 0) {
        if (dictionary) dictionary->release();
        Assertion("dict != NULL", "Particles: file not found");
        return false;
    }
    std::string dirname;
    const std::string name = plistFile;
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) dirname = name.substr(0, slash + 1);
    const bool ok = initWithDictionary(dictionary, dirname.c_str());
    dictionary->release();
    return ok;
}

bool CCParticleSystem::initWithDictionary(CCDictionary* dictionary) { return initWithDictionary(dictionary, ""); }

bool CCParticleSystem::initWithDictionary(CCDictionary* dictionary, const char* dirname) {
    if (!dictionary) {
        Assertion("dict != NULL", "Particles: no dictionary to load from");
        return false;
    }
    const int maxParticles = Int(dictionary, "maxParticles");
    if (!initWithTotalParticles(static_cast<unsigned int>(maxParticles))) return false;

    m_fAngle = Float(dictionary, "angle");
    m_fAngleVar = Float(dictionary, "angleVariance");
    m_fDuration = Float(dictionary, "duration");
    m_tBlendFunc.src = static_cast<uint32_t>(Int(dictionary, "blendFuncSource"));
    m_tBlendFunc.dst = static_cast<uint32_t>(Int(dictionary, "blendFuncDestination"));

    m_tStartColor.r = Float(dictionary, "startColorRed");
    m_tStartColor.g = Float(dictionary, "startColorGreen");
    m_tStartColor.b = Float(dictionary, "startColorBlue");
    m_tStartColor.a = Float(dictionary, "startColorAlpha");
    m_tStartColorVar.r = Float(dictionary, "startColorVarianceRed");
    m_tStartColorVar.g = Float(dictionary, "startColorVarianceGreen");
    m_tStartColorVar.b = Float(dictionary, "startColorVarianceBlue");
    m_tStartColorVar.a = Float(dictionary, "startColorVarianceAlpha");
    m_tEndColor.r = Float(dictionary, "finishColorRed");
    m_tEndColor.g = Float(dictionary, "finishColorGreen");
    m_tEndColor.b = Float(dictionary, "finishColorBlue");
    m_tEndColor.a = Float(dictionary, "finishColorAlpha");
    m_tEndColorVar.r = Float(dictionary, "finishColorVarianceRed");
    m_tEndColorVar.g = Float(dictionary, "finishColorVarianceGreen");
    m_tEndColorVar.b = Float(dictionary, "finishColorVarianceBlue");
    m_tEndColorVar.a = Float(dictionary, "finishColorVarianceAlpha");

    m_fStartSize = Float(dictionary, "startParticleSize");
    m_fStartSizeVar = Float(dictionary, "startParticleSizeVariance");
    m_fEndSize = Float(dictionary, "finishParticleSize");
    m_fEndSizeVar = Float(dictionary, "finishParticleSizeVariance");

    // The list's source position places the node; particles come from its
    // origin.
    const float x = Float(dictionary, "sourcePositionx");
    const float y = Float(dictionary, "sourcePositiony");
    setPosition(CCPoint(x, y));
    m_tPosVar.x = Float(dictionary, "sourcePositionVariancex");
    m_tPosVar.y = Float(dictionary, "sourcePositionVariancey");

    m_fStartSpin = Float(dictionary, "rotationStart");
    m_fStartSpinVar = Float(dictionary, "rotationStartVariance");
    m_fEndSpin = Float(dictionary, "rotationEnd");
    m_fEndSpinVar = Float(dictionary, "rotationEndVariance");

    m_nEmitterMode = Int(dictionary, "emitterType");
    if (m_nEmitterMode == kCCParticleModeGravity) {
        modeA.gravity.x = Float(dictionary, "gravityx");
        modeA.gravity.y = Float(dictionary, "gravityy");
        modeA.speed = Float(dictionary, "speed");
        modeA.speedVar = Float(dictionary, "speedVariance");
        modeA.radialAccel = Float(dictionary, "radialAcceleration");
        modeA.radialAccelVar = Float(dictionary, "radialAccelVariance");
        modeA.tangentialAccel = Float(dictionary, "tangentialAcceleration");
        modeA.tangentialAccelVar = Float(dictionary, "tangentialAccelVariance");
    } else if (m_nEmitterMode == kCCParticleModeRadius) {
        modeB.startRadius = Float(dictionary, "maxRadius");
        modeB.startRadiusVar = Float(dictionary, "maxRadiusVariance");
        modeB.endRadius = Float(dictionary, "minRadius");
        modeB.endRadiusVar = 0;
        modeB.rotatePerSecond = Float(dictionary, "rotatePerSecond");
        modeB.rotatePerSecondVar = Float(dictionary, "rotatePerSecondVariance");
    } else {
        Assertion("false", "Invalid emitterType in config file");
        return false;
    }

    m_fLife = Float(dictionary, "particleLifespan");
    m_fLifeVar = Float(dictionary, "particleLifespanVariance");
    m_fEmissionRate = static_cast<float>(m_uTotalParticles) / m_fLife;

    // A batched system draws with its batch node's texture.
    if (m_pBatchNode) return true;

    m_bOpacityModifyRGB = false;
    std::string textureName = dictionary->valueForKey("textureFileName")->getCString();
    const size_t slash = textureName.rfind('/');
    if (slash != std::string::npos) {
        const std::string textureDir = textureName.substr(0, slash + 1);
        if (dirname && textureDir != dirname) textureName = std::string(dirname) + textureName.substr(slash + 1);
    }

    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    CCTexture2D* texture = nullptr;
    if (!textureName.empty()) {
        // Embedded data may follow; a missing file is no error yet.
        CCFileUtils* files = CCFileUtils::sharedFileUtils();
        const bool notify = files->isPopupNotify();
        files->setPopupNotify(false);
        texture = cache->addImage(textureName.c_str());
        files->setPopupNotify(notify);
    }

    if (texture) {
        setTexture(texture);
    } else {
        const CCString* data = dictionary->valueForKey("textureImageData");
        if (data->length() > 0) {
            Buffers buffers;
            const int decodedLength =
                base64Decode(reinterpret_cast<const unsigned char*>(data->getCString()), data->length(),
                             &buffers.decoded);
            if (!buffers.decoded) {
                Assertion("buffer != NULL", "CCParticleSystem: error decoding textureImageData");
                return false;
            }
            const int inflatedLength =
                ZipUtils::ccInflateMemory(buffers.decoded, static_cast<unsigned int>(decodedLength), &buffers.inflated);
            if (!buffers.inflated) {
                Assertion("deflated != NULL", "CCParticleSystem: error ungzipping textureImageData");
                return false;
            }
            CCImage* image = new CCImage();
            const bool isOK = image->initWithImageData(buffers.inflated, inflatedLength, CCImage::kFmtUnKnown, 0, 0, 8);
            if (!isOK) {
                image->release();
                Assertion("isOK", "CCParticleSystem: error init image with Data");
                return false;
            }
            if (textureName.empty()) {
                // Keyless: the cache neither keeps nor autoreleases it, so
                // the system's reference becomes the only one.
                CCTexture2D* own = cache->addUIImage(image, nullptr);
                if (own) {
                    setTexture(own);
                    own->release();
                }
            } else {
                setTexture(cache->addUIImage(image, textureName.c_str()));
            }
            image->release();
        }
    }
    if (!m_pTexture) Assertion("this->m_pTexture != NULL", "CCParticleSystem: error loading the texture");
    return true;
}

}  // namespace kite
