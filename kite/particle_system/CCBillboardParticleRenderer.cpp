/*
 * Draws a technique's visual particles as camera-aware textured quads, all written into one render
 * buffer and sent in a single draw. String settings such as billboard type, origin and rotation
 * type are turned into indices through the name tables, and those indices later steer axis and
 * corner maths. Each Draw first runs PrepareFrame to capture the camera and bring the common
 * directions into the right space. It then walks the particles from the back of the list, builds
 * each quad from the current X and Y axes, and fills the buffer's vertices. NotifyParticleQuota
 * sizes the buffer beforehand, and SetMaterialTexture gives it the texture without which nothing
 * is drawn.
 */
#include "kite/particle_system/CCBillboardParticleRenderer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "kite/platform/CCCommon.h"
#include "kite/particle_system/CCMyParticleSystem.h"
#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleHelper.h"
#include "kite/particle_system/CCParticleRenderBuffer.h"
#include "kite/particle_system/CCParticleTechnique.h"

namespace kite {

const char* const CCBillboardParticleRenderer::DEFAULT_TYPE = "point";
const char* const CCBillboardParticleRenderer::DEFAULT_ORIGIN = "center";
const char* const CCBillboardParticleRenderer::DEFAULT_ROT = "vertex";

namespace {

// Order matches the BillboardType enum, so an index found here is stored directly as
// m_nBillboardType (e.g. "oriented_self" gives 2, BBT_ORIENTED_SELF).
const char* const kTypeNames[] = {"point", "oriented_common", "oriented_self", "perpendicular_common",
                                  "perpendicular_self"};
// Index is row * 3 + column, which SetCorners splits back apart with / 3 and % 3.
const char* const kOriginNames[] = {"top_left",    "top_center", "top_right",    "center_left", "center",
                                    "center_right", "bottom_left", "bottom_center", "bottom_right"};
// Index of "center" in kOriginNames.
const int kCenterOrigin = 4;
const kmVec3 kDefaultDirection = {0, 0, 1};
const kmVec3 kDefaultUpDirection = {0, -1, 0};
// Degrees to radians, roughly pi / 180, applied to a particle's m_fRotation.
const float kDegToRad = 0.017453f;

// The hot loop's vector arithmetic, inline.
inline kmVec3 Cross(const kmVec3& a, const kmVec3& b) {
    return kmVec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline kmVec3 Scaled(const kmVec3& v, float s) { return kmVec3{v.x * s, v.y * s, v.z * s}; }
inline kmVec3 Sum(const kmVec3& a, const kmVec3& b) { return kmVec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
// A zero vector stays zero (its quad collapses) rather than turning into
// NaN corners.
inline kmVec3 Normalised(const kmVec3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? Scaled(v, 1.0f / length) : v;
}
// v turned by the unit quaternion (u, w): v + 2w (u x v) + 2 u x (u x v).
inline kmVec3 Turned(const kmVec3& u, float w, const kmVec3& v) {
    const kmVec3 uv = Cross(u, v);
    const kmVec3 uuv = Cross(u, uv);
    return Sum(v, Sum(Scaled(uv, 2.0f * w), Scaled(uuv, 2.0f)));
}
// Colours may leave [0, 1] (colour tables and emitter colours are not
// checked): a channel is clamped before it becomes a byte, so 1.5 stays
// white and a negative value black. NaN counts as 0.
inline unsigned char ToByte(float channel) {
    // Written as !(channel > 0) so that NaN, which fails every comparison, takes this branch along
    // with negatives; 0.5 becomes 127 because the product 127.5 is truncated.
    if (!(channel > 0.0f)) return 0;
    if (channel >= 1.0f) return 255;
    return static_cast<unsigned char>(channel * 255.0f);
}

template <size_t N>
int IndexOf(const char* const (&names)[N], const std::string& name) {
    for (size_t i = 0; i < N; ++i)
        if (name == names[i]) return static_cast<int>(i);
    return -1;
}

void AddText(engine_sdk::TiXmlElement* parent, const char* name, const std::string& text) {
    engine_sdk::TiXmlElement child(name);
    child.InsertEndChild(engine_sdk::TiXmlText(text.c_str()));
    parent->InsertEndChild(child);
}

}  // namespace

CCBillboardParticleRenderer::CCBillboardParticleRenderer(CCParticleTechnique* technique)
    : CCParticleRenderer(technique),
      m_nBillboardType(BBT_POINT),
      m_strBillboardType(DEFAULT_TYPE),
      m_strOrigin(DEFAULT_ORIGIN),
      m_strRotationType(DEFAULT_ROT),
      m_vCommonDirection(kDefaultDirection),
      m_vCommonUpDirection(kDefaultUpDirection),
      m_vCurCommonDirection(kDefaultDirection),
      m_vCurCommonUpDirection(kDefaultUpDirection),
      m_nOrigin(kCenterOrigin),
      m_nRotationType(0),
      m_pRenderBuffer(nullptr),
      m_vCameraDirection{0, 0, 1},
      m_vCurXAxis{1, 0, 0},
      m_vCurYAxis{0, 1, 0},
      m_uFrameVertexCount(0),
      m_uFrameIndexCount(0),
      m_fLeft(0),
      m_fRight(0),
      m_fTop(0),
      m_fBottom(0),
      m_bQuotaCutLogged(false) {
    m_strRendererType = "Billboard";
    // Runs through the setter so the stored string always comes from the table.
    SetBillboardType(DEFAULT_TYPE);
    kmMat4Identity(&m_CameraMatrix);
    kmMat4Identity(&m_FrameCamera);
    // Only a real, non-template technique gets a buffer; with none, Draw returns at once and the
    // material setters skip the buffer.
    if (technique && !technique->IsTemplate()) m_pRenderBuffer = new CCParticleRenderBuffer(false);
}

CCBillboardParticleRenderer::~CCBillboardParticleRenderer() { delete m_pRenderBuffer; }

// ----- settings

void CCBillboardParticleRenderer::SetBillboardType(const std::string& name) {
    const int index = IndexOf(kTypeNames, name);
    // Any unknown name falls back to point, and the next line overwrites the string with "point",
    // so GetAttribute and SaveScript report the type actually in use.
    m_nBillboardType = index < 0 ? BBT_POINT : index;
    m_strBillboardType = kTypeNames[m_nBillboardType];
}

void CCBillboardParticleRenderer::SetOrigionType(const std::string& name) {
    const int index = IndexOf(kOriginNames, name);
    // An unknown origin draws as top_left (0), but the given text is kept as it came, so it is
    // what GetAttribute returns and SaveScript writes.
    m_nOrigin = index < 0 ? 0 : index;
    m_strOrigin = name;
}

void CCBillboardParticleRenderer::SetRotationType(const std::string& name) {
    // Only the exact name "texcoord" selects 1; any other text selects 0.
    m_nRotationType = name == "texcoord" ? 1 : 0;
    m_strRotationType = name;
}

bool CCBillboardParticleRenderer::SetAttribute(const char* name, const char* value) {
    if (!name || !value) return false;
    if (!std::strcmp(name, "billboard_type")) {
        SetBillboardType(value);
    } else if (!std::strcmp(name, "billboard_origin")) {
        SetOrigionType(value);
    } else if (!std::strcmp(name, "billboard_rot_type")) {
        SetRotationType(value);
    } else if (!std::strcmp(name, "billboard_common_dir")) {
        // Only the stored direction changes; the current, space-adjusted copy is rebuilt on the
        // next PrepareFrame.
        CCParticleHelper::ParseVec3(value, &m_vCommonDirection);
    } else if (!std::strcmp(name, "billboard_common_up_dir")) {
        CCParticleHelper::ParseVec3(value, &m_vCommonUpDirection);
    } else {
        // Names not handled here go to the base renderer, whose result is returned as is.
        return CCParticleRenderer::SetAttribute(name, value);
    }
    return true;
}

bool CCBillboardParticleRenderer::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (!name) return false;
    std::string text;
    if (!std::strcmp(name, "billboard_type"))
        text = m_strBillboardType;
    else if (!std::strcmp(name, "billboard_origin"))
        text = m_strOrigin;
    else if (!std::strcmp(name, "billboard_rot_type"))
        text = m_strRotationType;
    else if (!std::strcmp(name, "billboard_common_dir"))
        text = CCParticleHelper::ToString(m_vCommonDirection);
    else if (!std::strcmp(name, "billboard_common_up_dir"))
        text = CCParticleHelper::ToString(m_vCommonUpDirection);
    else
        return CCParticleRenderer::GetAttribute(name, buffer, size);
    // snprintf truncates to size - 1 characters and terminates the buffer; the call still returns
    // true when there is no buffer to fill.
    if (buffer && size) std::snprintf(buffer, size, "%s", text.c_str());
    return true;
}

void CCBillboardParticleRenderer::SaveScript(engine_sdk::TiXmlElement* element) {
    if (!element) return;
    CCParticleRenderer::SaveScript(element);
    // Only values that differ from the defaults are written, so a script loaded back keeps the
    // defaults for anything it leaves out.
    if (m_strBillboardType != DEFAULT_TYPE) AddText(element, "billboard_type", m_strBillboardType);
    if (m_strOrigin != DEFAULT_ORIGIN) AddText(element, "billboard_origin", m_strOrigin);
    if (m_strRotationType != DEFAULT_ROT) AddText(element, "billboard_rot_type", m_strRotationType);
    if (!CCParticleHelper::IsEqual(m_vCommonDirection, kDefaultDirection))
        AddText(element, "billboard_common_dir", CCParticleHelper::ToString(m_vCommonDirection));
    // Always written. Saving used to skip an up direction of (0, 1, 0) as if
    // it were the default, but a renderer starts at (0, -1, 0): the skipped
    // value came back turned over. A renderer left at its start writes it
    // as before.
    AddText(element, "billboard_common_up_dir", CCParticleHelper::ToString(m_vCommonUpDirection));
}

// Values go through the target's setters, so the target works out its own indices from the
// strings. A target that is not a billboard renderer gets only the base attributes.
void CCBillboardParticleRenderer::CopyAttributesTo(CCParticleRenderer* target) {
    if (!target) return;
    CCParticleRenderer::CopyAttributesTo(target);
    CCBillboardParticleRenderer* billboard = dynamic_cast<CCBillboardParticleRenderer*>(target);
    if (!billboard) return;
    billboard->SetBillboardType(m_strBillboardType);
    billboard->SetOrigionType(m_strOrigin);
    billboard->SetRotationType(m_strRotationType);
    billboard->SetCommonDirection(m_vCommonDirection);
    billboard->SetCommonUpDirection(m_vCommonUpDirection);
}

void CCBillboardParticleRenderer::NotifyParticleQuota(unsigned long quota) {
    // An unchanged quota skips the resize, which also keeps the base renderer from being told
    // twice.
    if (quota == m_uParticleQuota) return;
    CCParticleRenderer::NotifyParticleQuota(quota);
    if (!m_pRenderBuffer || !m_pTechnique || m_pTechnique->IsTemplate()) return;
    unsigned long quads = quota;
    if (quads > CCParticleRenderBuffer::kMaxQuads) {
        quads = CCParticleRenderBuffer::kMaxQuads;
        if (!m_bQuotaCutLogged) {
            CCLog(kLogMaintance,
                  "billboard renderer of technique %s: a quota of %lu passes the %lu quads one draw can index; "
                  "the newest %lu particles are drawn",
                  m_pTechnique->GetName().c_str(), quota, quads, quads);
            m_bQuotaCutLogged = true;
        }
    }
    // Four vertices and six indices (two triangles) per quad: a quota of 100 asks for 400 vertices
    // and 600 indices.
    m_pRenderBuffer->NotitySizeChange(quads * 4, quads * 6);
}

void CCBillboardParticleRenderer::SetMaterialTexture(const std::string& name) {
    // The base call runs first, and the buffer is then given the m_strFullTexturePath that
    // results.
    CCParticleRenderer::SetMaterialTexture(name);
    if (!m_pRenderBuffer) return;
    // No name, no texture: a folder is not a picture to ask for.
    if (name.empty())
        m_pRenderBuffer->ClearTexture();
    else
        m_pRenderBuffer->SetTexturePath(m_strFullTexturePath);
}

void CCBillboardParticleRenderer::SetMaterialType(MaterialType type) {
    CCParticleRenderer::SetMaterialType(type);
    if (m_pRenderBuffer) m_pRenderBuffer->SetMaterialType(type);
}

// ----- drawing

void CCBillboardParticleRenderer::PrepareFrame() {
    CCMyParticleSystem* effect = m_pTechnique ? m_pTechnique->GetParentSystem() : nullptr;
    // Without an effect camera the last captured matrix stays in use.
    if (const kmMat4* camera = effect ? effect->GetCurCameraTransorm() : nullptr) m_CameraMatrix = *camera;
    // The frame's camera is worked out from the one kept, never into it:
    // with no camera to take, a local technique would otherwise turn the
    // kept matrix by its transform again every frame.
    m_FrameCamera = m_CameraMatrix;
    const kmMat4& derived = m_pTechnique ? m_pTechnique->GetDerivedMatrix() : m_CameraMatrix;
    if (m_pTechnique && !m_pTechnique->IsLocalSpace()) {
        // World space: the common vectors are turned by the technique's matrix as normals, so
        // translation does not affect them.
        kmVec3TransformNormal(&m_vCurCommonDirection, &m_vCommonDirection, &derived);
        kmVec3TransformNormal(&m_vCurCommonUpDirection, &m_vCommonUpDirection, &derived);
    } else {
        if (m_pTechnique) {
            kmMat4 inverse;
            kmMat4Inverse(&inverse, &derived);
            // Local space: the camera is expressed in the technique's space as inverse(derived) *
            // camera, because the particle positions are local.
            kmMat4Multiply(&m_FrameCamera, &inverse, &m_CameraMatrix);
        }
        m_vCurCommonDirection = m_vCommonDirection;
        m_vCurCommonUpDirection = m_vCommonUpDirection;
    }
    const kmVec3 forward = {0, 0, 1};
    // A normal transform of (0, 0, 1) gives the frame camera's third axis, which the oriented
    // types cross with Y.
    kmVec3TransformNormal(&m_vCameraDirection, &forward, &m_FrameCamera);
    // Counts restart each frame, so every Draw writes its vertices from the start of the buffer.
    m_uFrameVertexCount = 0;
    m_uFrameIndexCount = 0;
    if (m_nBillboardType == BBT_POINT) {
        const float* m = m_FrameCamera.mat;
        // The camera's first and second axes, negated.
        m_vCurXAxis = kmVec3{-m[0], -m[1], -m[2]};
        m_vCurYAxis = kmVec3{-m[4], -m[5], -m[6]};
    } else if (m_nBillboardType == BBT_PERPENDICULAR_COMMON) {
        // This type's axes depend on no particle, so they are worked out once here and not per
        // particle.
        ComputeAxes(nullptr);
    }
}

void CCBillboardParticleRenderer::ComputeAxes(const CCParticle* particle) {
    // BBT_ORIENTED_SELF and BBT_PERPENDICULAR_SELF read the particle, so they need a non-null one;
    // the null call from PrepareFrame happens only for BBT_PERPENDICULAR_COMMON.
    switch (m_nBillboardType) {
        case BBT_ORIENTED_COMMON:
            m_vCurYAxis = m_vCurCommonDirection;
            m_vCurXAxis = Normalised(Cross(m_vCameraDirection, m_vCurYAxis));
            break;
        case BBT_ORIENTED_SELF:
            m_vCurYAxis = Normalised(particle->m_vDirection);
            m_vCurXAxis = Normalised(Cross(m_vCameraDirection, m_vCurYAxis));
            break;
        case BBT_PERPENDICULAR_COMMON:
            // With the default direction (0, 0, 1) and up (0, -1, 0), X = (-1, 0, 0) and Y = (0,
            // -1, 0); the results are not normalised, so their lengths come from the common
            // vectors as given.
            m_vCurXAxis = Cross(m_vCurCommonUpDirection, m_vCurCommonDirection);
            m_vCurYAxis = Cross(m_vCurCommonDirection, m_vCurXAxis);
            break;
        case BBT_PERPENDICULAR_SELF:
            m_vCurXAxis = Normalised(Cross(m_vCurCommonUpDirection, particle->m_vDirection));
            m_vCurYAxis = Normalised(Cross(particle->m_vDirection, m_vCurXAxis));
            break;
        default:
            break;
    }
}

void CCBillboardParticleRenderer::SetCorners(int origin, float w, float h) {
    // Columns: left, centre, right of the particle's position; rows: top,
    // middle, bottom.
    const int column = origin % 3;
    const int row = origin / 3;
    // E.g. origin 4 (center) with w = 2, h = 4 gives left -1, right 1, top -2, bottom 2; origin 8
    // (bottom_right) gives left -2, top -4.
    m_fLeft = column == 0 ? 0.0f : column == 1 ? -w * 0.5f : -w;
    m_fRight = m_fLeft + w;
    m_fTop = row == 0 ? 0.0f : row == 1 ? -h * 0.5f : -h;
    m_fBottom = m_fTop + h;
}

void CCBillboardParticleRenderer::Draw(std::list<CCParticle*>& particles) {
    if (!m_pRenderBuffer || !m_pRenderBuffer->getTexture()) return;
    unsigned long wanted = particles.size();
    // The count is the smallest of list size, quota and buffer room.
    if (wanted > m_uParticleQuota) wanted = m_uParticleQuota;
    // The buffer holds at most kMaxQuads quads, whatever the quota.
    const unsigned long room = m_pRenderBuffer->GetVertexCapacity() / 4;
    if (wanted > room) wanted = room;
    if (wanted == 0) return;

    PrepareFrame();
    // BBT_ORIENTED_COMMON is recomputed per particle as well, although it uses only per-frame
    // vectors.
    const bool perParticle = m_nBillboardType == BBT_ORIENTED_COMMON || m_nBillboardType == BBT_ORIENTED_SELF ||
                             m_nBillboardType == BBT_PERPENDICULAR_SELF;
    ParticleRenderVertex* out = m_pRenderBuffer->GetVertexData();
    unsigned long written = 0;
    // Walks from the back of the list, so when the count is cut the particles at the end are the
    // ones drawn. Skipped particles do not count toward wanted.
    for (auto it = particles.rbegin(); it != particles.rend() && written < wanted; ++it) {
        const CCParticle* p = *it;
        if (p->m_nParticleType != CCParticle::PT_VISUAL) continue;
        if (perParticle) ComputeAxes(p);
        SetCorners(m_nOrigin, p->m_fWidth, p->m_fHeight);
        kmVec3 x = m_vCurXAxis;
        kmVec3 y = m_vCurYAxis;
        if (p->m_fRotation != 0.0f) {
            // The quad's normal, Y x X, is the turning axis, so the quad rotates within its own
            // plane.
            const kmVec3 axis = Normalised(Cross(y, x));
            const float half = p->m_fRotation * kDegToRad * 0.5f;
            // Half-angle quaternion: a rotation of 90 degrees gives half = 0.785 rad, so u is the
            // axis times 0.707 and w is 0.707.
            const kmVec3 u = Scaled(axis, std::sin(half));
            const float w = std::cos(half);
            x = Turned(u, w, x);
            y = Turned(u, w, y);
        }
        const kmVec3 xl = Scaled(x, m_fLeft), xr = Scaled(x, m_fRight);
        const kmVec3 yt = Scaled(y, m_fTop), yb = Scaled(y, m_fBottom);
        const kmVec3 corners[4] = {Sum(xl, yt), Sum(xr, yt), Sum(xr, yb), Sum(xl, yb)};
        // u values follow the corner table in the header, so left corners take m_fTexRight.
        const float us[4] = {p->m_fTexRight, p->m_fTexLeft, p->m_fTexLeft, p->m_fTexRight};
        const float vs[4] = {p->m_fTexTop, p->m_fTexTop, p->m_fTexBottom, p->m_fTexBottom};
        const unsigned char r = ToByte(p->m_Color.r), g = ToByte(p->m_Color.g), b = ToByte(p->m_Color.b),
                            a = ToByte(p->m_Color.a);
        for (int c = 0; c < 4; ++c) {
            // Quads are packed one after another, four vertices each, to match the buffer's fixed
            // six-index quad pattern.
            ParticleRenderVertex& v = out[m_uFrameVertexCount + c];
            v.x = p->m_vPosition.x + corners[c].x;
            v.y = p->m_vPosition.y + corners[c].y;
            v.z = p->m_vPosition.z + corners[c].z;
            v.r = r;
            v.g = g;
            v.b = b;
            v.a = a;
            v.u = us[c];
            v.v = vs[c];
        }
        m_uFrameVertexCount += 4;
        m_uFrameIndexCount += 6;
        ++written;
    }
    // When every counted particle was skipped, no indices were written and no draw is issued.
    if (m_uFrameIndexCount) m_pRenderBuffer->DrawBuffer(m_uFrameVertexCount, m_uFrameIndexCount, m_fAddPowerRatio);
}

// ----- factory

CCParticleRenderer* CCBillboardParticleRendererFactory::CreateRenderer(CCParticleTechnique* technique) {
    // The caller receives the new renderer.
    return new CCBillboardParticleRenderer(technique);
}

}  // namespace kite
