// CCSpriteFrameLoader: turns an XML image set (one image file and named
// rectangles in it) into sprite frames, asynchronously, and tells its
// caller once.
//
//   <Imageset Name="S" Imagefile="ui/s.png">
//     <Image Name="a" XPos="0" YPos="0" Width="16" Height="8"/>
//     <ImageFrame Name="b" XPos=".." ... InnerRect="{{x,y},{w,h}}"/>
//   </Imageset>
//
//   create ─► XML through the resource service (0xFFE1) ─► SAX parse
//          ─► image file through a csprite loader (0xFFE1)
//          ─► frames "set:S image:a" into the sprite frame cache, in the
//             byte order of the image names ─► caller told
//
// The caller hears exactly one of OnSpriteFrameLoadFinish(true) (frames
// registered), OnSpriteFrameTextureFinish (frames registered, batch flag
// on) or OnSpriteFrameLoadFinish(false): a second start of a step, an XML
// load that failed, XML that does not parse, an image set naming no image
// file, or an image that gives no texture. Nothing is registered on a
// failure. Free comes last, from the loader's destructor.
//
// Lifetime: `create` answers an autoreleased loader, and the steps in
// flight do not hold it, so the caller retains it until told. Releasing it
// earlier abandons the XML request and the image load; the caller then
// gets only Free. The caller may release the loader from inside its
// callback.
//
// Attributes: the first of a repeated name counts; a missing number reads
// 0. A repeated image name keeps the first image. The set is named
// "Undefine" until an "Imageset" element names it.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/CCObject.h"
#include "kite/platform/CCSAXParser.h"

namespace kite {

class CCResCspriteLoader;
class CCTexture2D;
struct ResLoadInfo;

class ISpriteFrameLoadCallBack {
public:
    virtual void OnSpriteFrameLoadFinish(bool success) = 0;
    virtual void OnSpriteFrameTextureFinish(CCTexture2D* texture) = 0;
    // The loader is done with the callback.
    virtual void Free() = 0;

protected:
    ~ISpriteFrameLoadCallBack() = default;
};

class CCSpriteFrameLoader : public CCObject, public CCSAXDelegator {
public:
    KITE_MEM_POOL_DECLARE();

    struct ImageInfo {
        int type = 0;  // 0 "Image", 1 "ImageFrame"
        std::string name;
        CCRect rect;       // points
        CCRect innerRect;  // points; zero for "Image"
    };

    // The priority of both loads.
    static constexpr uint16_t kLoadPriority = 0xFFE1;

    // Autoreleased; the XML request is on its way.
    static CCSpriteFrameLoader* create(const char* file, ISpriteFrameLoadCallBack* callback, bool batch);

    CCSpriteFrameLoader();
    ~CCSpriteFrameLoader() override;

    bool init(const char* file, ISpriteFrameLoadCallBack* callback);
    void setBatchFlag(bool batch) { m_bBatch = batch; }

    // The steps; each runs once, and a second start reports failure.
    void startLoadSpriteFrameFile();
    void OnSpriteFrameFileFinish(uint64_t handle, ResLoadInfo& info);
    void parseWithData(const char* data, unsigned int length);
    void startLoadTextureFile();
    void OnTextureFinish(CCTexture2D* texture);

    void startElement(void* ctx, const char* name, const char** atts) override;
    void endElement(void*, const char*) override {}
    void textHandler(void*, const char*, int) override {}

    const std::string& getImageSetName() const { return m_strImageSetName; }
    const std::string& getImageFile() const { return m_strImageFile; }
    const std::map<std::string, ImageInfo>& getImages() const { return m_images; }

private:
    class FileListener;
    class TextureListener;

    // Tells the callback the outcome, once; later outcomes are dropped. The
    // loader holds itself meanwhile: the callback may release it, and it
    // goes once the call has returned.
    void Tell(bool success, CCTexture2D* texture = nullptr);

    std::string m_strFileName;
    ISpriteFrameLoadCallBack* m_pCallback = nullptr;
    uint64_t m_uRequestHandle = 0;
    std::string m_strImageFile;
    CCResCspriteLoader* m_pTextureLoader = nullptr;
    bool m_bTextureRequested = false;
    std::string m_strImageSetName;
    bool m_bBatch = false;
    bool m_bTold = false;
    std::map<std::string, ImageInfo> m_images;
    // The listeners still on their way, so the loader's end can cut them
    // off; each clears its entry when it is done with the loader.
    FileListener* m_pFileListener = nullptr;
    TextureListener* m_pTextureListener = nullptr;
};

}  // namespace kite
