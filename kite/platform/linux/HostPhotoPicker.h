// HostPhotoPicker: the photo picker screens on Linux, where the system has
// none. With a picture source file the photo library "shows" and, on the next
// frame, picks that picture as if the player had edited it (no cropping),
// stores it as a JPEG in the cache folder and reports to ImagePicker. There
// is never a camera. Diagnostics go to standard error, standing in for the
// system log.
#pragma once

#include <ctime>
#include <functional>
#include <string>

#include "kite/platform/linux/ImagePicker.h"

namespace kite {

class HostPhotoPicker : public PickerScreens {
public:
    // `covered(true)` when a full-screen picker opens over the game (phone
    // idiom) and `covered(false)` when it closes; a tablet shows the picker
    // as a popover and never covers the game.
    HostPhotoPicker(std::string sourceFile, std::string cacheFolder, bool phoneIdiom,
                    std::function<void(bool covered)> covered = nullptr);

    bool openPhotoLibrary() override;
    bool openCamera() override;

    // The host's frame: finishes a pick in progress, naming the file by
    // `now` (seconds since 1970).
    void Pump(std::time_t now);

    bool picking() const { return m_bPicking; }

private:
    std::string m_sourceFile;
    std::string m_cacheFolder;
    bool m_bPhone;
    std::function<void(bool)> m_covered;
    bool m_bPicking = false;
};

}  // namespace kite
