// kite_lang: the language table as the client loads it, and as it writes
// itself back.
//
//   kite_lang dump FILE                        load at once, list the table
//   kite_lang write FILE                       load at once, write it back
//   kite_lang async PATH --data DIR [--frames N]
//
// dump prints one "key=text" line per entry in key order (a line feed in a
// key or text shown as "\n"), then "count=N". write puts the table's
// language-file text on standard output as it is, with no line end added.
// async serves DIR as a loose-file pack, asks for PATH with a delegate on a
// headless director stepped at 60 Hz and prints "isLoaded=true|false"
// before the first frame, "loaded success=S keys=N" when the delegate is
// told, then the dump; exit status 1 when nothing arrives within N frames
// (120 unless given) or the load fails. A FILE that cannot be read or holds
// no XML element (so no language file, compressed or not), or a DIR that is
// no folder, is a failure too (status 1, the reason on stderr), not an empty
// table. Usage errors give status 2.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "extensions/GUI/CCControlAuxiliary/CCLanguageManager.h"
#include "extensions/GUI/CCControlAuxiliary/GUISaxParser.h"
#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/resource/CCResService.h"
#include "kite/support/zip_support/ZipUtils.h"
#include "tests/support/fake_clock.h"
#include "tests/support/test_view.h"
#include "tools/tool_input.h"
#include "tools/tool_usage.h"

using namespace kite;

namespace {

const int kFrameMicros = 16667;

const char kUsage[] = "usage: kite_lang dump FILE | write FILE | async PATH --data DIR [--frames N]\n";

int Usage(const std::string& why) { return kite_tools::UsageError("kite_lang", why, kUsage); }

int Failed(const std::string& why) { return kite_tools::Failed("kite_lang", why); }

// Whether the document (inflated first when it is a zlib or gzip stream, as
// the table reads it) has an element at all. The table of a file without
// one is empty just as that of an empty language file ("<root/>") is; only
// the second is a language file.
bool HasElement(const std::string& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    unsigned char* inflated = nullptr;
    const int length = kite::ZipUtils::ccInflateMemory(data, static_cast<unsigned int>(bytes.size()), &inflated);
    const std::unique_ptr<unsigned char[]> text(inflated);
    bool seen = false;
    kite::extension::GUISaxHandlers handlers;
    handlers.stopAt = [](void* context, const char*) {
        *static_cast<bool*>(context) = true;
        return true;
    };
    if (text && length > 0)
        kite::extension::GUISaxParse(text.get(), static_cast<size_t>(length), handlers, &seen);
    else
        kite::extension::GUISaxParse(data, bytes.size(), handlers, &seen);
    return seen;
}

std::string Shown(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

void Dump(CCLanguageManager* table) {
    for (const auto& entry : table->getTable())
        std::printf("%s=%s\n", Shown(entry.first).c_str(), Shown(entry.second).c_str());
    std::printf("count=%zu\n", table->getTable().size());
}

class Told final : public LanguageManagerDelegate {
public:
    void languageFileLoaded(bool success) override {
        CCLanguageManager* table = CCLanguageManager::sharedInstance();
        std::printf("loaded success=%s keys=%zu\n", success ? "true" : "false", table->getTable().size());
        Dump(table);
        told = true;
        succeeded = success;
    }
    bool told = false;
    bool succeeded = false;
};

int Async(int argc, char** argv) {
    std::string path, data;
    int frames = 120;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (kite_tools::LooksLikeOption(argv[i]) && (arg == "--data" || arg == "--frames")) {
            const char* value = kite_tools::OptionValue(argc, argv, &i);
            if (!value) return Usage(arg + " needs a value");
            if (arg == "--data") data = value;
            if (arg == "--frames" && !kite_tools::ParseInt(value, 1, 100000, &frames))
                return Usage(std::string("--frames wants a count from 1 to 100000, not '") + value + "'");
        } else if (kite_tools::LooksLikeOption(argv[i])) {
            return Usage(kite_tools::Unexpected(argv[i]));
        } else if (path.empty()) {
            path = arg;
        } else {
            return Usage("one PATH only");
        }
    }
    if (path.empty() || data.empty()) return Usage("async needs PATH and --data DIR");
    if (path[0] != '/') path = "/" + path;
    std::string why;
    if (!kite_tools::IsFolder(data, &why)) return Failed(why);

    // Engine time moves a display frame a frame; the frames keep that pace
    // in wall time too, since the file is read on the service's worker.
    test::FakeClock clock;
    CCClearEngineServices();
    ResService::RegisterWithDirector();
    CCDirector* director = CCDirector::sharedDirector();
    director->setOpenGLView(new test::SizedTestView(480, 320));
    ResService* service = ResService::sharedResService();
    service->SetGameRootPath(data);
    service->AddDevelopFilePack("/", "lang");

    Told delegate;
    CCLanguageManager* table = CCLanguageManager::sharedInstance();
    table->loadLanguageFile(path.c_str(), &delegate);
    std::printf("isLoaded=%s\n", table->isLoaded() ? "true" : "false");
    auto deadline = std::chrono::steady_clock::now();
    for (int frame = 1; frame <= frames && !delegate.told; ++frame) {
        deadline += std::chrono::microseconds(kFrameMicros);
        std::this_thread::sleep_until(deadline);
        clock.AdvanceMicros(kFrameMicros);
        director->mainLoop();
    }
    if (!delegate.told) std::printf("nothing arrived in %d frames\n", frames);
    std::fflush(stdout);
    const bool loaded = delegate.told && delegate.succeeded;
    if (!delegate.told)
        Failed(path + " did not arrive from " + data + " within " + std::to_string(frames) + " frames");
    else if (!delegate.succeeded)
        Failed(path + " did not load from " + data);

    CCLanguageManager::Free();
    director->end();
    director->mainLoop();
    CCPoolManager::purgePoolManager();
    CCClearEngineServices();
    return loaded ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    kite_tools::ReadCommandLine(&argc, &argv);
    if (kite_tools::AsksForHelp(argc, argv)) return kite_tools::AnswerHelp(kUsage);
    if (argc < 2) return Usage("a command is needed");
    const std::string command = argv[1];
    if (command == "async") return Async(argc, argv);
    if (command != "dump" && command != "write") return Usage("unknown command '" + command + "'");
    if (argc != 3) return Usage(command + " takes one FILE");
    if (kite_tools::LooksLikeOption(argv[2])) return Usage(kite_tools::Unexpected(argv[2]));

    std::string bytes, why;
    if (!kite_tools::ReadInput(argv[2], &bytes, &why)) return Failed(why);
    if (!HasElement(bytes)) return Failed(std::string(argv[2]) + " is no language file: it holds no XML element");

    CCLanguageManager* table = CCLanguageManager::sharedInstance();
    table->SyncLoadLanguageFile(argv[2]);
    if (command == "dump") {
        Dump(table);
    } else {
        const std::string text = table->getFileContentString();
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    std::fflush(stdout);
    CCLanguageManager::Free();
    return 0;
}
