/*
 * Draws a ribbon trail behind each visual particle. A particle takes the lowest free chain slot
 * and keeps it until it expires. On each Draw the renderer records every slot's head position,
 * clears chains without a head, rebuilds the storage if settings changed, extends chains toward
 * their heads, rewrites texture coordinates, ages colours and widths, and then fills the render
 * buffer with two vertices per element. All chains share one element array, each owning a ring of
 * m_uRingSize elements from its own start, with head the newest element and tail the oldest.
 */
#include "kite/particle_system/CCRibbonParticleRenderer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "kite/kazmath/mat4.h"
#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleHelper.h"
#include "kite/particle_system/CCParticleRenderBuffer.h"
#include "kite/particle_system/CCParticleTechnique.h"

namespace kite {

const ccColor4F CCRibbonParticleRenderer::DEFAULT_COLOR = {1, 1, 1, 1};
// Age scales this colour by the frame time and takes it off every element.
const ccColor4F CCRibbonParticleRenderer::DEFAULT_CHANGE_COLOR = {0, 0, 0, 1};

namespace {

inline kmVec3 Minus(const kmVec3& a, const kmVec3& b) { return kmVec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline float Length(const kmVec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Colours are saturated by the ageing, but a colour set from a script is
// not: a channel is clamped before it becomes a byte, NaN counting as 0.
inline unsigned char ToByte(float channel) {
    if (!(channel > 0.0f)) return 0;
    if (channel >= 1.0f) return 255;
    // 0.5 becomes 127, because the product is truncated.
    return static_cast<unsigned char>(channel * 255.0f);
}

// Appends an element holding text under parent; every caller has already checked parent.
void AddText(engine_sdk::TiXmlElement* parent, const char* name, const std::string& text) {
    engine_sdk::TiXmlElement child(name);
    child.InsertEndChild(engine_sdk::TiXmlText(text.c_str()));
    parent->InsertEndChild(child);
}

}  // namespace

// The element length starts as the default trail length over the default element count, as the
// setters would derive it. The layout starts dirty so the first Draw builds the rings.
CCRibbonParticleRenderer::CCRibbonParticleRenderer(CCParticleTechnique* technique)
    : CCParticleRenderer(technique),
      m_nUVDirection(DEFAULT_UV_DIR),
      m_Colour(DEFAULT_COLOR),
      m_ChangeColour(DEFAULT_CHANGE_COLOR),
      m_uMaxElements(DEFAULT_MAX_ELEMENT),
      m_uRingSize(DEFAULT_MAX_ELEMENT),
      m_uChainCount(1),
      m_fTrailLength(DEFAULT_TRAIL_LEN),
      m_fWidth(DEFAULT_WIDTH),
      m_fChangeWidth(DEFAULT_CHANGE_WIDTH),
      m_fElementLength(DEFAULT_TRAIL_LEN / DEFAULT_MAX_ELEMENT),
      m_bLayoutDirty(true),
      m_uVertexCapacity(0),
      m_uIndexCapacity(0),
      m_uFrameIndexCount(0),
      m_uFrameVertexCount(0),
      m_pRenderBuffer(nullptr) {
    m_strRendererType = "RibbonTrail";
    // Template techniques get no render buffer, so Draw and the texture and material calls do
    // nothing for them.
    if (technique && !technique->IsTemplate()) m_pRenderBuffer = new CCParticleRenderBuffer(true);
}

// The renderer owns its render buffer.
CCRibbonParticleRenderer::~CCRibbonParticleRenderer() { delete m_pRenderBuffer; }

// ----- settings

void CCRibbonParticleRenderer::SetTrailLength(float length) {
    // NaN is below the minimum too.
    m_fTrailLength = length >= kMinTrailLength ? length : kMinTrailLength;
    // A trail of 10 over 20 elements lays one element every 0.5 units; the rings themselves are
    // not touched.
    m_fElementLength = m_fTrailLength / static_cast<float>(m_uMaxElements);
}

void CCRibbonParticleRenderer::SetMaxElement(unsigned long count) {
    // Clamped to kMinElements..kMaxElements. The ring size only follows at the next LayOut, which
    // empties every chain.
    m_uMaxElements = count < kMinElements ? kMinElements : count > kMaxElements ? kMaxElements : count;
    m_fElementLength = m_fTrailLength / static_cast<float>(m_uMaxElements);
    m_bLayoutDirty = true;
}

bool CCRibbonParticleRenderer::SetAttribute(const char* name, const char* value) {
    if (!name || !value) return false;
    if (!std::strcmp(name, "ribbon_width")) {
        SetWidth(CCParticleHelper::ParseFloat(value));
    } else if (!std::strcmp(name, "ribbon_length")) {
        SetTrailLength(CCParticleHelper::ParseFloat(value));
    } else if (!std::strcmp(name, "ribbon_max_element")) {
        // A negative count is below the range, not a huge unsigned one.
        const int count = CCParticleHelper::ParseInt(value);
        SetMaxElement(count < 0 ? 0 : static_cast<unsigned long>(count));
    } else if (!std::strcmp(name, "ribbon_uv_dir")) {
        SetRibbonUVDirection(CCParticleHelper::ParseInt(value));
    } else if (!std::strcmp(name, "ribbon_colour")) {
        // Only elements laid down from now on get the new colour; existing elements keep theirs.
        CCParticleHelper::ParseColor(value, &m_Colour);
    } else if (!std::strcmp(name, "ribbon_change_color")) {
        CCParticleHelper::ParseColor(value, &m_ChangeColour);
    } else if (!std::strcmp(name, "ribbon_change_width")) {
        SetChangeWidth(CCParticleHelper::ParseFloat(value));
    } else {
        return CCParticleRenderer::SetAttribute(name, value);
    }
    return true;
}

bool CCRibbonParticleRenderer::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (!name) return false;
    std::string text;
    if (!std::strcmp(name, "ribbon_width"))
        text = CCParticleHelper::ToString(m_fWidth);
    else if (!std::strcmp(name, "ribbon_length"))
        text = CCParticleHelper::ToString(m_fTrailLength);
    else if (!std::strcmp(name, "ribbon_max_element"))
        text = CCParticleHelper::ToString(static_cast<int>(m_uMaxElements));
    else if (!std::strcmp(name, "ribbon_uv_dir"))
        text = CCParticleHelper::ToString(static_cast<int>(m_nUVDirection));
    else if (!std::strcmp(name, "ribbon_colour"))
        text = CCParticleHelper::ToString(m_Colour);
    else if (!std::strcmp(name, "ribbon_change_color"))
        text = CCParticleHelper::ToString(m_ChangeColour);
    else if (!std::strcmp(name, "ribbon_change_width"))
        text = CCParticleHelper::ToString(m_fChangeWidth);
    else
        return CCParticleRenderer::GetAttribute(name, buffer, size);
    // snprintf cuts text longer than the buffer to size - 1 characters. A name handled here
    // returns true even when no buffer is given.
    if (buffer && size) std::snprintf(buffer, size, "%s", text.c_str());
    return true;
}

void CCRibbonParticleRenderer::SaveScript(engine_sdk::TiXmlElement* element) {
    if (!element) return;
    CCParticleRenderer::SaveScript(element);
    // Only settings that differ from their defaults are written.
    if (!CCParticleHelper::IsEqual(m_fWidth, DEFAULT_WIDTH))
        AddText(element, "ribbon_width", CCParticleHelper::ToString(m_fWidth));
    if (!CCParticleHelper::IsEqual(m_fTrailLength, DEFAULT_TRAIL_LEN))
        AddText(element, "ribbon_length", CCParticleHelper::ToString(m_fTrailLength));
    if (m_uMaxElements != DEFAULT_MAX_ELEMENT)
        AddText(element, "ribbon_max_element", CCParticleHelper::ToString(static_cast<int>(m_uMaxElements)));
    if (m_nUVDirection != DEFAULT_UV_DIR)
        AddText(element, "ribbon_uv_dir", CCParticleHelper::ToString(static_cast<int>(m_nUVDirection)));
    if (!CCParticleHelper::IsEqual(m_Colour, DEFAULT_COLOR))
        AddText(element, "ribbon_colour", CCParticleHelper::ToString(m_Colour));
    // Compared with the colour's default, not its own: a renderer left at
    // its defaults writes this one setting, and scripts written so read the
    // same.
    if (!CCParticleHelper::IsEqual(m_ChangeColour, DEFAULT_COLOR))
        AddText(element, "ribbon_change_color", CCParticleHelper::ToString(m_ChangeColour));
    if (!CCParticleHelper::IsEqual(m_fChangeWidth, DEFAULT_CHANGE_WIDTH))
        AddText(element, "ribbon_change_width", CCParticleHelper::ToString(m_fChangeWidth));
}

void CCRibbonParticleRenderer::CopyAttributesTo(CCParticleRenderer* target) {
    if (!target) return;
    CCParticleRenderer::CopyAttributesTo(target);
    // Values go through the setters, so the target derives its own element length and marks its
    // layout dirty.
    CCRibbonParticleRenderer* ribbon = dynamic_cast<CCRibbonParticleRenderer*>(target);
    if (!ribbon) return;
    ribbon->SetWidth(m_fWidth);
    ribbon->SetTrailLength(m_fTrailLength);
    ribbon->SetColour(m_Colour);
    ribbon->SetMaxElement(m_uMaxElements);
    ribbon->SetChangeColour(m_ChangeColour);
    ribbon->SetChangeWidth(m_fChangeWidth);
    ribbon->SetRibbonUVDirection(m_nUVDirection);
}

void CCRibbonParticleRenderer::NotifyParticleQuota(unsigned long quota) {
    // One chain per particle, up to kMaxChains. An unchanged count keeps the current trails; a new
    // count rebuilds the rings at the next Draw.
    const unsigned long chains = quota > kMaxChains ? kMaxChains : quota;
    if (chains == m_uParticleQuota) return;
    m_uParticleQuota = chains;
    m_uChainCount = chains;
    m_bLayoutDirty = true;
}

void CCRibbonParticleRenderer::SetMaterialTexture(const std::string& name) {
    CCParticleRenderer::SetMaterialTexture(name);
    // The base call comes first, and m_strFullTexturePath is read only after it.
    if (!m_pRenderBuffer) return;
    // No name, no texture: a folder is not a picture to ask for.
    if (name.empty())
        m_pRenderBuffer->ClearTexture();
    else
        m_pRenderBuffer->SetTexturePath(m_strFullTexturePath);
}

void CCRibbonParticleRenderer::SetMaterialType(MaterialType type) {
    CCParticleRenderer::SetMaterialType(type);
    if (m_pRenderBuffer) m_pRenderBuffer->SetMaterialType(type);
}

// ----- particles coming and going

void CCRibbonParticleRenderer::ParticleExpired(CCParticle* particle) {
    // Frees the slot and its head so that LowestFreeChain can hand it to a new particle.
    if (!particle || particle->m_nRendererSlot < 0) return;
    ClearChain(static_cast<unsigned long>(particle->m_nRendererSlot));
    particle->m_nRendererSlot = -1;
}

// Only the recorded heads go. At the next Draw, any chain whose particle is no longer in the list
// then has no head and is cleared.
void CCRibbonParticleRenderer::ResetData() { m_mHeadPositions.clear(); }

// Keeps an expired particle alive while its trail shrinks from the tail. With a fade count of 20,
// a frame of 0.05 s and a fade time of 0.5 s, 2 elements go each frame. A share below one element
// removes nothing that frame.
bool CCRibbonParticleRenderer::FadeOutParticle(CCParticle* particle, float timeElapsed) {
    if (!particle) return false;
    if (particle->m_nRendererSlot >= 0) {
        // In float first: a long or broken frame time must not overflow the
        // count. More than the chain holds removes all but one anyway.
        const float wanted = static_cast<float>(GetFadeOutCount()) * timeElapsed / kFadeTime;
        if (wanted >= 1.0f) {
            const int count = wanted > static_cast<float>(kMaxElements) ? static_cast<int>(kMaxElements)
                                                                        : static_cast<int>(wanted);
            RemoveCountChian(static_cast<unsigned long>(particle->m_nRendererSlot), count);
        }
    }
    particle->m_fTimeToLive -= timeElapsed;
    // Turns false once the remaining life falls below -kFadeTime.
    return particle->m_fTimeToLive >= -kFadeTime;
}

// ----- the chains

void CCRibbonParticleRenderer::AddChainElement(unsigned long chain, const kmVec3& position) {
    // Slots past the current chain count, or past the rings laid out, are ignored.
    if (chain >= m_uChainCount || chain >= m_vChains.size()) return;
    ChainSegment& segment = m_vChains[chain];
    const long last = static_cast<long>(m_uRingSize) - 1;
    // An empty chain starts at the ring's last slot, with head and tail together.
    if (segment.head < 0) {
        segment.head = last;
        segment.tail = last;
    } else {
        segment.head = Newer(segment.head);
        // A full ring drops its oldest element: when the new head lands on the tail, the tail
        // moves one step newer, so the chain keeps m_uRingSize elements.
        if (segment.head == segment.tail) segment.tail = Newer(segment.tail);
    }
    RibbonElement& element = ElementAt(segment, segment.head);
    element.position = position;
    // A new element takes the current colour and width, and Age wears them down later.
    // UpdateTexCoords fills these zero coordinates unless the UV direction is neither 0 nor 1.
    element.colour = m_Colour;
    element.width = m_fWidth;
    element.texCoordFirst = kmVec2{0, 0};
    element.texCoordSecond = kmVec2{0, 0};
}

bool CCRibbonParticleRenderer::RemoveChainElement(unsigned long chain) {
    if (chain >= m_uChainCount || chain >= m_vChains.size()) return false;
    ChainSegment& segment = m_vChains[chain];
    // The last element is never removed, so a fading chain keeps one element until it is cleared.
    if (segment.head < 0 || segment.head == segment.tail) return false;
    segment.tail = Newer(segment.tail);
    return true;
}

void CCRibbonParticleRenderer::RemoveCountChian(unsigned long chain, int count) {
    for (int i = 0; i < count; ++i)
        if (!RemoveChainElement(chain)) return;
}

unsigned long CCRibbonParticleRenderer::GetNumChainElements(unsigned long chain) const {
    if (chain >= m_uChainCount || chain >= m_vChains.size()) return 0;
    const ChainSegment& segment = m_vChains[chain];
    if (segment.head < 0) return 0;
    // The chain runs from head up the ring to tail: with ring 5, head 3 and tail 1 it holds 1 - 3
    // + 5 + 1 = 4 elements (slots 3, 4, 0, 1).
    if (segment.tail >= segment.head) return static_cast<unsigned long>(segment.tail - segment.head + 1);
    return static_cast<unsigned long>(segment.tail - segment.head + static_cast<long>(m_uRingSize) + 1);
}

void CCRibbonParticleRenderer::ClearChain(unsigned long chain) {
    // A head left by a chain count that has since shrunk goes too: it would
    // keep that chain taken when the count grows again.
    m_mHeadPositions.erase(chain);
    // The ring is only marked empty; its elements stay in place until they are overwritten.
    if (chain >= m_uChainCount || chain >= m_vChains.size()) return;
    m_vChains[chain].head = -1;
    m_vChains[chain].tail = -1;
}

const CCRibbonParticleRenderer::RibbonElement* CCRibbonParticleRenderer::GetChainElement(unsigned long chain,
                                                                                         unsigned long k) const {
    if (k >= GetNumChainElements(chain)) return nullptr;
    const ChainSegment& segment = m_vChains[chain];
    // k = 0 is the head and k = count - 1 the tail. The pointer stays valid until LayOut reassigns
    // the element array.
    const unsigned long offset = (static_cast<unsigned long>(segment.head) + k) % m_uRingSize;
    return &m_vElements[segment.start + offset];
}

// With heads kept in ascending order of chain, the first gap is the lowest free chain: held {0, 1,
// 3} gives 2, and none held gives 0.
unsigned long CCRibbonParticleRenderer::LowestFreeChain() const {
    unsigned long lowest = 0;
    for (const auto& held : m_mHeadPositions) {
        if (held.first != lowest) break;
        ++lowest;
    }
    return lowest;
}

// ----- drawing

void CCRibbonParticleRenderer::Draw(std::list<CCParticle*>& particles) {
    if (!m_pRenderBuffer || !m_pRenderBuffer->getTexture()) return;
    // In local space, heads are moved into world space with the technique's derived matrix before
    // they are stored.
    const bool local = m_pTechnique && m_pTechnique->IsLocalSpace();
    for (CCParticle* particle : particles) {
        if (particle->m_nParticleType != CCParticle::PT_VISUAL) continue;
        if (particle->m_nRendererSlot < 0) {
            const unsigned long chain = LowestFreeChain();
            // Every chain is held: the rest of the list goes without trails.
            if (chain >= m_uChainCount) break;
            // A particle keeps this slot until ParticleExpired frees it.
            particle->m_nRendererSlot = static_cast<int>(chain);
        }
        const unsigned long chain = static_cast<unsigned long>(particle->m_nRendererSlot);
        // A slot taken before the chain count shrank has no ring, so the particle is skipped.
        if (chain >= m_uChainCount) continue;
        kmVec3 head = particle->m_vPosition;
        if (local) kmVec3Transform(&head, &particle->m_vPosition, &m_pTechnique->GetDerivedMatrix());
        m_mHeadPositions[chain] = head;
    }
    // Chains with no head this frame are emptied, so a slot whose particle has left the list loses
    // its trail.
    for (unsigned long c = 0; c < m_uChainCount; ++c)
        if (!HasHead(c)) ClearChain(c);

    // The rings must exist before they grow, and coordinates are derived from the grown positions.
    // Ageing comes after both, so fresh elements are aged once before they are drawn.
    if (m_bLayoutDirty) LayOut();
    GrowChains();
    UpdateTexCoords();
    // Without a technique, nothing is aged.
    Age(m_pTechnique ? m_pTechnique->GetLastFrameTime() : 0.0f);
    if (FillBuffer() && m_uFrameVertexCount && m_uFrameIndexCount)
        m_pRenderBuffer->DrawBuffer(m_uFrameVertexCount, m_uFrameIndexCount, m_fAddPowerRatio);
}

void CCRibbonParticleRenderer::LayOut() {
    m_uRingSize = m_uMaxElements;
    // Every rebuild empties all trails. A ring of 20 with 3 chains gives 60 elements, sized for
    // 120 vertices and 360 indices.
    m_vElements.assign(m_uRingSize * m_uChainCount, RibbonElement());
    m_vChains.resize(m_uChainCount);
    for (unsigned long c = 0; c < m_uChainCount; ++c) m_vChains[c] = ChainSegment{c * m_uRingSize, -1, -1};
    const unsigned long vertices = m_vElements.size() * 2;
    const unsigned long indices = m_vElements.size() * 6;
    if (vertices != m_uVertexCapacity || indices != m_uIndexCapacity) {
        m_uVertexCapacity = vertices;
        m_uIndexCapacity = indices;
        // The buffer is resized only when these totals change.
        if (m_pRenderBuffer) m_pRenderBuffer->NotitySizeChange(vertices, indices);
    }
    m_bLayoutDirty = false;
}

void CCRibbonParticleRenderer::GrowChains() {
    for (unsigned long c = 0; c < m_uChainCount; ++c) {
        auto head = m_mHeadPositions.find(c);
        if (head == m_mHeadPositions.end()) continue;
        // An empty chain starts at the head itself.
        if (GetNumChainElements(c) == 0) {
            AddChainElement(c, head->second);
            continue;
        }
        const kmVec3 newest = ElementAt(m_vChains[c], m_vChains[c].head).position;
        const kmVec3 towards = Minus(head->second, newest);
        const float distance = Length(towards);
        // Also false for NaN positions, which lay nothing down.
        if (!(distance >= m_fElementLength) || !(m_fElementLength > 0.0f)) continue;
        // Worked out in float, so that a jump across the world cannot
        // overflow the count; a ring holds m - 1 steps back at most.
        float steps = std::floor(distance / m_fElementLength) - 1.0f;
        const float most = static_cast<float>(m_uRingSize - 1);
        if (steps > most) steps = most;
        const kmVec3 direction = {towards.x / distance, towards.y / distance, towards.z / distance};
        // With element length 1 and a head 3.5 away from the newest element, floor(3.5) - 1 gives
        // 2 steps. Elements are laid 2 and then 1 units back from the head, so the newest ends up
        // nearest to it; the head point itself is not laid down.
        for (int k = static_cast<int>(steps); k >= 1; --k) {
            const float back = static_cast<float>(k) * m_fElementLength;
            AddChainElement(c, kmVec3{head->second.x - direction.x * back, head->second.y - direction.y * back,
                                      head->second.z - direction.z * back});
        }
    }
}

void CCRibbonParticleRenderer::UpdateTexCoords() {
    // Other directions leave the coordinates as they are, which is zero for elements laid down by
    // AddChainElement.
    if (m_nUVDirection != 0 && m_nUVDirection != 1) return;
    for (unsigned long c = 0; c < m_uChainCount; ++c) {
        // Fewer than two elements have no length to spread coordinates over.
        if (!HasHead(c) || GetNumChainElements(c) < 2) continue;
        const ChainSegment& segment = m_vChains[c];
        // First pass: the running distance, kept in the first coordinate.
        float total = 0.0f;
        const kmVec3* previous = nullptr;
        for (long e = segment.head;; e = Older(e)) {
            RibbonElement& element = ElementAt(segment, e);
            if (previous) total += Length(Minus(element.position, *previous));
            element.texCoordFirst.x = total;
            previous = &element.position;
            if (e == segment.tail) break;
        }
        // Elements spaced 1 and 3 apart give totals 0, 1 and 4, which become 0, 0.25 and 1 from
        // head to tail. A trail shorter than 0.001 is scaled by its own length instead, leaving
        // every coordinate near 0.
        const float scale = total > 0.001f ? 1.0f / total : total;
        for (long e = segment.head;; e = Older(e)) {
            RibbonElement& element = ElementAt(segment, e);
            const float s = element.texCoordFirst.x * scale;
            // Direction 0 runs v along the trail with u across it; direction 1 swaps the two.
            if (m_nUVDirection == 0) {
                element.texCoordFirst = kmVec2{0, s};
                element.texCoordSecond = kmVec2{1, s};
            } else {
                element.texCoordFirst = kmVec2{s, 0};
                element.texCoordSecond = kmVec2{s, 1};
            }
            if (e == segment.tail) break;
        }
    }
}

void CCRibbonParticleRenderer::Age(float seconds) {
    // Colour and width losses are rates per second, scaled by the frame time: a change width of 1
    // over 0.5 s takes 0.5 off each element.
    ccColor4F change = m_ChangeColour;
    CCParticleHelper::ScaleColour(change, seconds);
    const float narrowing = m_fChangeWidth * seconds;
    for (unsigned long c = 0; c < m_uChainCount; ++c) {
        // Chains of one element are not aged.
        if (!HasHead(c) || GetNumChainElements(c) < 2) continue;
        const ChainSegment& segment = m_vChains[c];
        for (long e = segment.head;; e = Older(e)) {
            RibbonElement& element = ElementAt(segment, e);
            CCParticleHelper::SubColour(element.colour, element.colour, change);
            CCParticleHelper::SaturateColor(element.colour);
            const float width = element.width - narrowing;
            // A narrowing trail stops at no width: past it the offsets would
            // turn over and the trail widen again, mirrored.
            element.width = element.width >= 0.0f && width < 0.0f ? 0.0f : width;
            if (e == segment.tail) break;
        }
    }
}

bool CCRibbonParticleRenderer::FillBuffer() {
    m_uFrameVertexCount = 0;
    m_uFrameIndexCount = 0;
    // Both counts restart on each frame, and nothing is filled when the buffer has no storage.
    ParticleRenderVertex* vertices = m_pRenderBuffer->GetVertexData();
    unsigned short* indices = m_pRenderBuffer->GetIndexData();
    if (!vertices || !indices) return false;
    const unsigned long vertexRoom = m_pRenderBuffer->GetVertexCapacity();
    const unsigned long indexRoom = m_pRenderBuffer->GetIndexCapacity();
    for (unsigned long c = 0; c < m_uChainCount; ++c) {
        const unsigned long count = HasHead(c) ? GetNumChainElements(c) : 0;
        if (count < 2) continue;
        // The first chain that does not fit ends the fill, and the chains after it are not drawn
        // this frame either.
        if (m_uFrameVertexCount + count * 2 > vertexRoom || m_uFrameIndexCount + (count - 1) * 6 > indexRoom) break;
        const ChainSegment& segment = m_vChains[c];
        long previous = -1;
        for (long e = segment.head;; e = Older(e)) {
            const RibbonElement& element = ElementAt(segment, e);
            const bool oldest = e == segment.tail;
            kmVec3 offset = {0, 0, 0};
            // With fewer than three elements no offset is made, and both vertices of an element
            // sit on its position.
            if (count >= 3) {
                kmVec3 along;
                // The head looks to the next older element and the tail back to the newer one; a
                // middle element spans from its newer neighbour to its older one.
                if (previous < 0)
                    along = Minus(ElementAt(segment, Older(e)).position, element.position);
                else if (oldest)
                    along = Minus(element.position, ElementAt(segment, previous).position);
                else
                    along = Minus(ElementAt(segment, Older(e)).position, ElementAt(segment, previous).position);
                // along x (0, 0, 1): across the trail in its z plane. A
                // trail running along z has no across: no offset, not NaN.
                const kmVec3 across = {along.y, -along.x, 0.0f};
                const float length = Length(across);
                if (length > 0.0f) {
                    // Dividing by the length of across makes the offset half the width: along (2,
                    // 0, 0) gives across (0, -2, 0), and with width 1 the offset is (0, -0.5, 0).
                    const float half = element.width * 0.5f / length;
                    offset = kmVec3{across.x * half, across.y * half, 0.0f};
                }
            }
            const unsigned char r = ToByte(element.colour.r), g = ToByte(element.colour.g),
                                b = ToByte(element.colour.b), a = ToByte(element.colour.a);
            ParticleRenderVertex& first = vertices[m_uFrameVertexCount++];
            first = ParticleRenderVertex{element.position.x - offset.x, element.position.y - offset.y,
                                         element.position.z - offset.z, r, g, b, a, element.texCoordFirst.x,
                                         element.texCoordFirst.y};
            ParticleRenderVertex& second = vertices[m_uFrameVertexCount++];
            second = ParticleRenderVertex{element.position.x + offset.x, element.position.y + offset.y,
                                          element.position.z + offset.z, r, g, b, a, element.texCoordSecond.x,
                                          element.texCoordSecond.y};
            if (previous >= 0) {
                // Two triangles join this element's vertex pair to the previous pair: after the
                // second element n is 4, and the indices are 0, 1, 2, 1, 3, 2.
                const unsigned short n = static_cast<unsigned short>(m_uFrameVertexCount);
                unsigned short* out = indices + m_uFrameIndexCount;
                out[0] = n - 4;
                out[1] = n - 3;
                out[2] = n - 2;
                out[3] = n - 3;
                out[4] = n - 1;
                out[5] = n - 2;
                m_uFrameIndexCount += 6;
            }
            if (oldest) break;
            // previous holds the newer neighbour, which the next element uses for its direction.
            previous = e;
        }
    }
    // Returns true even when no chain was filled; Draw then checks the counts before drawing.
    return true;
}

// ----- factory

CCParticleRenderer* CCRibbonParticleRendererFactory::CreateRenderer(CCParticleTechnique* technique) {
    return new CCRibbonParticleRenderer(technique);
}

}  // namespace kite
