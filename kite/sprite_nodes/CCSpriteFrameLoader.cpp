#include "kite/sprite_nodes/CCSpriteFrameLoader.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "kite/platform/CCCommon.h"
#include "kite/resource/CCResCspriteLoader.h"
#include "kite/resource/CCResService.h"
#include "kite/sprite_nodes/CCResCsprite.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"
#include "kite/sprite_nodes/CCSpriteFrameCache.h"

namespace kite {

KITE_MEM_POOL_DEFINE(CCSpriteFrameLoader, 8);

namespace {

// A decimal integer as atoi reads it (leading number, else 0), held to the
// int range.
int DecimalInt(const std::string& text) {
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

// Carries the XML's arrival back to the loader. The service owns it from the
// request on and ends it with Free; the loader cuts it off when it goes
// first.
class CCSpriteFrameLoader::FileListener final : public IResourceLoadListner {
public:
    explicit FileListener(CCSpriteFrameLoader* loader) : m_loader(loader) {}
    void Detach() { m_loader = nullptr; }

    // Runs on the resource worker: the bytes are parsed on the main thread.
    void ParserResource(ResLoadInfo&) override {}
    void OperationCompleted(uint64_t handle, ResLoadInfo& info) override {
        CCSpriteFrameLoader* loader = TakeLoader();
        if (loader) loader->OnSpriteFrameFileFinish(handle, info);
    }
    // Without a completion first the request was dropped (the service
    // stopped): the load has failed.
    void Free() override {
        CCSpriteFrameLoader* loader = TakeLoader();
        delete this;
        if (loader) {
            CCLog(kLogError, "CCSpriteFrameLoader: the request for %s ended without a result",
                  loader->m_strFileName.c_str());
            loader->Tell(false);
        }
    }

private:
    // The request is over once either call comes: there is nothing left
    // for the loader's end to abort.
    CCSpriteFrameLoader* TakeLoader() {
        CCSpriteFrameLoader* loader = m_loader;
        m_loader = nullptr;
        if (loader) loader->m_pFileListener = nullptr;
        return loader;
    }
    CCSpriteFrameLoader* m_loader;
};

// Carries the image's arrival back to the loader; the csprite manager owns
// it and ends it with Free.
class CCSpriteFrameLoader::TextureListener final : public ResObj::Listner {
public:
    explicit TextureListener(CCSpriteFrameLoader* loader) : m_loader(loader) {}
    void Detach() { m_loader = nullptr; }

    void OnPreparedCompleted(ResObj* object) override {
        // Anything but a csprite resource is no answer; Free then ends the
        // load as failed.
        CCResCsprite* csprite = dynamic_cast<CCResCsprite*>(object);
        if (!csprite) return;
        CCSpriteFrameLoader* loader = TakeLoader();
        // A resource that failed has no texture to give.
        if (loader) loader->OnTextureFinish(csprite->IsOk() ? csprite->GetFirstTexture2D() : nullptr);
    }
    // Without a completion first the load was dropped (no manager, or the
    // manager went): the load has failed.
    void Free() override {
        CCSpriteFrameLoader* loader = TakeLoader();
        delete this;
        if (loader) loader->OnTextureFinish(nullptr);
    }

private:
    CCSpriteFrameLoader* TakeLoader() {
        CCSpriteFrameLoader* loader = m_loader;
        m_loader = nullptr;
        if (loader) loader->m_pTextureListener = nullptr;
        return loader;
    }
    CCSpriteFrameLoader* m_loader;
};

CCSpriteFrameLoader* CCSpriteFrameLoader::create(const char* file, ISpriteFrameLoadCallBack* callback, bool batch) {
    CCSpriteFrameLoader* loader = new CCSpriteFrameLoader();
    loader->setBatchFlag(batch);
    // Autoreleased first: a step that fails at once may tell the callback,
    // which may let the loader go.
    loader->autorelease();
    if (!loader->init(file, callback)) return nullptr;
    return loader;
}

CCSpriteFrameLoader::CCSpriteFrameLoader() : m_strImageSetName("Undefine") {}

CCSpriteFrameLoader::~CCSpriteFrameLoader() {
    if (m_pFileListener) {
        m_pFileListener->Detach();
        m_pFileListener = nullptr;
        if (g_sharedResService) g_sharedResService->AbortAsyncLoad(m_uRequestHandle);
    }
    m_uRequestHandle = 0;
    if (m_pTextureListener) {
        m_pTextureListener->Detach();
        m_pTextureListener = nullptr;
    }
    // Cancels the image load if it is still on its way; its listener is
    // cut off already and only frees itself.
    delete m_pTextureLoader;
    m_pTextureLoader = nullptr;
    if (ISpriteFrameLoadCallBack* callback = m_pCallback) {
        m_pCallback = nullptr;
        callback->Free();
    }
    m_images.clear();
}

bool CCSpriteFrameLoader::init(const char* file, ISpriteFrameLoadCallBack* callback) {
    m_strFileName = file ? file : "";
    m_pCallback = callback;
    startLoadSpriteFrameFile();
    return true;
}

void CCSpriteFrameLoader::Tell(bool success, CCTexture2D* texture) {
    if (m_bTold) return;
    m_bTold = true;
    if (!m_pCallback) return;
    retain();
    if (success && m_bBatch)
        m_pCallback->OnSpriteFrameTextureFinish(texture);
    else
        m_pCallback->OnSpriteFrameLoadFinish(success);
    release();
}

void CCSpriteFrameLoader::startLoadSpriteFrameFile() {
    if (m_uRequestHandle != 0) {
        CCLog(kLogError, "CCSpriteFrameLoader: %s is requested already", m_strFileName.c_str());
        Tell(false);
        return;
    }
    FileListener* listener = new FileListener(this);
    m_pFileListener = listener;
    m_uRequestHandle = ResService::sharedResService()->RequestAsyncLoad(m_strFileName.c_str(), listener, kLoadPriority,
                                                                        RES_REQUEST_LOCAL, 0, "");
}

void CCSpriteFrameLoader::OnSpriteFrameFileFinish(uint64_t handle, ResLoadInfo& info) {
    (void)handle;
    if (m_bTold) return;
    if (info.load_result != kResLoadOk) {
        CCLog(kLogError, "CCSpriteFrameLoader: %s could not be read (result %d)", m_strFileName.c_str(),
              info.load_result);
        Tell(false);
        return;
    }
    parseWithData(reinterpret_cast<const char*>(info.data),
                  info.data && info.data_len > 0 ? static_cast<unsigned int>(info.data_len) : 0u);
}

void CCSpriteFrameLoader::parseWithData(const char* data, unsigned int length) {
    CCSAXParser parser;
    if (!parser.init("UTF-8")) {
        Tell(false);
        return;
    }
    parser.setDelegator(this);
    // What a broken document delivered before its fault is no image set to
    // trust: half its images, or a texture of a name cut short.
    if (!data || length == 0 || !parser.parse(data, length)) {
        CCLog(kLogError, "CCSpriteFrameLoader: %s is not well-formed XML; nothing registered", m_strFileName.c_str());
        m_images.clear();
        Tell(false);
        return;
    }
    startLoadTextureFile();
}

void CCSpriteFrameLoader::startLoadTextureFile() {
    if (m_bTextureRequested) {
        CCLog(kLogError, "CCSpriteFrameLoader: the image of %s is requested already", m_strFileName.c_str());
        Tell(false);
        return;
    }
    m_bTextureRequested = true;
    if (m_strImageFile.empty()) {
        CCLog(kLogError, "CCSpriteFrameLoader: the image set %s names no image file", m_strFileName.c_str());
        Tell(false);
        return;
    }
    // The listener may be freed inside the loader's construction (no
    // manager), which reports the failure and may let this loader go.
    retain();
    TextureListener* listener = new TextureListener(this);
    m_pTextureListener = listener;
    m_pTextureLoader = new CCResCspriteLoader(m_strImageFile, listener, kLoadPriority);
    release();
}

void CCSpriteFrameLoader::OnTextureFinish(CCTexture2D* texture) {
    if (m_bTold) return;
    if (!texture) {
        CCLog(kLogError, "CCSpriteFrameLoader: the image %s of %s gave no texture", m_strImageFile.c_str(),
              m_strFileName.c_str());
        Tell(false);
        return;
    }
    CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    for (const auto& entry : m_images) {
        const ImageInfo& image = entry.second;
        const std::string name = "set:" + m_strImageSetName + " image:" + image.name;
        cache->addSpriteFrame(CCSpriteFrame::createWithTexture(texture, image.rect, image.innerRect), name.c_str());
    }
    Tell(true, texture);
}

void CCSpriteFrameLoader::startElement(void*, const char* name, const char** atts) {
    if (!name) return;
    std::map<std::string, std::string> attributes;
    for (size_t i = 0; atts && atts[i] && atts[i + 1]; i += 2) attributes.emplace(atts[i], atts[i + 1]);
    auto text = [&](const char* key) {
        auto found = attributes.find(key);
        return found == attributes.end() ? std::string() : found->second;
    };

    if (std::strcmp(name, "Imageset") == 0) {
        m_strImageSetName = text("Name");
        m_strImageFile = text("Imagefile");
        return;
    }
    const bool image = std::strcmp(name, "Image") == 0;
    const bool frame = std::strcmp(name, "ImageFrame") == 0;
    if (!image && !frame) return;
    ImageInfo info;
    info.type = frame ? 1 : 0;
    info.name = text("Name");
    info.rect = CCRect(static_cast<float>(DecimalInt(text("XPos"))), static_cast<float>(DecimalInt(text("YPos"))),
                       static_cast<float>(DecimalInt(text("Width"))), static_cast<float>(DecimalInt(text("Height"))));
    info.innerRect = frame ? CCRectFromString(text("InnerRect").c_str()) : CCRect();
    m_images.emplace(info.name, info);
}

}  // namespace kite
