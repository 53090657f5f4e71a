// ImagePicker: lets scripts ask the player for a picture and learn the file
// it was stored in, and re-encodes a stored picture as a smaller JPEG.
//
// The picker screens belong to the root view controller registered with
// CCApplication (see RootViewServices in CCDevice.h), which reports a pick
// through OnPickFinish. Main thread only.
#pragma once

#include <string>

namespace kite {

class CCString;

// The picker screens the service asks for. Each answer is true when the
// screen is shown; a shown screen later reports through
// ImagePicker::OnPickFinish, or not at all when the player cancels.
class PickerScreens {
public:
    virtual ~PickerScreens() = default;
    virtual bool openPhotoLibrary() = 0;
    virtual bool openCamera() = 0;
};

class ImagePicker {
public:
    static ImagePicker* Instance();
    static void Free();

    // Store the handler (releasing an earlier, different one) and ask the
    // registered root view controller for the screen; false when it cannot
    // be shown or no controller is registered, the handler kept anyway.
    bool OpenPhotoLibrary(int nHandler);
    bool OpenCamera(int nHandler);

    // `fileName` is relative to the cache folder, empty when nothing was
    // stored. Calls the handler, which stays stored.
    void OnPickFinish(bool saved, const char* fileName);

    // Scales the source down so its longer side fits its limit and writes it
    // to the target as JPEG at quality / 100. False when the source cannot be
    // loaded, the result would have a side of 0 or above 8192 pixels, or the
    // JPEG cannot be encoded or written.
    static bool ResizeJpegImage(CCString* source, CCString* target, int maxWidth, int maxHeight,
                                int quality);

    int scriptHandler() const { return m_nScriptHandler; }

private:
    ImagePicker() = default;
    ~ImagePicker();
    void StoreHandler(int nHandler);

    int m_nScriptHandler = 0;
};

// The size ResizeJpegImage gives a picture of width x height.
void FitPictureSize(int width, int height, int maxWidth, int maxHeight, int* outWidth,
                    int* outHeight);

}  // namespace kite
