#include "kite/platform/linux/ImagePicker.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "enginesrc/common/syspath.h"
#include "kite/cocoa/CCString.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/linux/CCDevice.h"
#include "kite/platform/linux/ImageCodec.h"
#include "kite/resource/CCResService.h"
#include "kite/script_support/CCScriptSupport.h"

namespace kite {

namespace {

ImagePicker* s_picker = nullptr;

// The largest side ResizeJpegImage writes: four times a tablet's screen, and
// 256 MiB for the scaled bitmap.
const int kMaxResizedSide = 8192;

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

ImagePicker* ImagePicker::Instance() {
    if (!s_picker) s_picker = new ImagePicker();
    return s_picker;
}

void ImagePicker::Free() {
    delete s_picker;
    s_picker = nullptr;
}

// The handler goes with the picker: nothing can call it any more, and a
// script that frees and makes the picker again must not pile them up.
ImagePicker::~ImagePicker() {
    if (m_nScriptHandler) RemoveScriptHandler(m_nScriptHandler);
}

void ImagePicker::StoreHandler(int nHandler) {
    // A replaced handler would otherwise stay referenced by the script engine
    // for the rest of the run.
    if (m_nScriptHandler && m_nScriptHandler != nHandler) RemoveScriptHandler(m_nScriptHandler);
    if (nHandler == 0) std::fprintf(stderr, "ImagePicker: no script handler given\n");
    m_nScriptHandler = nHandler;
}

bool ImagePicker::OpenPhotoLibrary(int nHandler) {
    StoreHandler(nHandler);
    RootViewServices* root = RegisteredRootView();
    if (!root) {
        std::fprintf(stderr, "ImagePicker: photo library unavailable on Linux (no root view controller)\n");
        return false;
    }
    return root->openPhotoLibrary();
}

bool ImagePicker::OpenCamera(int nHandler) {
    StoreHandler(nHandler);
    RootViewServices* root = RegisteredRootView();
    if (!root) {
        std::fprintf(stderr, "ImagePicker: camera unavailable on Linux (no root view controller)\n");
        return false;
    }
    return root->openCamera();
}

void ImagePicker::OnPickFinish(bool saved, const char* fileName) {
    CallScriptHandler(m_nScriptHandler, "ImagePicker::OnPickFinish", "bs", int(saved), fileName ? fileName : "");
}

void FitPictureSize(int width, int height, int maxWidth, int maxHeight, int* outWidth,
                    int* outHeight) {
    if (width <= maxWidth && height <= maxHeight) {
        *outWidth = width;
        *outHeight = height;
    } else if (width > height) {
        *outWidth = maxWidth;
        *outHeight = static_cast<int>(static_cast<float>(height) * static_cast<float>(maxWidth) /
                                      static_cast<float>(width));
    } else {
        *outWidth = static_cast<int>(static_cast<float>(width) * static_cast<float>(maxHeight) /
                                     static_cast<float>(height));
        *outHeight = maxHeight;
    }
}

bool ImagePicker::ResizeJpegImage(CCString* source, CCString* target, int maxWidth, int maxHeight,
                                  int quality) {
    if (!source || !target) {
        CCLog(kLogError, "ResizeJpegImage: missing file name");
        return false;
    }
    ResService* res = ResService::sharedResService();
    const std::string from = res->GetAbsolutePath(source->getCString());
    const std::string to = res->GetAbsolutePath(target->getCString());
    std::string folder = to;
    if (SysPath::Up(folder) && !folder.empty()) SysPath::CreateDir(folder.c_str());

    std::vector<uint8_t> bytes;
    DecodedPicture picture;
    if (!ReadWholeFile(from, &bytes) || !DecodePicture(bytes.data(), bytes.size(), &picture)) {
        CCLog(kLogError, "ResizeJpegImage: cannot load %s", from.c_str());
        return false;
    }
    int width = 0;
    int height = 0;
    FitPictureSize(int(picture.width), int(picture.height), maxWidth, maxHeight, &width, &height);
    // Only the longer side is fitted, so a limit on the other side can ask
    // for a picture far larger than the source; its bitmaps would not fit in
    // memory.
    if (width <= 0 || height <= 0 || width > kMaxResizedSide || height > kMaxResizedSide) {
        CCLog(kLogError, "ResizeJpegImage: %s would be %dx%d", from.c_str(), width, height);
        return false;
    }

    const size_t count = size_t(width) * size_t(height);
    std::vector<uint8_t> rgba(count * 4);
    ScaleRGBABilinear(picture.pixels.get(), picture.width, picture.height, rgba.data(),
                      uint32_t(width), uint32_t(height));
    // Drawn onto an empty (black) bitmap: transparent parts turn dark.
    if (picture.hasAlpha) PremultiplyRGBA(rgba.data(), count);
    std::vector<uint8_t> rgb(count * 3);
    for (size_t i = 0; i < count; ++i) {
        rgb[i * 3] = rgba[i * 4];
        rgb[i * 3 + 1] = rgba[i * 4 + 1];
        rgb[i * 3 + 2] = rgba[i * 4 + 2];
    }
    int jpegQuality = quality < 1 ? 1 : (quality > 100 ? 100 : quality);
    std::vector<uint8_t> jpeg;
    if (!EncodeJpeg(rgb.data(), uint32_t(width), uint32_t(height), jpegQuality, &jpeg)) {
        CCLog(kLogError, "ResizeJpegImage: cannot encode %s", to.c_str());
        return false;
    }
    if (!WriteFileAtomically(to, jpeg.data(), jpeg.size())) {
        CCLog(kLogError, "ResizeJpegImage: cannot write %s", to.c_str());
        return false;
    }
    return true;
}

}  // namespace kite
