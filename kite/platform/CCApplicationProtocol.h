// CCApplicationProtocol: what the platform shell and the engine ask of the
// game's application class.
//
// The application class (AppDelegate) implements the three launch and
// lifecycle handlers; CCApplication supplies the interval, language and
// platform answers. Every other operation has a harmless default, so a
// minimal application needs only the three handlers.
//
// The engine sits below the host, so it reaches the application only through
// this protocol: the host's application object registers itself here when it
// is made (setSharedApplication), and the director asks it for the display
// link's interval, the folders, the device's memory and processor figures and
// the final release. Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace kite {

// The language codes the scripts know. Korean answers 7, which has no
// script constant of its own.
enum ccLanguageType : int {
    kLanguageEnglish = 0,
    kLanguageChinese = 1,
    kLanguageFrench = 2,
    kLanguageItalian = 3,
    kLanguageGerman = 4,
    kLanguageSpanish = 5,
    kLanguageRussian = 6,
};

enum TargetPlatform : int {
    kTargetWindows = 0,
    kTargetLinux = 1,
    kTargetMacOS = 2,
    kTargetAndroid = 3,
    kTargetIphone = 4,
    kTargetIpad = 5,
    kTargetBlackBerry = 6,
};

class CCApplicationProtocol {
public:
    virtual ~CCApplicationProtocol() {}

    // The registered application object, null before one registered.
    static CCApplicationProtocol* sharedApplication();
    // Registers the application object; null forgets it.
    static void setSharedApplication(CCApplicationProtocol* pApplication);

    // The launch handler: starts the whole engine. The frame loop starts only
    // when it answers true.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    virtual void setAnimationInterval(double interval) = 0;
    virtual ccLanguageType getCurrentLanguage() = 0;
    virtual TargetPlatform getTargetPlatform() = 0;

    // The writable resource root and the cache folder, without a trailing "/".
    virtual std::string getResourceRootPath() const { return ""; }
    virtual std::string getCachePath() const { return ""; }
    // The device's figures the director's statistics and the resource
    // managers' memory gate read: resident bytes of the process (0 when
    // unknown) and processor use.
    virtual uint64_t getMemoryUsage() { return 0; }
    virtual int getCpuUsage() { return 0; }

    // Per-frame work before the director's main loop.
    virtual void frameUpdate() {}
    virtual void Stop() {}
    virtual void Release() {}
    virtual std::string GetLuaPath() { return ""; }
    virtual int GetDeviceType() { return 0; }
    virtual void ParseCommandLine(const char* pszLine) { (void)pszLine; }
    virtual void DispatchALLConfig() {}
    virtual void ReconnectPlatfrom(bool bFlag) { (void)bFlag; }
    virtual void ExitGame() {}
    virtual void SendLuaCmd(const char* pszCommand) { (void)pszCommand; }
    virtual void FilmPlayEnd() {}
    virtual void BackLogin() {}
    virtual void ReceiveMemoryWarning() {}
};

}  // namespace kite
