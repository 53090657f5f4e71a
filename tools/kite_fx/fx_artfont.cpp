// Case "artfont": art-font text on stage, from the csprite package FILE
// (the tests' digits package, served as "/<folder>/<file>" from the folder
// above its own).
//
//   kite_fx artfont --package FILE [--frames N] [--trace] [--out PNG]
//
// The stage: "1905" at align types 0, 1 and 2 (the middle one tinted, at
// opacity 128) as three labels on their own on the left and as the same
// three labels in one batch node on the right, and a sprite of the whole
// package picture at the bottom, over which a floating number ("424", "42",
// "2", ...) rises by 80 and fades out over one second every 20 frames, then
// removes itself (the one of frame 81 is taken off before it arrives and
// never shows). The frames start once the package is loaded (the frames
// of loading, which take the wall time the workers take, are not counted),
// so every run prints the same trace:
//
//   label alone|batched<i> type=<t> size=<w>x<h> quads=<n> index=<atlas index>
//   F<frame> <number>@<x>,<y>/<opacity> ...   every floating number on stage
//   dropped=<count>                           texts taken off before the arrival
//
// Floats are printed with %g.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/actions/CCActionInstant.h"
#include "kite/actions/CCActionInterval.h"
#include "kite/cocoa/CCArray.h"
#include "kite/label_nodes/CCArtFontBatchNode.h"
#include "kite/label_nodes/CCLabelArtFont.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/resource/CCResService.h"
#include "kite/sprite_nodes/CCResCsprite.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/CCSpriteSpecialFont.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/textures/CCTextureBase.h"
#include "kite/textures/TextureServices.h"
#include "tools/kite_fx/fx_case.h"
#include "tools/kite_fx/fx_commands.h"
#include "tools/tool_input.h"

namespace kite_fx {

const char kArtFontUsage[] = "       kite_fx artfont --package FILE [--frames N] [--trace] [--out PNG]\n";

namespace {

using namespace kite;

// Fades a node's subtree (the glyph sprites of a floating number) out.
class FadeSubtree : public CCActionInterval {
public:
    static FadeSubtree* create(float duration) {
        FadeSubtree* action = new FadeSubtree();
        action->initWithDuration(duration);
        action->autorelease();
        return action;
    }
    void update(float time) override {
        if (m_pTarget) m_pTarget->SetRecuOpacity(static_cast<GLubyte>(255 * (1 - time)));
    }
};

// Takes a floating number off the stage at the end of its action.
class Remover : public CCObject {
public:
    void Remove(CCNode* node) { node->removeFromParent(); }
};

std::string Float(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v) + 0.0);
    return text;
}

}  // namespace

int RunArtFont(int argc, char** argv) {
    std::string package;
    CaseOptions options;
    std::string error;
    if (!ParseCaseOptions(argc, argv, &options, &error, "--package", &package))
        return BadArguments("artfont", error, kArtFontUsage);
    if (package.empty()) return BadArguments("artfont", "--package is needed", kArtFontUsage);
    if (!kite_tools::IsFile(package, &error)) {
        std::fprintf(stderr, "kite_fx artfont: %s\n", error.c_str());
        return 1;
    }
    // The package is served by a loose-file pack of the folder above its own,
    // whatever form FILE takes ("digits.csprite", "a/digits.csprite", "./",
    // absolute): "/a/b/digits.csprite" as "/b/digits.csprite" of the root
    // "/a", and a file of "/" itself from the root "/".
    const std::string full = std::filesystem::absolute(package).lexically_normal().string();
    const size_t name = full.rfind('/');
    const size_t folder = name == 0 ? std::string::npos : full.rfind('/', name - 1);
    const std::string root = folder == std::string::npos || folder == 0 ? "/" : full.substr(0, folder);
    const std::string virtualRoot = folder == std::string::npos ? "/" : full.substr(folder, name - folder);
    const std::string path = folder == std::string::npos ? full : full.substr(folder);

    RegisterTextureServices();
    RegisterSpriteServices();
    FxDirector fx;
    if (!fx.Start(&error)) {
        std::fprintf(stderr, "kite_fx artfont: no GL context: %s\n", error.c_str());
        return 1;
    }
    ResService* service = ResService::sharedResService();
    service->SetGameRootPath(root);
    service->AddDevelopFilePack(virtualRoot, "artfont");

    CCScene* scene = CCScene::create();
    fx.director()->runWithScene(scene);
    std::vector<CCLabelArtFont*> labels;
    CCArtFontBatchNode* batch = CCArtFontBatchNode::createWithSpriteFile(path.c_str());
    batch->setPosition(CCPoint(250, 100));
    scene->addChild(batch);
    const CCLabelArtFont::AlignType types[] = {CCLabelArtFont::ALIGN_TOP, CCLabelArtFont::ALIGN_CENTER,
                                               CCLabelArtFont::ALIGN_BOTTOM};
    for (int i = 0; i < 6; ++i) {
        const bool batched = i >= 3;
        CCLabelArtFont* label = batched ? CCLabelArtFont::create() : CCLabelArtFont::createWithSpriteFile(path.c_str());
        label->SetAlignType(types[i % 3]);
        label->SetHorzSpace(1);
        label->AddContent("1905", "num_");
        label->setPosition(CCPoint(batched ? 0 : -250, float(batched ? 60 - 60 * (i % 3) : 160 - 60 * i)));
        if (i % 3 == 1) {
            label->setColor(ccc3(128, 255, 255));
            label->setOpacity(128);
        }
        if (batched)
            batch->addChild(label);
        else
            scene->addChild(label);
        labels.push_back(label);
    }

    // Loading: the display's pace in wall time, since the workers take the
    // time they take; at most 10 s.
    bool loaded = false;
    auto deadline = std::chrono::steady_clock::now();
    for (int frame = 0; frame < 600 && !loaded; ++frame) {
        deadline += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(deadline);
        fx.Frame();
        loaded = !batch->IsLoading();
        for (CCLabelArtFont* label : labels) loaded = loaded && label->IsLoaded();
    }
    if (!loaded) {
        std::fprintf(stderr, "kite_fx artfont: %s did not load\n", package.c_str());
        scene->removeAllChildren();
        fx.End();
        return 1;
    }
    CCResCsprite* csprite = labels[0]->GetCsprite();
    CCTexture2D* picture = csprite->GetFirstTexture2D();
    CCSprite* character = CCSprite::createWithTexture(picture);
    character->setPosition(CCPoint(0, -200));
    scene->addChild(character);
    fx.Frame();  // draws the batch once, so its labels report their places
    if (options.trace) {
        for (size_t i = 0; i < labels.size(); ++i) {
            CCLabelArtFont* l = labels[i];
            std::printf("label %s%zu type=%d size=%sx%s quads=%u index=%d\n", i >= 3 ? "batched" : "alone", i % 3,
                        static_cast<int>(l->GetAlignType()), Float(l->getContentSize().width).c_str(),
                        Float(l->getContentSize().height).c_str(),
                        static_cast<unsigned int>(l->GetLocalQuads().size()),
                        i >= 3 ? static_cast<int>(l->getAtlasIndex()) : -1);
        }
    }

    const char* const numbers[] = {"424", "42", "2", "1905", "s4s"};
    Remover* remover = new Remover();
    struct Floating {
        std::string name;
        CCSpriteSpecialFont* text;
    };
    std::vector<Floating> floating;
    int dropped = 0;
    for (int frame = 1; frame <= options.frames; ++frame) {
        if (frame % 20 == 1) {
            const int n = (frame / 20) % 5;
            CCSpriteSpecialFont* text = CCSpriteSpecialFont::create();
            text->AddContent(numbers[n], n == 3 ? "num_" : "dmg_");
            text->SetVerticalAlign(n % 3);
            CCFiniteTimeAction* rise = CCSpawn::createWithTwoActions(CCMoveBy::create(1, CCPoint(0, 80)),
                                                                     FadeSubtree::create(1));
            text->RegisterTo(scene, path.c_str(), CCPoint(float(40 * (n - 2)), -160),
                             CCSequence::createWithTwoActions(
                                 rise, CCCallFuncN::create(remover, callfuncN_selector(Remover::Remove))));
            // Every fifth one is taken off before its package arrives.
            if (frame % 100 == 81) {
                text->removeFromParent();
                ++dropped;
            } else {
                text->retain();
                floating.push_back({numbers[n], text});
            }
        }
        fx.Frame();
        if (!options.trace) continue;
        std::string line = "F" + std::to_string(frame);
        for (const Floating& f : floating) {
            if (!f.text->getParent()) continue;
            CCNode* glyph = f.text->getChildrenCount()
                                ? static_cast<CCNode*>(f.text->getChildren()->objectAtIndex(0))
                                : nullptr;
            CCSprite* sprite = dynamic_cast<CCSprite*>(glyph);
            line += " " + f.name + "@" + Float(f.text->getPositionX()) + "," + Float(f.text->getPositionY()) + "/" +
                    std::to_string(sprite ? sprite->getOpacity() : 255);
        }
        std::printf("%s\n", line.c_str());
    }
    if (options.trace) std::printf("dropped=%d\n", dropped);
    int status = 0;
    if (!options.out.empty() && !fx.WriteFrame(options.out, &error)) {
        std::fprintf(stderr, "kite_fx artfont: %s\n", error.c_str());
        status = 1;
    }
    for (const Floating& f : floating) {
        f.text->stopAllActions();
        f.text->release();
    }
    remover->release();
    scene->removeAllChildren();
    fx.End();
    CCTextureBase::setMakers(CCTextureBase::Makers());
    CCTextureBase::setCachedMaker(nullptr);
    std::fflush(stdout);
    return status;
}

}  // namespace kite_fx
