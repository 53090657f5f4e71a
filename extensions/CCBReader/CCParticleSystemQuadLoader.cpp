/*
 * Builds particle system quad nodes from ".ccbi" records and applies their particle properties by
 * name. createCCNode makes the system. Each handle step first checks through As that the node is a
 * CCParticleSystemQuad, then matches the property name and calls the matching setter. Any name it
 * does not match, and any node that is not a particle system, goes to the CCNodeLoader handler.
 * Float-with-variance properties are looked up in a table of setter pairs rather than in a chain
 * of comparisons.
 */
#include "extensions/CCBReader/CCParticleSystemQuadLoader.h"

#include "extensions/CCBReader/CCBLoaderSteps.h"
#include "kite/particle_nodes/CCParticleSystemQuad.h"
#include "kite/platform/CCCommon.h"
#include "kite/textures/CCTexture2D.h"

namespace kite {
namespace extension {

using namespace loader_steps;

namespace {

// Quads are drawn through 16-bit indices, four vertices a particle: more
// particles than this cannot be drawn, and a document asking for more would
// only make the quad arrays grow to no use.
const int kMaxTotalParticles = 65536 / 4;

// A setter that takes one float on CCParticleSystem, so a table row can reach both the value and
// the variance setter through ->*.
typedef void (CCParticleSystem::*FloatSetter)(float);

struct FloatVarRow {
    const char* name;
    FloatSetter value;
    FloatSetter variance;
};

// Twelve rows. For example, "speed" read as {100, 20} calls setSpeed(100) and then
// setSpeedVar(20). A name missing from the table falls through to the base handler.
const FloatVarRow kFloatVars[] = {
    {"life", &CCParticleSystem::setLife, &CCParticleSystem::setLifeVar},
    {"startSize", &CCParticleSystem::setStartSize, &CCParticleSystem::setStartSizeVar},
    {"endSize", &CCParticleSystem::setEndSize, &CCParticleSystem::setEndSizeVar},
    {"startSpin", &CCParticleSystem::setStartSpin, &CCParticleSystem::setStartSpinVar},
    {"endSpin", &CCParticleSystem::setEndSpin, &CCParticleSystem::setEndSpinVar},
    {"angle", &CCParticleSystem::setAngle, &CCParticleSystem::setAngleVar},
    {"speed", &CCParticleSystem::setSpeed, &CCParticleSystem::setSpeedVar},
    {"tangentialAccel", &CCParticleSystem::setTangentialAccel, &CCParticleSystem::setTangentialAccelVar},
    {"radialAccel", &CCParticleSystem::setRadialAccel, &CCParticleSystem::setRadialAccelVar},
    {"startRadius", &CCParticleSystem::setStartRadius, &CCParticleSystem::setStartRadiusVar},
    {"endRadius", &CCParticleSystem::setEndRadius, &CCParticleSystem::setEndRadiusVar},
    {"rotatePerSecond", &CCParticleSystem::setRotatePerSecond, &CCParticleSystem::setRotatePerSecondVar},
};

}  // namespace

// The loader is autoreleased; a library that registers it retains it.
CCParticleSystemQuadLoader* CCParticleSystemQuadLoader::loader() {
    auto* l = new CCParticleSystemQuadLoader();
    l->autorelease();
    return l;
}

CCNode* CCParticleSystemQuadLoader::createCCNode(CCNode*, CCBReader*) { return CCParticleSystemQuad::create(); }

void CCParticleSystemQuadLoader::onHandlePropTypeIntegerLabeled(CCNode* node, CCNode* parent, const char* name,
                                                                int value, CCBReader* reader) {
    // The value goes to setEmitterMode exactly as read, with no range check here.
    auto* system = As<CCParticleSystemQuad>(node);
    if (system && Is(name, "emitterMode")) {
        system->setEmitterMode(value);
        return;
    }
    CCNodeLoader::onHandlePropTypeIntegerLabeled(node, parent, name, value, reader);
}

void CCParticleSystemQuadLoader::onHandlePropTypePoint(CCNode* node, CCNode* parent, const char* name, CCPoint point,
                                                       CCBReader* reader) {
    if (auto* system = As<CCParticleSystemQuad>(node)) {
        if (Is(name, "posVar")) {
            system->setPosVar(point);
            return;
        }
        if (Is(name, "gravity")) {
            system->setGravity(point);
            return;
        }
    }
    CCNodeLoader::onHandlePropTypePoint(node, parent, name, point, reader);
}

void CCParticleSystemQuadLoader::onHandlePropTypeFloat(CCNode* node, CCNode* parent, const char* name, float value,
                                                       CCBReader* reader) {
    if (auto* system = As<CCParticleSystemQuad>(node)) {
        if (Is(name, "emissionRate")) {
            system->setEmissionRate(value);
            return;
        }
        if (Is(name, "duration")) {
            system->setDuration(value);
            return;
        }
    }
    CCNodeLoader::onHandlePropTypeFloat(node, parent, name, value, reader);
}

void CCParticleSystemQuadLoader::onHandlePropTypeInteger(CCNode* node, CCNode* parent, const char* name, int value,
                                                         CCBReader* reader) {
    auto* system = As<CCParticleSystemQuad>(node);
    if (system && Is(name, "totalParticles")) {
        // The check runs on the signed value before the cast, so a negative count cannot wrap to a
        // huge unsigned one. For example, 20000 is above 16384, so it is logged and skipped, and
        // the system keeps its previous total.
        if (value < 0 || value > kMaxTotalParticles) {
            CCLog(kLogError, "ccbi: totalParticles %d outside 0 .. %d; skipped", value, kMaxTotalParticles);
            return;
        }
        system->setTotalParticles(static_cast<unsigned int>(value));
        return;
    }
    CCNodeLoader::onHandlePropTypeInteger(node, parent, name, value, reader);
}

void CCParticleSystemQuadLoader::onHandlePropTypeFloatVar(CCNode* node, CCNode* parent, const char* name,
                                                          float* floatVar, CCBReader* reader) {
    if (auto* system = As<CCParticleSystemQuad>(node)) {
        // A linear scan in table order; the first row whose name matches applies both halves and
        // ends the call.
        for (const FloatVarRow& row : kFloatVars) {
            if (!Is(name, row.name)) continue;
            (system->*row.value)(floatVar[0]);
            (system->*row.variance)(floatVar[1]);
            return;
        }
    }
    CCNodeLoader::onHandlePropTypeFloatVar(node, parent, name, floatVar, reader);
}

void CCParticleSystemQuadLoader::onHandlePropTypeColor4FVar(CCNode* node, CCNode* parent, const char* name,
                                                            ccColor4F* colorVar, CCBReader* reader) {
    // As parsePropTypeColor4FVar lays them out, colorVar[0] is the colour and colorVar[1] its
    // variance.
    if (auto* system = As<CCParticleSystemQuad>(node)) {
        if (Is(name, "startColor")) {
            system->setStartColor(colorVar[0]);
            system->setStartColorVar(colorVar[1]);
            return;
        }
        if (Is(name, "endColor")) {
            system->setEndColor(colorVar[0]);
            system->setEndColorVar(colorVar[1]);
            return;
        }
    }
    CCNodeLoader::onHandlePropTypeColor4FVar(node, parent, name, colorVar, reader);
}

void CCParticleSystemQuadLoader::onHandlePropTypeBlendFunc(CCNode* node, CCNode* parent, const char* name,
                                                           ccBlendFunc blendFunc, CCBReader* reader) {
    auto* system = As<CCParticleSystemQuad>(node);
    if (system && Is(name, "blendFunc")) {
        system->setBlendFunc(blendFunc);
        return;
    }
    CCNodeLoader::onHandlePropTypeBlendFunc(node, parent, name, blendFunc, reader);
}

void CCParticleSystemQuadLoader::onHandlePropTypeTexture(CCNode* node, CCNode* parent, const char* name,
                                                         CCTexture2D* texture, CCBReader* reader) {
    auto* system = As<CCParticleSystemQuad>(node);
    // A null texture leaves the current one in place but still counts as handled, so the base
    // handler never sees "texture" for a particle system.
    if (system && Is(name, "texture")) {
        if (texture) system->setTexture(texture);
        return;
    }
    CCNodeLoader::onHandlePropTypeTexture(node, parent, name, texture, reader);
}

}  // namespace extension
}  // namespace kite
