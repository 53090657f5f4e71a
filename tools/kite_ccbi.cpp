// kite_ccbi: writes ".ccbi" documents from a text spec and prints what the
// reader makes of one.
//
//   kite_ccbi write SPEC OUT          the document of SPEC (tools/ccbi/ccbi_writer.h)
//   kite_ccbi dump FILE [--root PATH] reads FILE with the default loaders
//
// dump prints one line per node, indented two blanks a level:
//   <class> children=<n> userObject=<class or none> [autoplay=<id or none>]
//   tag=.. pos=(x,y) size=(w,h) scale=(sx,sy) rot=.. visible=0|1
// (autoplay on document roots, the nodes that carry a manager), then the
// document's sequences and every line the read logged. The files a document
// names are found beside FILE; --root sets the reader's root path. A read
// that gives no node prints "none" and exits 1.
#include <cxxabi.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "extensions/CCBReader/CCBAnimationManager.h"
#include "extensions/CCBReader/CCBReader.h"
#include "extensions/CCBReader/CCNodeLoaderLibrary.h"
#include "kite/CCDirector.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/platform/CCCommon.h"
#include "tools/ccbi/ccbi_writer.h"

using namespace kite;
using namespace kite::extension;

namespace {

std::vector<std::string> g_log;

void Observe(int level, const char* message, void*) {
    std::string text(message);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    g_log.push_back("log " + std::to_string(level) + ": " + text);
}

std::string ClassName(const CCObject* object) {
    if (!object) return "none";
    int status = 0;
    const char* mangled = typeid(*object).name();
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    const size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

void Dump(CCNode* node, int depth, std::ostream& out) {
    CCObject* user = node->getUserObject();
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << ClassName(node)
        << " children=" << node->getChildrenCount() << " userObject=" << ClassName(user);
    if (auto* manager = dynamic_cast<CCBAnimationManager*>(user)) {
        const int id = manager->getAutoPlaySequenceId();
        out << " autoplay=" << (id == -1 ? std::string("none") : std::to_string(id));
    }
    const CCPoint& p = node->getPosition();
    const CCSize& s = node->getContentSize();
    out << " tag=" << node->getTag() << " pos=(" << Num(p.x) << "," << Num(p.y) << ") size=(" << Num(s.width) << ","
        << Num(s.height) << ") scale=(" << Num(node->getScaleX()) << "," << Num(node->getScaleY())
        << ") rot=" << Num(node->getRotation()) << " visible=" << (node->isVisible() ? 1 : 0) << "\n";
    if (CCArray* children = node->getChildren())
        for (CCObject* child : *children) Dump(static_cast<CCNode*>(child), depth + 1, out);
}

int Write(const char* specPath, const char* outPath) {
    std::ifstream in(specPath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kite_ccbi: cannot read %s\n", specPath);
        return 2;
    }
    const std::string spec((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string doc, error;
    if (!ccbi::WriteDocument(spec, &doc, &error)) {
        std::fprintf(stderr, "kite_ccbi: %s: %s\n", specPath, error.c_str());
        return 2;
    }
    std::ofstream out(outPath, std::ios::binary);
    out << doc;
    if (!out) {
        std::fprintf(stderr, "kite_ccbi: cannot write %s\n", outPath);
        return 2;
    }
    return 0;
}

int DumpFile(const std::string& file, const char* root) {
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash);
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    if (::chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "kite_ccbi: no folder %s\n", folder.c_str());
        return 2;
    }
    CCDirector* director = CCDirector::sharedDirector();
    CCSetLogObserver(&Observe, nullptr);
    std::ostringstream out;
    int status = 0;
    {
        auto* reader = new CCBReader(CCNodeLoaderLibrary::newDefaultCCNodeLoaderLibrary());
        if (root) reader->setCCBRootPath(root);
        CCNode* node = reader->readNodeGraphFromFile(name.c_str());
        if (node) {
            Dump(node, 0, out);
            for (CCObject* o : *reader->getAnimationManager()->getSequences()) {
                auto* seq = static_cast<CCBSequence*>(o);
                out << "sequence " << seq->getSequenceId() << " \"" << seq->getName()
                    << "\" duration=" << Num(seq->getDuration()) << " chained=" << seq->getChainedSequenceId() << "\n";
            }
            const char* running = reader->getAnimationManager()->getRunningSequenceName();
            out << "running " << (running ? running : "none") << "\n";
        } else {
            out << "none\n";
            status = 1;
        }
        reader->release();
        CCPoolManager::sharedPoolManager()->pop();
    }
    CCSetLogObserver(nullptr, nullptr);
    for (const std::string& line : g_log) out << line << "\n";
    std::fputs(out.str().c_str(), stdout);
    director->end();
    director->mainLoop();
    CCPoolManager::purgePoolManager();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "write" && argc == 4) return Write(argv[2], argv[3]);
    if (command == "dump" && (argc == 3 || (argc == 5 && std::string(argv[3]) == "--root")))
        return DumpFile(argv[2], argc == 5 ? argv[4] : nullptr);
    std::fprintf(stderr, "usage: kite_ccbi write SPEC OUT | kite_ccbi dump FILE [--root PATH]\n");
    return 2;
}
