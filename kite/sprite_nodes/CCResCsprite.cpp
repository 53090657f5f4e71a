/*
 * Loads either a single picture or a csprite package as a timed-release resource and turns its
 * decoded pictures into textures, sprite frames and named animations. A picture becomes one
 * texture and the animation "main". A package is decoded whole, or, once names are requested,
 * indexed so that only the textures those names use are decoded. Results come back through
 * OnDecodeCompleted, which builds, sets the resource state and notifies listeners; the id given
 * with each picture is its texture index, so results map straight back to package textures.
 * Animations left with a sole holder are queued and later dropped, with their textures, by
 * DelayDeleteAnimatinClean.
 */
#include "kite/sprite_nodes/CCResCsprite.h"

#include <algorithm>
#include <cstdlib>

#include "kite/cocoa/CCArray.h"
#include "kite/platform/CCCommon.h"
#include "kite/resource/ByteBuffer.h"
#include "kite/resource/CCResObjManager.h"
#include "kite/sprite_nodes/CCAnimation.h"
#include "kite/sprite_nodes/CCResCspriteManager.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"
#include "kite/textures/CCTexture2D.h"

namespace kite {

namespace {

// Classifies by the text after the last dot, compared case-sensitively: "hero.png" is an image,
// "hero.PNG" and a name without a dot are unknown.
int TypeOfPath(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return kCspriteTypeUnknown;
    const std::string ext = path.substr(dot + 1);
    if (ext == "csprite") return kCspriteTypePackage;
    static const char* const kImages[] = {"png", "jpg", "jpeg", "tiff", "bmp", "tga"};
    for (const char* image : kImages)
        if (ext == image) return kCspriteTypeImage;
    return kCspriteTypeUnknown;
}

// A zero width or height means the frame has no usable original size, so anchor points computed
// from it go wrong.
void WarnOriginalSize(float width, float height) {
    if (width == 0 || height == 0)
        CCLog(kLogWarning,
              "kite: WARNING: originalWidth/Height not found on the CCSpriteFrame. AnchorPoint won't work as "
              "expected. Regenrate the .plist");
}

}  // namespace

// A picture whose name ends in "_a.png" (for example "hero_a.png") is a data image: it is decoded
// with the decoder's extra flag and its texture is forced to RGBA8888.
CCResCsprite::CCResCsprite(const char* path, ResObjManager* manager) : ResObj(path, manager) {
    SetReleaseMode(kResReleaseTimed);
    SetOwnerRefCount(1);
    SetPresentAsync(true);
    m_type = TypeOfPath(GetResName());
    const std::string name = GetResName();
    static const std::string kBlendSuffix = "_a.png";
    m_data_image = m_type == kCspriteTypeImage && name.size() >= kBlendSuffix.size() &&
                   name.compare(name.size() - kBlendSuffix.size(), kBlendSuffix.size(), kBlendSuffix) == 0;
}

// Decodes still in flight are aborted before the built objects are released.
CCResCsprite::~CCResCsprite() {
    AbortPresentImpl();
    DropBuilt();
}

// While the resource is whole, the base class decides; once it is indexed or building by name,
// anything short of an error counts as usable, so animations built so far can be handed out.
bool CCResCsprite::IsOk() const {
    if (m_anim_state == kCspriteAnimWhole) return ResObj::IsOk();
    return !IsError();
}

// Whole-built textures come first; in partial mode the first entry of the partial table is
// returned.
CCTexture2D* CCResCsprite::GetFirstTexture2D() {
    if (!IsOk()) return nullptr;
    if (!m_textures.empty()) return m_textures.front();
    if (!m_partial_textures.empty()) return m_partial_textures.begin()->second;
    return nullptr;
}

CCAnimation* CCResCsprite::GetFirstAnimation() {
    if (!IsOk() || m_animations.empty()) return nullptr;
    return m_animations.begin()->second;
}

// Yields null while the resource is not usable or the name is not built yet, even if the package
// holds it.
CCAnimation* CCResCsprite::GetAnimationByName(const std::string& name) {
    if (!IsOk()) return nullptr;
    auto found = m_animations.find(name);
    return found == m_animations.end() ? nullptr : found->second;
}

std::vector<std::string> CCResCsprite::AnimationNames() const {
    std::vector<std::string> names;
    for (const auto& entry : m_animations) names.push_back(entry.first);
    return names;
}

// Requests form a set, so asking twice for one name adds nothing; they are served on the next
// present.
void CCResCsprite::AddAnimatinPresentRequest(const std::string& name) {
    m_requests.insert(name);
    CCLog(kLogDebug, "AddAnimatinPresentRequest %s  %s", GetResName().c_str(), name.c_str());
}

void CCResCsprite::SubReatin(const std::string& name) {
    auto found = m_animations.find(name);
    if (found != m_animations.end()) found->second->retain();
}

// After this release, an animation held only by the resource is queued for delayed removal rather
// than dropped at once.
void CCResCsprite::SubRelease(const std::string& name) {
    auto found = m_animations.find(name);
    if (found == m_animations.end()) return;
    found->second->release();
    RemoveBackAnimatinByName(name);
}

// ---- building

void CCResCsprite::DropBuilt() {
    // Each table holds one reference per entry, so every entry is released once before the tables
    // are emptied.
    for (auto& entry : m_animations) entry.second->release();
    m_animations.clear();
    for (CCTexture2D* texture : m_textures) texture->release();
    m_textures.clear();
    for (auto& entry : m_partial_textures) entry.second->release();
    m_partial_textures.clear();
}

void CCResCsprite::DepresentImpl() {
    DropBuilt();
    // The partial index goes with what it indexed; a new request rebuilds
    // it from the bytes.
    m_in_flight.clear();
    m_aliases.clear();
    m_anim_index.clear();
    m_anim_textures.clear();
    m_segments.clear();
    m_pending_releases.clear();
    m_unheld_requests.clear();
    m_index_file.reset();
    if (m_anim_state != kCspriteAnimWhole) m_anim_state = kCspriteAnimWhole;
}

// Swapping first leaves m_decodes empty before any abort is issued, and the loop walks a local set
// that nothing else changes.
void CCResCsprite::AbortPresentImpl() {
    std::set<uint32_t> decodes;
    decodes.swap(m_decodes);
    for (uint32_t id : decodes) TexDecoder::sharedTexDecoder()->AbortDecode(id);
    m_in_flight.clear();
    // The bytes go with an unload, and the partial index (and what it
    // built) with them.
    if (m_anim_state != kCspriteAnimWhole) DepresentImpl();
}

void CCResCsprite::Fail(const char* why) {
    // Callers that already logged pass null, so only one error line is written per failure.
    if (why) CCLog(kLogError, "CCResCsprite: %s [%s]", why, GetResName().c_str());
    // Aborting first stops decodes from completing into a resource being torn down; the raw bytes
    // are freed only after that.
    AbortPresentImpl();
    DepresentImpl();
    m_requests.clear();
    FreeRawStream();
    SetCurrentState(kResStateFailed);
    NotifyLoadFinish();
}

bool CCResCsprite::ParseHeld(CspriteFile* file) {
    const ByteBuffer* bytes = GetOrgResStream();
    if (!bytes || bytes->empty()) return false;
    return ParseCspriteFile(bytes->contents(), bytes->size(), file, GetResName().c_str());
}

void CCResCsprite::EndDecode(TexDecoder* decoder) {
    CSpriteTexDecodeListner* listener = new CSpriteTexDecodeListner(this);
    // Only the low eight bits of the priority reach the decoder: a priority of 0x1234 is sent as
    // 0x34.
    const uint32_t id = decoder->EndMultiDecode(listener, static_cast<uint8_t>(GetPriority() & 0xFF));
    // The id exists only once the decode is submitted, so the listener learns it afterwards; the
    // same id is kept in m_decodes for aborts.
    listener->SetId(id);
    m_decodes.insert(id);
}

void CCResCsprite::SubmitDecode(const CspriteFile& file, const std::vector<uint32_t>& indices) {
    const ByteBuffer* bytes = GetOrgResStream();
    TexDecoder* decoder = TexDecoder::sharedTexDecoder();
    decoder->BeginMultiDecode();
    for (uint32_t i : indices) {
        const FileEmbedTexInfo& tex = file.textures[i];
        // Each picture is named after the resource plus its index, and its index is the id that
        // later comes back in the result.
        const std::string name = GetResName() + "_embed_tex_" + std::to_string(i);
        // The alpha plane is passed only for pictures that have one; otherwise null with size
        // zero.
        decoder->AppendMultiDecode(name.c_str(), i, bytes->contents() + tex.colorOffset, tex.colorSize,
                                   tex.hasAlpha ? bytes->contents() + tex.alphaOffset : nullptr,
                                   tex.hasAlpha ? tex.alphaSize : 0);
    }
    EndDecode(decoder);
}

void CCResCsprite::PresentImplAsync() {
    const ByteBuffer* bytes = GetOrgResStream();
    // Every failure here goes through Fail, which sets the failed state and notifies listeners
    // instead of leaving the load pending.
    if (!bytes || bytes->empty()) return Fail("empty file");
    if (m_type == kCspriteTypeUnknown) return Fail("not an image or csprite file");
    if (m_type == kCspriteTypeImage) {
        TexDecoder* decoder = TexDecoder::sharedTexDecoder();
        decoder->BeginMultiDecode();
        decoder->AppendMultiDecode(GetResName().c_str(), 0, bytes->contents(), bytes->size(), nullptr, 0,
                                   m_data_image);
        EndDecode(decoder);
        return;
    }
    CspriteFile file;
    if (!ParseHeld(&file)) return Fail("refused csprite file");
    // The scale is stored before building, because BuildAnimation stamps it on every sprite frame.
    m_res_scale = file.header.scale();
    // With no named requests and no index, the package is decoded whole: every texture index from
    // 0 to count-1 is submitted at once.
    if (m_requests.empty() && m_anim_state == kCspriteAnimWhole) {
        // A whole load of a resource already whole-built changes nothing.
        if (!m_decodes.empty() || !m_textures.empty()) return;
        std::vector<uint32_t> all(file.textures.size());
        for (uint32_t i = 0; i < all.size(); ++i) all[i] = i;
        SubmitDecode(file, all);
        return;
    }
    PartialPresent(file);
}

bool CCResCsprite::MakeTexture(const TexDecoder::TextureDecoderResult& result, CCTexture2D** out) {
    CCTexture2D* texture = new CCTexture2D();
    // The name is the resource name followed by the result id, so texture 3 of "a.csprite" is
    // named "a.csprite3".
    texture->SetTextureName(GetResName() + std::to_string(result.id));
    // A failed init releases the texture itself: nothing of it is kept.
    const bool made = m_data_image ? texture->initWithImage(result.image, kCCTexture2DPixelFormat_RGBA8888)
                                   : texture->initWithImage(result.image);
    if (!made) {
        *out = nullptr;
        return false;
    }
    *out = texture;
    return true;
}

CCAnimation* CCResCsprite::BuildAnimation(const FileEmbedSpriteInfo& record, bool mirrored,
                                          const std::map<uint32_t, CCTexture2D*>& textures) {
    CCArray* frames = new CCArray();
    // The capacity is at least 1, so a record without frames still gets a valid, empty array.
    frames->initWithCapacity(record.frames.size() ? static_cast<unsigned int>(record.frames.size()) : 1);
    for (const FileEmbedFrameInfo& info : record.frames) {
        auto found = textures.find(info.textureIndex);
        // Frames whose texture was not decoded are skipped, so a partial build yields only the
        // frames it has pictures for.
        if (found == textures.end()) continue;
        CCTexture2D* texture = found->second;
        const float width = static_cast<float>(info.width);
        const float height = static_cast<float>(info.height);
        // The left and top edges are scaled by the texture's pixel size, while width and height
        // are used as given.
        const CCRect rect(info.left * texture->getPixelsWide(), info.top * texture->getPixelsHigh(), width, height);
        // The original size takes absolute values, so a negative width or height still gives a
        // positive size.
        const CCSize original(std::abs(width), std::abs(height));
        WarnOriginalSize(original.width, original.height);
        CCSpriteFrame* frame = new CCSpriteFrame();
        frame->initWithTexture(texture, rect, false, CCPoint(info.offsetX, info.offsetY), original);
        // The mirrored build differs from the plain one only in this flag; the rectangles are the
        // same.
        frame->setReversed(mirrored);
        frame->setResScale(m_res_scale);
        CCAnimationFrame* entry = new CCAnimationFrame();
        entry->initWithSpriteFrame(frame, 1, nullptr);
        frame->release();
        frames->addObject(entry);
        entry->release();
    }
    CCAnimation* animation = new CCAnimation();
    animation->setLoopType(record.loopType);
    // The delay is stored in milliseconds: 100 becomes 0.1 seconds per frame; every animation
    // loops twice.
    animation->initWithAnimationFrames(frames, record.delayMs / 1000.0f, 2);
    animation->setRestoreOriginalFrame(false);
    frames->release();
    return animation;
}

// Ownership of the animation passes in: it is either stored or released, so callers never release
// it themselves.
void CCResCsprite::Register(const std::string& name, CCAnimation* animation) {
    // The first animation registered under a name keeps it.
    if (!m_animations.emplace(name, animation).second) animation->release();
}

// Segment data applies only to an animation of exactly one frame; any other animation is left
// unchanged.
void CCResCsprite::ApplySegment(const FileSegInfo& segment, const std::string& name) {
    auto found = m_animations.find(name);
    if (found == m_animations.end()) return;
    CCArray* frames = found->second->getFrames();
    if (!frames || frames->count() != 1) return;
    CCAnimationFrame* entry = static_cast<CCAnimationFrame*>(frames->objectAtIndex(0));
    CCSpriteFrame* frame = entry->getSpriteFrame();
    if (!frame) return;
    frame->setIsCenter(segment.centre);
    frame->setSegType(static_cast<FileSegType>(segment.type));
    for (const FileSegRect& r : segment.rects)
        frame->addInnerRect(CCRect(static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                                   static_cast<float>(r.height)));
}

void CCResCsprite::WholeBuild(const CspriteFile& file, const std::vector<TexDecoder::TextureDecoderResult>& results) {
    std::map<uint32_t, CCTexture2D*> byIndex;
    for (const TexDecoder::TextureDecoderResult& result : results) {
        CCTexture2D* texture = nullptr;
        // Textures made before a failure stay in m_textures, where Fail's depresent releases them.
        if (!MakeTexture(result, &texture)) {
            CCLog(kLogError, "Csprite decode is not all suc! name is [%s]", GetResName().c_str());
            return Fail(nullptr);
        }
        m_textures.push_back(texture);
        // Results are matched to frames by id, which equals the package texture index.
        byIndex[result.id] = texture;
    }
    for (const FileEmbedSpriteInfo& record : file.sprites) {
        Register(record.name, BuildAnimation(record, false, byIndex));
        // Each record overwrites the sort point, so the last record built decides it.
        m_sort_point = CCPoint(record.sortX, record.sortY);
        if (record.mirrored) Register(record.mirrorName, BuildAnimation(record, true, byIndex));
    }
    // An alias shares its target's animation with one extra reference; it is skipped when its
    // target is absent or its own name is taken, and an alias of an alias resolves only if the
    // target alias came earlier.
    for (const FileEmbedAliasInfo& alias : file.aliases) {
        auto target = m_animations.find(alias.target);
        if (target == m_animations.end() || m_animations.count(alias.name)) continue;
        target->second->retain();
        m_animations.emplace(alias.name, target->second);
    }
    for (const FileSegInfo& segment : file.segments) ApplySegment(segment, segment.name);
}

bool CCResCsprite::PlainBuild(const std::vector<TexDecoder::TextureDecoderResult>& results) {
    if (results.empty()) return false;
    CCTexture2D* texture = nullptr;
    if (!MakeTexture(results.front(), &texture)) return false;
    // The only texture is renamed to the resource name plus "0".
    texture->SetTextureName(GetResName() + "0");
    m_textures.push_back(texture);
    const float w = static_cast<float>(texture->getPixelsWide());
    const float h = static_cast<float>(texture->getPixelsHigh());
    WarnOriginalSize(w, h);
    CCSpriteFrame* frame = new CCSpriteFrame();
    // The single frame covers the whole texture, with no offset and the texture's size as its
    // original size.
    frame->initWithTexture(texture, CCRect(0, 0, w, h), false, CCPoint(0, 0), CCSize(w, h));
    CCAnimationFrame* entry = new CCAnimationFrame();
    entry->initWithSpriteFrame(frame, 1, nullptr);
    frame->release();
    CCArray* frames = new CCArray();
    frames->initWithCapacity(1);
    frames->addObject(entry);
    entry->release();
    CCAnimation* animation = new CCAnimation();
    animation->setLoopType(kFrameLoopCyclic);
    // The plain animation has one frame with a one-second delay and loops twice, like package
    // animations.
    animation->initWithAnimationFrames(frames, 1.0f, 2);
    animation->setRestoreOriginalFrame(false);
    frames->release();
    Register("main", animation);
    return true;
}

// ---- partial mode

void CCResCsprite::BuildIndex(const CspriteFile& file) {
    // The index keeps its own copy of the file, because PartialBuild reads records later, after
    // this parse is gone.
    m_index_file.reset(new CspriteFile(file));
    for (uint32_t r = 0; r < file.sprites.size(); ++r) {
        const FileEmbedSpriteInfo& record = file.sprites[r];
        std::set<uint32_t> used;
        // A set collects each texture once per record, even when many frames share it.
        for (const FileEmbedFrameInfo& frame : record.frames) used.insert(frame.textureIndex);
        // The first record registered under a name keeps it, as in Register.
        m_anim_index.emplace(record.name, r);
        for (uint32_t t : used) m_anim_textures.emplace(record.name, t);
        if (record.mirrored) {
            m_anim_index.emplace(record.mirrorName, r);
            for (uint32_t t : used) m_anim_textures.emplace(record.mirrorName, t);
        }
    }
    for (const FileEmbedAliasInfo& alias : file.aliases) {
        m_aliases[alias.name] = alias.target;
        auto target = m_anim_index.find(alias.target);
        if (target == m_anim_index.end()) continue;
        m_anim_index.emplace(alias.name, target->second);
        // The target's textures are copied out first, so the walk never sees the entries added
        // under the alias, which it would when an alias names itself.
        std::vector<uint32_t> textures;
        auto range = m_anim_textures.equal_range(alias.target);
        for (auto it = range.first; it != range.second; ++it) textures.push_back(it->second);
        for (uint32_t t : textures) m_anim_textures.emplace(alias.name, t);
    }
    for (const FileSegInfo& segment : file.segments) m_segments.emplace(segment.name, segment);
    // Indexing replaces the whole state, so later presents go through PartialPresent and IsOk
    // stops deferring to the base class.
    m_anim_state = kCspriteAnimIndexed;
}

void CCResCsprite::PartialPresent(const CspriteFile& file) {
    if (m_anim_state == kCspriteAnimWhole) {
        // A resource built whole keeps its animations; the index only
        // serves what it does not have yet.
        BuildIndex(file);
    }
    std::vector<uint32_t> collected;
    for (auto it = m_requests.begin(); it != m_requests.end();) {
        const std::string& name = *it;
        // Names already built or absent from the index are dropped, so they never wait on a
        // decode.
        if (m_animations.count(name)) {
            it = m_requests.erase(it);
            continue;
        }
        if (!m_anim_index.count(name)) {
            it = m_requests.erase(it);
            continue;
        }
        // A name without texture entries (no frames) is built, empty, by the
        // partial build below.
        auto range = m_anim_textures.equal_range(name);
        for (auto t = range.first; t != range.second; ++t) {
            const uint32_t index = t->second;
            // Textures already held, already decoding or already collected are skipped: if "run"
            // uses {0,2} and "walk" uses {2,3} with 2 held, only [0,3] is submitted.
            if (m_partial_textures.count(index) || m_in_flight.count(index)) continue;
            if (std::find(collected.begin(), collected.end(), index) != collected.end()) continue;
            m_in_flight.insert(index);
            collected.push_back(index);
        }
        ++it;
    }
    if (collected.empty()) {
        // With textures still decoding, that decode's completion does the build; otherwise
        // everything needed is held and the build runs now.
        if (m_in_flight.empty()) {
            PartialBuild({});
            if (m_anim_state == kCspriteAnimPresent) NotifyLoadFinish();
        }
        return;
    }
    std::sort(collected.begin(), collected.end());
    SubmitDecode(file, collected);
    m_anim_state = kCspriteAnimDecoding;
}

bool CCResCsprite::PartialBuild(const std::vector<TexDecoder::TextureDecoderResult>& results) {
    for (const TexDecoder::TextureDecoderResult& result : results) {
        CCTexture2D* texture = nullptr;
        // The index leaves the in-flight set before the texture is made, so a failed picture is
        // not left marked as in flight.
        m_in_flight.erase(result.id);
        if (!MakeTexture(result, &texture)) return false;
        auto old = m_partial_textures.find(result.id);
        // A texture decoded again replaces the held one, whose reference is released.
        if (old != m_partial_textures.end()) old->second->release();
        m_partial_textures[result.id] = texture;
    }
    if (!m_index_file) return true;
    const CspriteFile& file = *m_index_file;
    for (auto it = m_requests.begin(); it != m_requests.end();) {
        // The name is copied, since the request it came from is erased while it is still needed.
        const std::string name = *it;
        auto indexed = m_anim_index.find(name);
        if (indexed == m_anim_index.end() || m_animations.count(name)) {
            it = m_requests.erase(it);
            continue;
        }
        const FileEmbedSpriteInfo& record = file.sprites[indexed->second];
        bool ready = true;
        // A record without frames is always ready and builds an empty animation.
        for (const FileEmbedFrameInfo& frame : record.frames)
            if (!m_partial_textures.count(frame.textureIndex)) ready = false;
        // Which way to build follows the names as text: a name holding the
        // record's name is the plain one (so run_m of run is unmirrored), one
        // holding only the mirrored name is the mirror.
        int how = -1;  // 0 plain, 1 mirrored
        if (name.find(record.name) != std::string::npos) {
            how = 0;
        } else if (record.mirrored && name.find(record.mirrorName) != std::string::npos) {
            how = 1;
        } else {
            auto alias = m_aliases.find(name);
            if (alias != m_aliases.end()) {
                if (alias->second.find(record.name) != std::string::npos) {
                    how = 0;
                } else if (record.mirrored && alias->second.find(record.mirrorName) != std::string::npos) {
                    how = 1;
                }
            }
        }
        // A request not yet buildable stays in the set for a later decode.
        if (!ready || how < 0) {
            ++it;
            continue;
        }
        Register(name, BuildAnimation(record, how == 1, m_partial_textures));
        m_sort_point = CCPoint(record.sortX, record.sortY);
        auto segment = m_segments.find(name);
        if (segment != m_segments.end()) ApplySegment(segment->second, name);
        // A name this resource requested on its own behalf is queued for delayed release once
        // built, so it does not stay held.
        if (m_unheld_requests.erase(name)) RemoveBackAnimatinByName(name);
        it = m_requests.erase(it);
    }
    // The resource counts as present only when every request has been served.
    if (m_requests.empty()) m_anim_state = kCspriteAnimPresent;
    return true;
}

void CCResCsprite::OnDecodeCompleted(uint32_t id, const std::vector<TexDecoder::TextureDecoderResult>& results,
                                     bool allOk) {
    // The id is dropped before anything else, so the checks on m_decodes below see this decode as
    // finished.
    m_decodes.erase(id);
    if (!allOk) {
        CCLog(kLogError, "Csprite decode is not all suc! name is [%s]", GetResName().c_str());
        return Fail(nullptr);
    }
    if (m_type == kCspriteTypeImage) {
        if (!PlainBuild(results)) {
            CCLog(kLogError, "Csprite decode is not all suc! name is [%s]", GetResName().c_str());
            return Fail(nullptr);
        }
        SetCurrentState(kResStateOk);
        NotifyLoadFinish();
        return;
    }
    if (m_anim_state == kCspriteAnimWhole) {
        CspriteFile file;
        // Whole mode keeps no parsed file, so the held bytes are parsed again to build.
        if (!ParseHeld(&file)) return Fail("refused csprite file");
        WholeBuild(file, results);
        // WholeBuild reports failure only through Fail, so the error state is checked before
        // success is set.
        if (IsError()) return;
        SetCurrentState(kResStateOk);
        NotifyLoadFinish();
        return;
    }
    if (!PartialBuild(results)) {
        CCLog(kLogError, "Csprite decode is not all suc! name is [%s]", GetResName().c_str());
        return Fail(nullptr);
    }
    if (m_anim_state == kCspriteAnimDecoding && m_in_flight.empty() && !m_requests.empty()) {
        // Requests that came in while this decode ran may need more textures.
        CspriteFile file;
        if (ParseHeld(&file)) PartialPresent(file);
        // A new decode was submitted, or the parse failed; either way listeners are notified only
        // once the requests are built.
        if (m_anim_state != kCspriteAnimPresent) return;
    }
    if (m_anim_state == kCspriteAnimPresent) NotifyLoadFinish();
}

bool CCResCsprite::ReadyForWholeRequest() {
    // A resource in the air answers at once; one that is whole or not presenting cannot serve a
    // whole request here.
    if (IsInAir()) return true;
    if (m_anim_state == kCspriteAnimWhole || GetCurrentState() != kResStatePresenting) return false;
    // A decode in flight notifies every listener when it has built what
    // was asked.
    if (!m_decodes.empty()) return false;
    if (!m_partial_textures.empty() || !m_index_file || m_index_file->sprites.empty()) return true;
    // A record's own name always builds (plain), where a mirrored name or an
    // alias might not.
    std::string first = m_index_file->sprites.front().name;
    // The smallest record name is chosen: with records "walk", "idle" and "run", "idle" is
    // requested.
    for (const FileEmbedSpriteInfo& record : m_index_file->sprites) first = std::min(first, record.name);
    // Marked unheld, the name is queued for delayed release once built, so this probe keeps
    // nothing alive.
    m_unheld_requests.insert(first);
    AddAnimatinPresentRequest(first);
    CspriteFile file;
    if (ParseHeld(&file)) PartialPresent(file);
    // Built at once (its textures were held after all) or failed: answer now.
    return m_decodes.empty();
}

// ---- delayed release

void CCResCsprite::RemoveBackAnimatinByName(const std::string& name) {
    auto found = m_animations.find(name);
    // Only an animation whose sole holder is this resource is queued; any outside holder keeps it.
    if (found == m_animations.end() || found->second->retainCount() >= 2) return;
    // The due time is the engine time plus the release delay: at 1000 with a delay of 5000, it
    // falls due at 5000 + 1000 = 6000.
    const uint32_t due = ResObjManager::GetEngTimeI() + GetDelayReleaseTime();
    if (CCResCspriteManager* manager = dynamic_cast<CCResCspriteManager*>(GetManager()))
        manager->AddAToAnimatonTimedAReleaseQueue(this, due);
    // Queuing a name again replaces its due time with the later one.
    m_pending_releases[name] = due;
}

void CCResCsprite::DelayDeleteAnimatinClean(uint32_t now) {
    std::vector<std::string> due;
    // Due names are collected and removed from the queue before anything is released.
    for (auto it = m_pending_releases.begin(); it != m_pending_releases.end();) {
        if (it->second <= now) {
            due.push_back(it->first);
            it = m_pending_releases.erase(it);
        } else {
            ++it;
        }
    }
    std::set<uint32_t> textures;
    for (const std::string& name : due) {
        auto found = m_animations.find(name);
        // An animation retained again since it was queued is kept.
        if (found == m_animations.end() || found->second->retainCount() >= 2) continue;
        found->second->release();
        m_animations.erase(found);
        auto range = m_anim_textures.equal_range(name);
        // Textures are gathered as a set, so one shared by several released names is checked once.
        for (auto it = range.first; it != range.second; ++it) textures.insert(it->second);
    }
    for (uint32_t index : textures) {
        auto found = m_partial_textures.find(index);
        // A texture still held elsewhere, such as by a live animation's frames, keeps its retain
        // count at two or more and stays.
        if (found == m_partial_textures.end() || found->second->retainCount() >= 2) continue;
        found->second->release();
        m_partial_textures.erase(found);
    }
    // Logs textures left behind once no animation remains.
    if (m_animations.empty() && !m_partial_textures.empty())
        CCLog(kLogDebug, "DelayDeleteAnimatinClean waring %s", GetResName().c_str());
}

}  // namespace kite
