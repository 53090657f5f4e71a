// CCParticleSystem: a node that simulates a fixed-capacity set of 2D point
// particles and hands each live one to a drawing step it leaves empty.
//
// Each update emits at a steady rate (emission rate particles a second,
// while active), moves every live particle in one of two emitter modes and
// interpolates its colour, size and spin over its life:
//
//   gravity mode   velocity from angle and speed; gravity, plus a radial
//                  acceleration along the particle's offset from the emitter
//                  origin and a tangential one perpendicular to it (+ turns
//                  counter-clockwise);
//   radius mode    the particle circles the origin at `rotate per second`,
//                  its radius going from the start radius to the end radius,
//                  placed at (-cos a * r, -sin a * r).
//
// Particle records live in one zero-filled block of total-particles records;
// live ones are records 0 .. count - 1. A dead particle's record is
// overwritten by the last live one, so the order changes as particles die.
// All update maths is on plain floats: records hold float pairs, never the
// pooled CCPoint (the system's gravity is one, read once per update).
//
// Random spread: a value x ± v is x + v * R with R = 2 * (rand() / 2^31) - 1
// in single precision, drawn at the moment the value is computed (see
// initParticle for the order). Seed with srand for repeatable runs.
//
// Drawing position of a particle: grouped systems use its offset as it is;
// free and relative systems subtract how far the emitter moved since its
// birth (world origin for free, node position for relative). A system in a
// particle batch node adds its own node position, since the batch node draws
// in its own space.
//
// The quad subclass (CCParticleSystemQuad.h) draws; the property-list loader
// (initWithFile, initWithDictionary) is in CCParticleSystemPlist.cpp.
//
// Main thread only.
#pragma once

#include <GLES2/gl2.h>

#include <string>

#include "kite/base_nodes/CCNode.h"
#include "kite/base_nodes/CCProtocols.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/ccTypes.h"

namespace kite {

class CCDictionary;
class CCParticleBatchNode;
class CCTextureBase;

enum {
    // Duration: emit for ever.
    kCCParticleDurationInfinity = -1,
    // End size: keep the start size.
    kCCParticleStartSizeEqualToEndSize = -1,
    // End radius: keep the start radius.
    kCCParticleStartRadiusEqualToEndRadius = -1,
    kParticleStartSizeEqualToEndSize = kCCParticleStartSizeEqualToEndSize,
    kParticleDurationInfinity = kCCParticleDurationInfinity,
};

enum {
    kCCParticleModeGravity = 0,
    kCCParticleModeRadius = 1,
};

// A fixed underlying type: scripts set the position type as a plain number,
// and every int is then a value of the type.
typedef enum : int {
    // Particles stay where they were born in world space.
    kCCPositionTypeFree = 0,
    // Particles stay where they were born relative to the emitter's parent.
    kCCPositionTypeRelative = 1,
    // Particles move with the emitter.
    kCCPositionTypeGrouped = 2,
} tCCPositionType;

enum {
    kPositionTypeFree = kCCPositionTypeFree,
    kPositionTypeGrouped = kCCPositionTypeGrouped,
};

// One particle. Plain data: the array is calloc'd and records are copied
// whole.
struct sCCParticle {
    ccVertex2F pos;       // offset from the emitter origin, points
    ccVertex2F startPos;  // emitter place at birth (free, relative)
    ccColor4F color;
    ccColor4F deltaColor;  // per second
    float size;
    float deltaSize;
    float rotation;  // degrees
    float deltaRotation;
    float timeToLive;
    unsigned int atlasIndex;  // slot within the system's batch range

    struct {
        ccVertex2F dir;  // velocity, points per second
        float radialAccel;
        float tangentialAccel;
    } modeA;

    struct {
        float angle;             // radians
        float degreesPerSecond;  // holds radians per second
        float radius;
        float deltaRadius;
    } modeB;
};
// The name scripts know the record by.
typedef sCCParticle tCCParticle;

class CCParticleSystem : public CCNode, public CCTextureProtocol {
public:
    CCParticleSystem();
    ~CCParticleSystem() override;

    // Autoreleased, or null (the object destroyed) when init fails.
    static CCParticleSystem* create(const char* plistFile);
    static CCParticleSystem* particleWithFile(const char* plistFile) { return create(plistFile); }
    static CCParticleSystem* createWithTotalParticles(unsigned int numberOfParticles);

    // 150 particles.
    bool init() override;
    // Property lists (CCParticleSystemPlist.cpp).
    bool initWithFile(const char* plistFile);
    bool initWithDictionary(CCDictionary* dictionary);
    bool initWithDictionary(CCDictionary* dictionary, const char* dirname);

    bool addParticle();
    void initParticle(sCCParticle* particle);
    void stopSystem();
    // Restarts emission; every live particle dies at the next update.
    void resetSystem();
    bool isFull();

    void update(float dt) override;
    // The update is scheduled once the system runs (here, or at init when it
    // already does): the scheduler holds what it steps, so a system made and
    // never shown would otherwise never be freed.
    void onEnter() override;

    // Records 0 .. getParticleCount() - 1 are the live particles.
    const sCCParticle* getParticles() const { return m_pParticles; }
    const std::string& getPlistFile() const { return m_sPlistFile; }

    // ----- virtual operations, in slot order
    virtual CCParticleBatchNode* getBatchNode() { return m_pBatchNode; }
    // The system holds no batch node: only one that holds the system among
    // its children is taken (a log line refuses another), and the batch node
    // unlinks the systems it still holds when it goes.
    virtual void setBatchNode(CCParticleBatchNode* batchNode);
    virtual unsigned int getAtlasIndex() { return m_uAtlasIndex; }
    virtual void setAtlasIndex(unsigned int index) { m_uAtlasIndex = index; }
    virtual unsigned int getParticleCount() { return m_uParticleCount; }
    virtual float getDuration() { return m_fDuration; }
    virtual void setDuration(float duration) { m_fDuration = duration; }
    virtual CCPoint getSourcePosition() { return CCPoint(m_tSourcePosition.x, m_tSourcePosition.y); }
    virtual void setSourcePosition(const CCPoint& position) { m_tSourcePosition = {position.x, position.y}; }
    virtual CCPoint getPosVar() { return CCPoint(m_tPosVar.x, m_tPosVar.y); }
    virtual void setPosVar(const CCPoint& posVar) { m_tPosVar = {posVar.x, posVar.y}; }
    virtual float getLife() { return m_fLife; }
    virtual void setLife(float life) { m_fLife = life; }
    virtual float getLifeVar() { return m_fLifeVar; }
    virtual void setLifeVar(float lifeVar) { m_fLifeVar = lifeVar; }
    virtual float getAngle() { return m_fAngle; }
    virtual void setAngle(float angle) { m_fAngle = angle; }
    virtual float getAngleVar() { return m_fAngleVar; }
    virtual void setAngleVar(float angleVar) { m_fAngleVar = angleVar; }
    // Gravity mode; in radius mode they log and go on. The gravity is the
    // system's own point, so a reference taken once shows later changes.
    virtual const CCPoint& getGravity();
    virtual void setGravity(const CCPoint& gravity);
    virtual float getSpeed();
    virtual void setSpeed(float speed);
    virtual float getSpeedVar();
    virtual void setSpeedVar(float speedVar);
    virtual float getTangentialAccel();
    virtual void setTangentialAccel(float accel);
    virtual float getTangentialAccelVar();
    virtual void setTangentialAccelVar(float accelVar);
    virtual float getRadialAccel();
    virtual void setRadialAccel(float accel);
    virtual float getRadialAccelVar();
    virtual void setRadialAccelVar(float accelVar);
    // Radius mode; in gravity mode they log and go on.
    virtual float getStartRadius();
    virtual void setStartRadius(float radius);
    virtual float getStartRadiusVar();
    virtual void setStartRadiusVar(float radiusVar);
    virtual float getEndRadius();
    virtual void setEndRadius(float radius);
    virtual float getEndRadiusVar();
    virtual void setEndRadiusVar(float radiusVar);
    virtual float getRotatePerSecond();
    virtual void setRotatePerSecond(float degrees);
    virtual float getRotatePerSecondVar();
    virtual void setRotatePerSecondVar(float degreesVar);
    virtual bool isActive() { return m_bIsActive; }
    virtual bool isBlendAdditive();
    virtual void setBlendAdditive(bool additive);
    virtual float getStartSize() { return m_fStartSize; }
    virtual void setStartSize(float size) { m_fStartSize = size; }
    virtual float getStartSizeVar() { return m_fStartSizeVar; }
    virtual void setStartSizeVar(float sizeVar) { m_fStartSizeVar = sizeVar; }
    virtual float getEndSize() { return m_fEndSize; }
    virtual void setEndSize(float size) { m_fEndSize = size; }
    virtual float getEndSizeVar() { return m_fEndSizeVar; }
    virtual void setEndSizeVar(float sizeVar) { m_fEndSizeVar = sizeVar; }
    virtual const ccColor4F& getStartColor() { return m_tStartColor; }
    virtual void setStartColor(const ccColor4F& color) { m_tStartColor = color; }
    virtual const ccColor4F& getStartColorVar() { return m_tStartColorVar; }
    virtual void setStartColorVar(const ccColor4F& color) { m_tStartColorVar = color; }
    virtual const ccColor4F& getEndColor() { return m_tEndColor; }
    virtual void setEndColor(const ccColor4F& color) { m_tEndColor = color; }
    virtual const ccColor4F& getEndColorVar() { return m_tEndColorVar; }
    virtual void setEndColorVar(const ccColor4F& color) { m_tEndColorVar = color; }
    virtual float getStartSpin() { return m_fStartSpin; }
    virtual void setStartSpin(float spin) { m_fStartSpin = spin; }
    virtual float getStartSpinVar() { return m_fStartSpinVar; }
    virtual void setStartSpinVar(float spinVar) { m_fStartSpinVar = spinVar; }
    virtual float getEndSpin() { return m_fEndSpin; }
    virtual void setEndSpin(float spin) { m_fEndSpin = spin; }
    virtual float getEndSpinVar() { return m_fEndSpinVar; }
    virtual void setEndSpinVar(float spinVar) { m_fEndSpinVar = spinVar; }
    virtual float getEmissionRate() { return m_fEmissionRate; }
    virtual void setEmissionRate(float rate) { m_fEmissionRate = rate; }
    virtual unsigned int getTotalParticles() { return m_uTotalParticles; }
    // Here only within the allocation (the quad system grows its arrays).
    virtual void setTotalParticles(unsigned int total);
    CCTextureBase* getTexture() override { return m_pTexture; }
    // Retains the new texture and applies updateBlendFunc when it changes.
    void setTexture(CCTextureBase* texture) override;
    ccBlendFunc getBlendFunc() override { return m_tBlendFunc; }
    void setBlendFunc(ccBlendFunc blendFunc) override;
    virtual bool getOpacityModifyRGB() { return m_bOpacityModifyRGB; }
    virtual void setOpacityModifyRGB(bool value) { m_bOpacityModifyRGB = value; }
    virtual tCCPositionType getPositionType() { return m_ePositionType; }
    virtual void setPositionType(tCCPositionType type) { m_ePositionType = type; }
    virtual bool isAutoRemoveOnFinish() { return m_bIsAutoRemoveOnFinish; }
    virtual void setAutoRemoveOnFinish(bool value) { m_bIsAutoRemoveOnFinish = value; }
    virtual int getEmitterMode() { return m_nEmitterMode; }
    virtual void setEmitterMode(int mode) { m_nEmitterMode = mode; }
    // (Re)allocates the records, resets blend function, position type,
    // emitter mode and auto-remove, and schedules the update (priority 1)
    // when the system is running; onEnter schedules it otherwise.
    // Particle count, elapsed time and emit counter are left alone.
    virtual bool initWithTotalParticles(unsigned int numberOfParticles);
    // The drawing step of one live particle at its drawing position.
    virtual void updateQuadWithParticle(sCCParticle* particle, const CCPoint& newPosition);
    // Once at the end of an unbatched update.
    virtual void postStep();
    virtual void updateWithNoTime();
    virtual void updateBlendFunc();

    // Records past this many are refused as an allocation failure: a
    // property list's count must not decide how much memory is asked for.
    static constexpr unsigned int kMaxAllocatedParticles = 1u << 20;

protected:
    // False, with a log line, for a batch node that does not hold the system.
    bool acceptsBatchNode(CCParticleBatchNode* batchNode);
    // The mode-checked fields' guard: logs the engine assertion.
    void checkGravityMode();
    void checkRadiusMode();

    std::string m_sPlistFile;
    float m_fElapsed;

    // Gravity mode.
    struct {
        CCPoint gravity;
        float speed;
        float speedVar;
        float tangentialAccel;
        float tangentialAccelVar;
        float radialAccel;
        float radialAccelVar;
    } modeA;

    // Radius mode.
    struct {
        float startRadius;
        float startRadiusVar;
        float endRadius;
        float endRadiusVar;
        float rotatePerSecond;
        float rotatePerSecondVar;
    } modeB;

    sCCParticle* m_pParticles;
    float m_fEmitCounter;
    // During an update the record in hand; after it, how many were drawn.
    unsigned int m_uParticleIdx;
    CCParticleBatchNode* m_pBatchNode;  // not retained
    unsigned int m_uAtlasIndex;
    unsigned int m_uAllocatedParticles;
    bool m_bIsActive;
    unsigned int m_uParticleCount;
    float m_fDuration;
    ccVertex2F m_tSourcePosition;
    ccVertex2F m_tPosVar;
    float m_fLife;
    float m_fLifeVar;
    float m_fAngle;
    float m_fAngleVar;
    float m_fStartSize;
    float m_fStartSizeVar;
    float m_fEndSize;
    float m_fEndSizeVar;
    ccColor4F m_tStartColor;
    ccColor4F m_tStartColorVar;
    ccColor4F m_tEndColor;
    ccColor4F m_tEndColorVar;
    float m_fStartSpin;
    float m_fStartSpinVar;
    float m_fEndSpin;
    float m_fEndSpinVar;
    float m_fEmissionRate;
    unsigned int m_uTotalParticles;
    CCTextureBase* m_pTexture;  // retained
    ccBlendFunc m_tBlendFunc;
    bool m_bOpacityModifyRGB;
    tCCPositionType m_ePositionType;
    bool m_bIsAutoRemoveOnFinish;
    int m_nEmitterMode;
};

}  // namespace kite
