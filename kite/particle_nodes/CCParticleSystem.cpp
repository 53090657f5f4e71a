// The particle simulation: birth, the frame step, blending rules and the
// mode-checked accessors. See CCParticleSystem.h for the model.
#include "kite/particle_nodes/CCParticleSystem.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "kite/cocoa/CCArray.h"
#include "kite/particle_nodes/CCParticleBatchNode.h"
#include "kite/platform/CCCommon.h"
#include "kite/support/CCPointMath.h"
#include "kite/textures/CCTextureBase.h"

namespace kite {

namespace {

// Degrees to radians in single precision.
constexpr float kDegreesToRadians = 0.017453292f;

// One random spread factor in [-1, 1]. 2147483647 rounds to 2^31 in single
// precision, so both ends occur.
inline float RandomMinus1To1() { return 2.0f * (static_cast<float>(std::rand()) / 2147483648.0f) - 1.0f; }

}  // namespace

// No records exist until an init succeeds, so m_pParticles starts null. The blend function starts
// at the pair that updateBlendFunc later adapts to the texture.
CCParticleSystem::CCParticleSystem()
    : m_fElapsed(0),
      modeA{},
      modeB{},
      m_pParticles(nullptr),
      m_fEmitCounter(0),
      m_uParticleIdx(0),
      m_pBatchNode(nullptr),
      m_uAtlasIndex(0),
      m_uAllocatedParticles(0),
      m_bIsActive(true),
      m_uParticleCount(0),
      m_fDuration(0),
      m_tSourcePosition{0, 0},
      m_tPosVar{0, 0},
      m_fLife(0),
      m_fLifeVar(0),
      m_fAngle(0),
      m_fAngleVar(0),
      m_fStartSize(0),
      m_fStartSizeVar(0),
      m_fEndSize(0),
      m_fEndSizeVar(0),
      // Every creator sets the colours; zero keeps an unset one harmless.
      m_tStartColor{0, 0, 0, 0},
      m_tStartColorVar{0, 0, 0, 0},
      m_tEndColor{0, 0, 0, 0},
      m_tEndColorVar{0, 0, 0, 0},
      m_fStartSpin(0),
      m_fStartSpinVar(0),
      m_fEndSpin(0),
      m_fEndSpinVar(0),
      m_fEmissionRate(0),
      m_uTotalParticles(0),
      m_pTexture(nullptr),
      m_tBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
      m_bOpacityModifyRGB(false),
      m_ePositionType(kCCPositionTypeFree),
      m_bIsAutoRemoveOnFinish(false),
      m_nEmitterMode(kCCParticleModeGravity) {}

CCParticleSystem::~CCParticleSystem() {
    // Unscheduling before the records are freed means no update can step freed memory.
    unscheduleUpdate();
    // Null until init, and free on null does nothing.
    std::free(m_pParticles);
    m_pParticles = nullptr;
    // Releases the reference setTexture took.
    if (m_pTexture) m_pTexture->release();
}

CCParticleSystem* CCParticleSystem::create(const char* plistFile) {
    CCParticleSystem* system = new CCParticleSystem();
    if (system->initWithFile(plistFile)) {
        system->autorelease();
        return system;
    }
    // Harmless when nothing scheduled it: only a running system is.
    system->unscheduleUpdate();
    system->release();
    return nullptr;
}

CCParticleSystem* CCParticleSystem::createWithTotalParticles(unsigned int numberOfParticles) {
    CCParticleSystem* system = new CCParticleSystem();
    if (system->initWithTotalParticles(numberOfParticles)) {
        system->autorelease();
        return system;
    }
    system->unscheduleUpdate();
    system->release();
    return nullptr;
}

// A bare init gets 150 particles.
bool CCParticleSystem::init() { return initWithTotalParticles(150); }

bool CCParticleSystem::initWithTotalParticles(unsigned int numberOfParticles) {
    // The batch node's ranges were laid out for the present total.
    if (m_pBatchNode && numberOfParticles != m_uTotalParticles) {
        CCLog(kLogError, "Particle: a batched system of %u particles cannot be made one of %u", m_uTotalParticles,
              numberOfParticles);
        return false;
    }
    // Taking a new total frees the old records, so every particle's state is discarded.
    m_uTotalParticles = numberOfParticles;
    std::free(m_pParticles);
    m_pParticles = nullptr;
    m_uAllocatedParticles = 0;
    // Without records nothing may be read: a refused system holds none.
    auto refuse = [this] {
        // A refused system reports zero total, count and index, so isFull, update and
        // setTotalParticles all see an empty system.
        m_uTotalParticles = m_uParticleCount = m_uParticleIdx = 0;
        return false;
    };
    if (numberOfParticles > kMaxAllocatedParticles) {
        CCLog(kLogError, "Particle: %u particles are more than the %u a system may hold", numberOfParticles,
              kMaxAllocatedParticles);
        return refuse();
    }
    // calloc(0) may answer null: one record keeps "no particles" apart from
    // a failed allocation.
    m_pParticles = static_cast<sCCParticle*>(
        std::calloc(numberOfParticles ? numberOfParticles : 1, sizeof(sCCParticle)));
    if (!m_pParticles) {
        CCLog(kLogError, "Particle system: not enough memory for %u particles", numberOfParticles);
        return refuse();
    }
    m_uAllocatedParticles = numberOfParticles;
    // The count is kept, but never past the new records: a smaller array
    // would otherwise be read beyond its end.
    if (m_uParticleCount > numberOfParticles) m_uParticleCount = numberOfParticles;
    if (m_uParticleIdx > m_uParticleCount) m_uParticleIdx = m_uParticleCount;
    if (m_pBatchNode) {
        // A batched system writes particle i's quad at slot i of its own atlas range, so the slots
        // are renumbered from 0.
        for (unsigned int i = 0; i < m_uTotalParticles; ++i) m_pParticles[i].atlasIndex = i;
    }
    // These reset on every init. A preset's own settings must therefore come after its call to
    // this method.
    m_bIsActive = true;
    m_tBlendFunc.src = GL_ONE;
    m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    m_ePositionType = kCCPositionTypeFree;
    m_nEmitterMode = kCCParticleModeGravity;
    m_bIsAutoRemoveOnFinish = false;
    // A system already in a running scene will not get onEnter again, so it is scheduled here.
    if (isRunning()) scheduleUpdateWithPriority(1);
    return true;
}

void CCParticleSystem::onEnter() {
    CCNode::onEnter();
    // A system that init refused has no records to step.
    if (m_pParticles) scheduleUpdateWithPriority(1);
}

// ------------------------------------------------------------ emission

bool CCParticleSystem::isFull() { return m_uParticleCount == m_uTotalParticles; }

bool CCParticleSystem::addParticle() {
    // Records 0..count−1 are the live particles; the new one is appended at index count.
    if (isFull()) return false;
    initParticle(&m_pParticles[m_uParticleCount]);
    ++m_uParticleCount;
    return true;
}

void CCParticleSystem::initParticle(sCCParticle* particle) {
    // Life plus its spread, clamped at 0. Example: life 3, variance 0.25 gives 2.75..3.25.
    particle->timeToLive = m_fLife + m_fLifeVar * RandomMinus1To1();
    if (particle->timeToLive < 0) particle->timeToLive = 0;

    particle->pos.x = m_tSourcePosition.x + m_tPosVar.x * RandomMinus1To1();
    particle->pos.y = m_tSourcePosition.y + m_tPosVar.y * RandomMinus1To1();

    ccColor4F start;
    // Each channel gets its own random factor and is clamped to [0, 1], so a variance can push a
    // channel only as far as the range allows.
    start.r = clampf(m_tStartColor.r + m_tStartColorVar.r * RandomMinus1To1(), 0, 1);
    start.g = clampf(m_tStartColor.g + m_tStartColorVar.g * RandomMinus1To1(), 0, 1);
    start.b = clampf(m_tStartColor.b + m_tStartColorVar.b * RandomMinus1To1(), 0, 1);
    start.a = clampf(m_tStartColor.a + m_tStartColorVar.a * RandomMinus1To1(), 0, 1);
    ccColor4F end;
    end.r = clampf(m_tEndColor.r + m_tEndColorVar.r * RandomMinus1To1(), 0, 1);
    end.g = clampf(m_tEndColor.g + m_tEndColorVar.g * RandomMinus1To1(), 0, 1);
    end.b = clampf(m_tEndColor.b + m_tEndColorVar.b * RandomMinus1To1(), 0, 1);
    end.a = clampf(m_tEndColor.a + m_tEndColorVar.a * RandomMinus1To1(), 0, 1);

    // A time to live of 0 divides by zero here; such a particle dies at its
    // first update, before any delta is used.
    const float life = particle->timeToLive;
    particle->color = start;
    // Colour change per second. Example: alpha 1 to 0 over a life of 2 gives −0.5 per second.
    particle->deltaColor.r = (end.r - start.r) / life;
    particle->deltaColor.g = (end.g - start.g) / life;
    particle->deltaColor.b = (end.b - start.b) / life;
    particle->deltaColor.a = (end.a - start.a) / life;

    float startSize = m_fStartSize + m_fStartSizeVar * RandomMinus1To1();
    if (startSize < 0) startSize = 0;
    particle->size = startSize;
    // The sentinel end size keeps the size fixed. Any other end size gets its own spread and is
    // clamped at 0.
    if (m_fEndSize == kCCParticleStartSizeEqualToEndSize) {
        particle->deltaSize = 0;
    } else {
        float endSize = m_fEndSize + m_fEndSizeVar * RandomMinus1To1();
        if (endSize < 0) endSize = 0;
        particle->deltaSize = (endSize - startSize) / life;
    }

    const float startSpin = m_fStartSpin + m_fStartSpinVar * RandomMinus1To1();
    const float endSpin = m_fEndSpin + m_fEndSpinVar * RandomMinus1To1();
    particle->rotation = startSpin;
    // Spin is neither clamped nor wrapped.
    particle->deltaRotation = (endSpin - startSpin) / life;

    // startPos remembers where the emitter was at birth, so update can move the particle against
    // later emitter motion. Grouped systems leave it unset; update never reads it for them.
    if (m_ePositionType == kCCPositionTypeFree) {
        const CCAffineTransform& world = nodeToWorldTransform();
        particle->startPos = {world.tx, world.ty};
    } else if (m_ePositionType == kCCPositionTypeRelative) {
        particle->startPos = {m_obPosition.x, m_obPosition.y};
    }

    // The angle becomes radians here. Example: 90 ± 10 degrees is about 1.396..1.745.
    const float a = (m_fAngle + m_fAngleVar * RandomMinus1To1()) * kDegreesToRadians;

    if (m_nEmitterMode == kCCParticleModeGravity) {
        const float speed = modeA.speed + modeA.speedVar * RandomMinus1To1();
        // Velocity from angle and speed. Example: 90 degrees at speed 60 gives about (0, 60).
        particle->modeA.dir = {std::cos(a) * speed, std::sin(a) * speed};
        particle->modeA.radialAccel = modeA.radialAccel + modeA.radialAccelVar * RandomMinus1To1();
        particle->modeA.tangentialAccel = modeA.tangentialAccel + modeA.tangentialAccelVar * RandomMinus1To1();
    } else {
        const float startRadius = modeB.startRadius + modeB.startRadiusVar * RandomMinus1To1();
        // Drawn even when the end radius keeps the start one.
        const float endRadius = modeB.endRadius + modeB.endRadiusVar * RandomMinus1To1();
        particle->modeB.radius = startRadius;
        if (modeB.endRadius == kCCParticleStartRadiusEqualToEndRadius)
            particle->modeB.deltaRadius = 0;
        else
            particle->modeB.deltaRadius = (endRadius - startRadius) / life;
        particle->modeB.angle = a;
        // Stored in radians per second: the rotate settings are given in degrees and converted
        // here.
        particle->modeB.degreesPerSecond =
            (modeB.rotatePerSecond + modeB.rotatePerSecondVar * RandomMinus1To1()) * kDegreesToRadians;
    }
}

void CCParticleSystem::stopSystem() {
    // Setting elapsed to the duration and emptying the counter means nothing more is emitted.
    // Particles already alive keep moving until their time runs out.
    m_bIsActive = false;
    m_fElapsed = m_fDuration;
    m_fEmitCounter = 0;
}

void CCParticleSystem::resetSystem() {
    m_bIsActive = true;
    m_fElapsed = 0;
    // Zeroing every time to live makes all live particles die at the next visible update. This
    // loop also leaves m_uParticleIdx equal to the count.
    for (m_uParticleIdx = 0; m_uParticleIdx < m_uParticleCount; ++m_uParticleIdx)
        m_pParticles[m_uParticleIdx].timeToLive = 0;
}

// ------------------------------------------------------------ frame step

void CCParticleSystem::update(float dt) {
    if (m_bIsActive && m_fEmissionRate != 0) {
        // Seconds between births. Example: 83.3 a second gives 0.012 s; with dt 0.0167 the counter
        // reaches 0.0167, one particle is born and 0.0047 carries over.
        const float rate = 1.0f / m_fEmissionRate;
        // A full system does not bank time, so freed room brings no burst.
        if (m_uParticleCount < m_uTotalParticles) m_fEmitCounter += dt;
        // The comparison is strict, so a counter exactly equal to the interval waits for the next
        // frame.
        while (m_uParticleCount < m_uTotalParticles && m_fEmitCounter > rate) {
            addParticle();
            m_fEmitCounter -= rate;
        }
        m_fElapsed += dt;
        // Duration is counted only while active; after stopSystem this block is skipped.
        if (m_fDuration != kCCParticleDurationInfinity && m_fDuration < m_fElapsed) stopSystem();
    }

    // m_uParticleIdx is the loop cursor for the pass below.
    m_uParticleIdx = 0;
    ccVertex2F current = {0, 0};
    if (m_ePositionType == kCCPositionTypeFree) {
        const CCAffineTransform& world = nodeToWorldTransform();
        current = {world.tx, world.ty};
    } else if (m_ePositionType == kCCPositionTypeRelative) {
        current = {m_obPosition.x, m_obPosition.y};
    }
    // Grouped particles are drawn at their own position with no correction for emitter motion.
    const bool grouped = m_ePositionType == kCCPositionTypeGrouped;

    // While invisible, particles neither age nor move nor die; only emission above goes on.
    if (m_bVisible) {
        // One point object for the whole pass: the drawing step takes a
        // CCPoint, and making one per particle would cost an object each.
        CCPoint drawAt;
        while (m_uParticleIdx < m_uParticleCount) {
            sCCParticle* p = &m_pParticles[m_uParticleIdx];
            p->timeToLive -= dt;
            if (p->timeToLive > 0) {
                if (m_nEmitterMode == kCCParticleModeGravity) {
                    float rx = 0, ry = 0;
                    // The radial unit vector runs from the point positions are measured from.
                    // Example: position (10, 0) gives radial (1, 0) and tangential (0, 1), a
                    // quarter turn counter-clockwise.
                    const float lengthSQ = p->pos.x * p->pos.x + p->pos.y * p->pos.y;
                    // A particle at the origin has no direction to push along.
                    if (lengthSQ > 0) {
                        const float inverse = 1.0f / std::sqrt(lengthSQ);
                        rx = p->pos.x * inverse;
                        ry = p->pos.y * inverse;
                    }
                    float tx = -ry, ty = rx;
                    rx *= p->modeA.radialAccel;
                    ry *= p->modeA.radialAccel;
                    tx *= p->modeA.tangentialAccel;
                    ty *= p->modeA.tangentialAccel;
                    // Velocity takes the accelerations first, then the position moves by the new
                    // velocity.
                    p->modeA.dir.x += (rx + tx + modeA.gravity.x) * dt;
                    p->modeA.dir.y += (ry + ty + modeA.gravity.y) * dt;
                    p->pos.x += p->modeA.dir.x * dt;
                    p->pos.y += p->modeA.dir.y * dt;
                } else {
                    p->modeB.angle += p->modeB.degreesPerSecond * dt;
                    p->modeB.radius += p->modeB.deltaRadius * dt;
                    // The particle sits on the circle of the current radius, opposite the
                    // direction of its angle.
                    p->pos.x = -std::cos(p->modeB.angle) * p->modeB.radius;
                    p->pos.y = -std::sin(p->modeB.angle) * p->modeB.radius;
                }
                p->color.r += p->deltaColor.r * dt;
                p->color.g += p->deltaColor.g * dt;
                p->color.b += p->deltaColor.b * dt;
                p->color.a += p->deltaColor.a * dt;
                p->size += p->deltaSize * dt;
                // Only size is clamped each step; colour channels may pass 0 or 1 as they move
                // toward their end colour.
                if (p->size < 0) p->size = 0;
                p->rotation += p->deltaRotation * dt;

                float x = p->pos.x, y = p->pos.y;
                if (!grouped) {
                    // Subtracts how far the emitter moved since birth. Example: startPos x 100,
                    // emitter now at 130, position 5 gives x −25.
                    x -= current.x - p->startPos.x;
                    y -= current.y - p->startPos.y;
                }
                // The batch node draws its atlas without visiting this system (see
                // CCParticleBatchNode.h), so the system's own position is added into the quad
                // here.
                if (m_pBatchNode) {
                    x += m_obPosition.x;
                    y += m_obPosition.y;
                }
                drawAt.x = x;
                drawAt.y = y;
                updateQuadWithParticle(p, drawAt);
                ++m_uParticleIdx;
            } else {
                // Swap-remove: the last live record is copied over the dead one and the cursor
                // stays put, so the moved record is stepped in this same pass. Example: count 5,
                // index 1 dies, record 4 moves to 1, count becomes 4.
                const unsigned int deadAtlasIndex = p->atlasIndex;
                if (m_uParticleIdx != m_uParticleCount - 1) *p = m_pParticles[m_uParticleCount - 1];
                if (m_pBatchNode) {
                    // The copy above gave this record the last record's slot. The dead particle's
                    // quad, at the range start plus its own slot, is collapsed instead.
                    m_pBatchNode->disableParticle(m_uAtlasIndex + deadAtlasIndex);
                    // The dead particle's slot passes to the record just freed.
                    m_pParticles[m_uParticleCount - 1].atlasIndex = deadAtlasIndex;
                }
                --m_uParticleCount;
                if (m_uParticleCount == 0 && m_bIsAutoRemoveOnFinish) {
                    unscheduleUpdate();
                    // The parent may hold the last reference other than the
                    // scheduler's; nothing of this object is touched after.
                    if (m_pParent) m_pParent->removeChild(this, true);
                    // Returning at once also skips postStep, because the object may already be
                    // gone.
                    return;
                }
            }
        }
    }

    // Only an unbatched system finishes the frame itself; a batched system's quads are drawn by
    // its batch node.
    if (!m_pBatchNode) postStep();
}

// A zero step: quads are rewritten without ageing, and particles whose time to live is already 0
// or less are still removed.
void CCParticleSystem::updateWithNoTime() { update(0.0f); }

// Empty in this class; it draws nothing.
void CCParticleSystem::updateQuadWithParticle(sCCParticle*, const CCPoint&) {}

void CCParticleSystem::postStep() {}

// ------------------------------------------------------------ texture and blending

void CCParticleSystem::setTexture(CCTextureBase* texture) {
    // Returning early on the same texture keeps a release from reaching a texture it still uses.
    if (m_pTexture == texture) return;
    if (texture) texture->retain();
    if (m_pTexture) m_pTexture->release();
    m_pTexture = texture;
    // The new texture's alpha may call for another blend pair.
    updateBlendFunc();
}

void CCParticleSystem::setBlendFunc(ccBlendFunc blendFunc) {
    // A changed pair can still be adapted by updateBlendFunc. Example: GL_ONE,
    // GL_ONE_MINUS_SRC_ALPHA with a texture that is not premultiplied becomes GL_SRC_ALPHA,
    // GL_ONE_MINUS_SRC_ALPHA.
    if (m_tBlendFunc.src == blendFunc.src && m_tBlendFunc.dst == blendFunc.dst) return;
    m_tBlendFunc = blendFunc;
    updateBlendFunc();
}

void CCParticleSystem::updateBlendFunc() {
    // Only logs; the blend function is still updated below.
    if (m_pBatchNode)
        CCLog(kLogError, "assertion failed:(%s) %s", "! m_pBatchNode",
              "Can't change blending functions when the particle is being batched");
    if (!m_pTexture) return;
    const bool premultiplied = m_pTexture->hasPremultipliedAlpha();
    // True only for the default pair on a premultiplied texture; every other case leaves it false.
    m_bOpacityModifyRGB = false;
    // Only the default pair is adapted; any other pair set by the caller stays as given.
    if (m_tBlendFunc.src == GL_ONE && m_tBlendFunc.dst == GL_ONE_MINUS_SRC_ALPHA) {
        if (premultiplied) {
            m_bOpacityModifyRGB = true;
        } else {
            m_tBlendFunc.src = GL_SRC_ALPHA;
            m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
        }
    }
}

bool CCParticleSystem::isBlendAdditive() {
    // Exactly the pair setBlendAdditive(true) sets; any other pair counts as not additive.
    return m_tBlendFunc.src == GL_SRC_ALPHA && m_tBlendFunc.dst == GL_ONE;
}

void CCParticleSystem::setBlendAdditive(bool additive) {
    if (additive) {
        m_tBlendFunc.src = GL_SRC_ALPHA;
        m_tBlendFunc.dst = GL_ONE;
    } else if (!m_pTexture || m_pTexture->hasPremultipliedAlpha()) {
        m_tBlendFunc.src = GL_ONE;
        m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    } else {
        m_tBlendFunc.src = GL_SRC_ALPHA;
        m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    }
}

// ------------------------------------------------------------ batching and totals

bool CCParticleSystem::acceptsBatchNode(CCParticleBatchNode* batchNode) {
    // Null is accepted so a system can always be unbatched.
    if (!batchNode) return true;
    CCArray* children = batchNode->getChildren();
    // The batch node's addChild has just appended it: the common case costs
    // one look, not a walk over every system of the batch.
    if (children && (children->lastObject() == this || children->containsObject(this))) return true;
    CCLog(kLogError, "CCParticleSystem::setBatchNode: the batch node does not hold the system; it stays %s",
          m_pBatchNode ? "in its own batch node" : "unbatched");
    return false;
}

void CCParticleSystem::setBatchNode(CCParticleBatchNode* batchNode) {
    // A refused batch node leaves the system with the batch node it had.
    if (m_pBatchNode == batchNode || !acceptsBatchNode(batchNode)) return;
    m_pBatchNode = batchNode;
    // Slots are renumbered only when records exist; a refused init left none.
    if (batchNode && m_pParticles) {
        for (unsigned int i = 0; i < m_uTotalParticles; ++i) m_pParticles[i].atlasIndex = i;
    }
}

void CCParticleSystem::setTotalParticles(unsigned int total) {
    // The batch node laid out its ranges for the old total; another one
    // would write into the neighbours' quads.
    if (m_pBatchNode) {
        CCLog(kLogError, "Particle: the total of a batched system stays %u (asked %u); remove it from its batch first",
              m_uTotalParticles, total);
        return;
    }
    // A total can shrink or come back up to the allocated records, never beyond. Example: 200
    // allocated; 250 is refused, 100 is taken.
    if (total > m_uAllocatedParticles) {
        CCLog(kLogError, "assertion failed:(%s) %s", "var <= m_uAllocatedParticles",
              "Particle: resizing particle array only supported for quads");
        return;
    }
    m_uTotalParticles = total;
    // Particles past a smaller total would be moved and drawn beyond it.
    if (m_uParticleCount > total) m_uParticleCount = total;
    if (m_uParticleIdx > m_uParticleCount) m_uParticleIdx = m_uParticleCount;
}

// ------------------------------------------------------------ mode-checked accessors

void CCParticleSystem::checkGravityMode() {
    // Only logs; the accessor that called it goes on and reads or writes the gravity fields
    // anyway.
    if (m_nEmitterMode != kCCParticleModeGravity)
        CCLog(kLogError, "assertion failed:(%s) %s", "m_nEmitterMode == kCCParticleModeGravity",
              "Particle Mode should be Gravity");
}

void CCParticleSystem::checkRadiusMode() {
    if (m_nEmitterMode != kCCParticleModeRadius)
        CCLog(kLogError, "assertion failed:(%s) %s", "m_nEmitterMode == kCCParticleModeRadius",
              "Particle Mode should be Radius");
}

// Each gravity-mode accessor checks the mode, then reads or writes modeA whatever the check found.
const CCPoint& CCParticleSystem::getGravity() {
    checkGravityMode();
    return modeA.gravity;
}
void CCParticleSystem::setGravity(const CCPoint& gravity) {
    checkGravityMode();
    modeA.gravity.setPoint(gravity.x, gravity.y);
}
float CCParticleSystem::getSpeed() {
    checkGravityMode();
    return modeA.speed;
}
void CCParticleSystem::setSpeed(float speed) {
    checkGravityMode();
    modeA.speed = speed;
}
float CCParticleSystem::getSpeedVar() {
    checkGravityMode();
    return modeA.speedVar;
}
void CCParticleSystem::setSpeedVar(float speedVar) {
    checkGravityMode();
    modeA.speedVar = speedVar;
}
float CCParticleSystem::getTangentialAccel() {
    checkGravityMode();
    return modeA.tangentialAccel;
}
void CCParticleSystem::setTangentialAccel(float accel) {
    checkGravityMode();
    modeA.tangentialAccel = accel;
}
float CCParticleSystem::getTangentialAccelVar() {
    checkGravityMode();
    return modeA.tangentialAccelVar;
}
void CCParticleSystem::setTangentialAccelVar(float accelVar) {
    checkGravityMode();
    modeA.tangentialAccelVar = accelVar;
}
float CCParticleSystem::getRadialAccel() {
    checkGravityMode();
    return modeA.radialAccel;
}
void CCParticleSystem::setRadialAccel(float accel) {
    checkGravityMode();
    modeA.radialAccel = accel;
}
float CCParticleSystem::getRadialAccelVar() {
    checkGravityMode();
    return modeA.radialAccelVar;
}
void CCParticleSystem::setRadialAccelVar(float accelVar) {
    checkGravityMode();
    modeA.radialAccelVar = accelVar;
}

// Each radius-mode accessor checks the mode, then reads or writes modeB whatever the check found.
float CCParticleSystem::getStartRadius() {
    checkRadiusMode();
    return modeB.startRadius;
}
void CCParticleSystem::setStartRadius(float radius) {
    checkRadiusMode();
    modeB.startRadius = radius;
}
float CCParticleSystem::getStartRadiusVar() {
    checkRadiusMode();
    return modeB.startRadiusVar;
}
void CCParticleSystem::setStartRadiusVar(float radiusVar) {
    checkRadiusMode();
    modeB.startRadiusVar = radiusVar;
}
float CCParticleSystem::getEndRadius() {
    checkRadiusMode();
    return modeB.endRadius;
}
void CCParticleSystem::setEndRadius(float radius) {
    checkRadiusMode();
    modeB.endRadius = radius;
}
float CCParticleSystem::getEndRadiusVar() {
    checkRadiusMode();
    return modeB.endRadiusVar;
}
void CCParticleSystem::setEndRadiusVar(float radiusVar) {
    checkRadiusMode();
    modeB.endRadiusVar = radiusVar;
}
float CCParticleSystem::getRotatePerSecond() {
    checkRadiusMode();
    return modeB.rotatePerSecond;
}
// Degrees as given; initParticle converts them to radians for each particle.
void CCParticleSystem::setRotatePerSecond(float degrees) {
    checkRadiusMode();
    modeB.rotatePerSecond = degrees;
}
float CCParticleSystem::getRotatePerSecondVar() {
    checkRadiusMode();
    return modeB.rotatePerSecondVar;
}
void CCParticleSystem::setRotatePerSecondVar(float degreesVar) {
    checkRadiusMode();
    modeB.rotatePerSecondVar = degreesVar;
}

}  // namespace kite
