// CCResCsprite: the resource object of one image file, a csprite package or
// a plain image (png, jpg, jpeg, tiff, bmp, tga; the extension after the last
// '.', case-sensitive). The resource service reads the bytes; the resource
// hands the embedded pictures to the texture decoder as one request, and on
// its hand-out builds textures, sprite frames and named animations.
//
// Two ways of loading a package:
//   whole file   every texture, every animation, mirrors, aliases and
//                segment layouts at once; load state ok.
//   partial      only the animations asked for (AddAnimatinPresentRequest),
//                decoding only the textures they use, each at most once while
//                held. The load state stays presenting; the animation state
//                says where it is:
//                  1 index built ─ request ─► 2 decoding ─► 3 all asked present
//                Animations nobody holds go after the delay (5 s of engine
//                time), with the textures no other animation uses.
//                A request for the whole file is answered from what partial
//                mode has decoded (the first texture is the partial one of
//                the smallest index) once no decode is in flight; with
//                nothing decoded, the animation whose name sorts first is
//                decoded for it. The load state never leaves presenting, so
//                such a request would otherwise wait for a load that never
//                comes, and with it whatever its listener holds.
//
//   names: decode request i "<path>_embed_tex_<i>", texture i "<path><i>"
//
// A plain PNG whose name ends in "_a.png" is data, not colour: a terrain
// blend image, each channel one layer's weight. It is decoded with straight
// channels (a premultiplied decode would scale the other weights by the
// alpha one) and made into an RGBA8888 texture whatever the default alpha
// format (16 bits would keep 4 bits a weight); the texture says it is not
// premultiplied, so a sprite showing it blends it as straight colour.
//
// The partial index is a copy of the parsed package (never pointers into the
// held bytes) and is dropped with them. A failed decode, or a picture no
// texture can be made of (a side above the GL maximum), drops everything,
// marks the resource failed and tells its listeners.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/decoda/TexDecoder.h"
#include "kite/resource/CCResObject.h"
#include "kite/textures/CCCspriteFormat.h"

namespace kite {

class CCAnimation;
class CCTexture2D;
class ResObjManager;

enum CCResCspriteType {
    kCspriteTypeUnknown = 0,
    kCspriteTypePackage = 1,
    kCspriteTypeImage = 2,
};

enum CCResCspriteAnimState {
    kCspriteAnimWhole = 0,
    kCspriteAnimIndexed = 1,
    kCspriteAnimDecoding = 2,
    kCspriteAnimPresent = 3,
};

class CCResCsprite : public ResObj {
public:
    KITE_MEM_POOL_DECLARE();

    CCResCsprite(const char* path, ResObjManager* manager);
    ~CCResCsprite() override;

    // A user's reference goes through the release decision.
    using ResObj::release;
    void release() override { ResObj::release(false); }
    void retain() override { ResObj::retain(); }

    void PresentImpl() override {}
    void DepresentImpl() override;
    void PresentImplAsync() override;
    void AbortPresentImpl() override;
    void SubReatin(const std::string& name) override;
    void SubRelease(const std::string& name) override;
    bool ReadyForWholeRequest() override;

    // Whole file: loaded; partial: not failed.
    bool IsOk() const;
    CCTexture2D* GetFirstTexture2D();
    // The animation whose name sorts first.
    CCAnimation* GetFirstAnimation();
    CCAnimation* GetAnimationByName(const std::string& name);
    const CCPoint& GetSortPoint() const { return m_sort_point; }
    double getResScale() const { return m_res_scale; }
    void setResScale(double scale) { m_res_scale = scale; }
    int GetResCspriteType() const { return m_type; }
    int GetAnimationState() const { return m_anim_state; }

    void AddAnimatinPresentRequest(const std::string& name);
    bool IsAnimatinPresented(const std::string& name) const { return m_animations.count(name) != 0; }
    bool IsAnimatinPresenting(const std::string& name) const { return m_requests.count(name) != 0; }
    // Schedules the animation's release after the delay when only the
    // resource holds it.
    void RemoveBackAnimatinByName(const std::string& name);
    // Releases the animations whose time is not after `now` (engine ms).
    void DelayDeleteAnimatinClean(uint32_t now);

    // The decoder's hand-out of the request `id`.
    void OnDecodeCompleted(uint32_t id, const std::vector<TexDecoder::TextureDecoderResult>& results, bool allOk);

    // For tests and tools: what is held.
    size_t TextureCount() const { return m_textures.size() + m_partial_textures.size(); }
    std::vector<std::string> AnimationNames() const;
    // Decode requests in flight (partial requests may overlap).
    size_t DecodesInFlight() const { return m_decodes.size(); }

private:
    void Fail(const char* why);
    void DropBuilt();
    void SubmitDecode(const CspriteFile& file, const std::vector<uint32_t>& indices);
    void EndDecode(TexDecoder* decoder);
    bool MakeTexture(const TexDecoder::TextureDecoderResult& result, CCTexture2D** out);
    CCAnimation* BuildAnimation(const FileEmbedSpriteInfo& record, bool mirrored,
                                const std::map<uint32_t, CCTexture2D*>& textures);
    void Register(const std::string& name, CCAnimation* animation);
    void ApplySegment(const FileSegInfo& segment, const std::string& name);
    void WholeBuild(const CspriteFile& file, const std::vector<TexDecoder::TextureDecoderResult>& results);
    bool PlainBuild(const std::vector<TexDecoder::TextureDecoderResult>& results);
    void PartialPresent(const CspriteFile& file);
    bool PartialBuild(const std::vector<TexDecoder::TextureDecoderResult>& results);
    void BuildIndex(const CspriteFile& file);
    bool ParseHeld(CspriteFile* file);

    // Every decode request in flight, so that an unload or the end aborts
    // them all and no hand-out reaches a resource that is gone.
    std::set<uint32_t> m_decodes;
    double m_res_scale = 1.0;
    std::vector<CCTexture2D*> m_textures;
    std::map<std::string, CCAnimation*> m_animations;
    std::map<uint32_t, CCTexture2D*> m_partial_textures;
    std::set<uint32_t> m_in_flight;
    std::set<std::string> m_requests;
    int m_anim_state = kCspriteAnimWhole;
    std::map<std::string, std::string> m_aliases;
    std::map<std::string, uint32_t> m_anim_index;
    std::multimap<std::string, uint32_t> m_anim_textures;
    std::map<std::string, FileSegInfo> m_segments;
    std::map<std::string, uint32_t> m_pending_releases;
    int m_type = kCspriteTypeUnknown;
    // A blend image (see the banner).
    bool m_data_image = false;
    CCPoint m_sort_point;
    // The parsed package of the partial index, dropped with the bytes.
    std::unique_ptr<CspriteFile> m_index_file;
    // Animations asked for only so that a whole-file request has a texture
    // to take; nobody holds them, so they go after the delay once built.
    std::set<std::string> m_unheld_requests;
};

// The decoder's listener of one request of a resource.
class CSpriteTexDecodeListner final : public TexDecoder::Listner {
public:
    explicit CSpriteTexDecodeListner(CCResCsprite* resource) : m_resource(resource) {}
    void OnDecodeCompleted(const std::vector<TexDecoder::TextureDecoderResult>& results, bool allOk) override {
        m_resource->OnDecodeCompleted(m_id, results, allOk);
    }
    void Free() override { delete this; }
    void SetId(uint32_t id) { m_id = id; }

private:
    CCResCsprite* m_resource;
    uint32_t m_id = 0;
};

}  // namespace kite
