// The property-list loader over lists written by kite_p2dplist: every key
// of a gravity list and of a radius list (and what each leaves alone), the
// texture name re-rooted into the list's folder, pictures embedded as gzip
// or zlib data (named and nameless), and the lines and failures of broken
// lists and damaged data.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kite/cocoa/CCDictionary.h"
#include "kite/particle_nodes/CCParticleBatchNode.h"
#include "kite/particle_nodes/CCParticleSystemQuad.h"
#include "kite/platform/CCFileUtils.h"
#include "tests/kite/particle_nodes/particle_test.h"

namespace kite {
namespace {

using test::P2dFixture;

// Returns the texture's name through a cast to CCTexture2D, or "(none)" for a null texture, so a
// failed check prints readable text instead of dereferencing null.
std::string NameOf(CCTextureBase* texture) {
    return texture ? static_cast<CCTexture2D*>(texture)->getTextureName() : "(none)";
}

// Adds nothing; the log, the scratch folder `dir` and the `Texture` helper used below come from
// test::ParticleTest.
class ParticlePlistTest : public test::ParticleTest {};

TEST_F(ParticlePlistTest, EveryKeyOfAGravityListIsRead) {
    // The expected texture name at the end of this test is this bundle folder plus "/fire.png".
    PlatformPaths::SetBundlePath(KITE_P2D_DATA);  // where "fire.png" is
    const std::string list = P2dFixture("full.plist");
    // Cleared so that the final "assertion failed" check sees only the lines of this one load.
    log.Clear();
    CCParticleSystemQuad* s = CCParticleSystemQuad::create(list.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getPlistFile(), list);
    EXPECT_EQ(s->getTotalParticles(), 40u);
    EXPECT_EQ(s->getAngle(), 30.0f);
    EXPECT_EQ(s->getAngleVar(), 5.0f);
    EXPECT_EQ(s->getDuration(), 2.5f);
    EXPECT_EQ(s->getBlendFunc().src, 770u);
    EXPECT_EQ(s->getBlendFunc().dst, 1u);
    EXPECT_FALSE(s->getOpacityModifyRGB()) << "a texture with a blend function of the list's own";
    // The four colours are gathered so that one loop checks them all; exact equality means the
    // loader must produce the same float as each literal.
    const ccColor4F colours[4] = {s->getStartColor(), s->getStartColorVar(), s->getEndColor(), s->getEndColorVar()};
    const ccColor4F expected[4] = {
        {0.1f, 0.2f, 0.3f, 0.4f}, {0.01f, 0.02f, 0.03f, 0.04f}, {0.5f, 0.6f, 0.7f, 0.8f}, {0.05f, 0.06f, 0.07f, 0.08f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(colours[i].r, expected[i].r) << i;
        EXPECT_EQ(colours[i].g, expected[i].g) << i;
        EXPECT_EQ(colours[i].b, expected[i].b) << i;
        EXPECT_EQ(colours[i].a, expected[i].a) << i;
    }
    EXPECT_EQ(s->getStartSize(), 12.0f);
    EXPECT_EQ(s->getStartSizeVar(), 2.0f);
    EXPECT_EQ(s->getEndSize(), 4.0f);
    EXPECT_EQ(s->getEndSizeVar(), 1.0f);
    EXPECT_EQ(s->getPosition().x, 100.0f) << "the source position places the node";
    EXPECT_EQ(s->getPosition().y, 50.0f);
    // The source point stays at the origin, because the list's position was applied to the node
    // itself.
    EXPECT_EQ(s->getSourcePosition().x, 0.0f);
    EXPECT_EQ(s->getSourcePosition().y, 0.0f);
    EXPECT_EQ(s->getPosVar().x, 7.0f);
    EXPECT_EQ(s->getPosVar().y, 3.0f);
    EXPECT_EQ(s->getStartSpin(), 10.0f);
    EXPECT_EQ(s->getStartSpinVar(), 1.0f);
    EXPECT_EQ(s->getEndSpin(), 20.0f);
    EXPECT_EQ(s->getEndSpinVar(), 2.0f);
    EXPECT_EQ(s->getEmitterMode(), kCCParticleModeGravity);
    EXPECT_EQ(s->getGravity().x, 1.5f);
    EXPECT_EQ(s->getGravity().y, -9.5f);
    EXPECT_EQ(s->getSpeed(), 33.0f);
    EXPECT_EQ(s->getSpeedVar(), 4.0f);
    EXPECT_EQ(s->getRadialAccel(), -6.0f);
    EXPECT_EQ(s->getRadialAccelVar(), 0.5f);
    EXPECT_EQ(s->getTangentialAccel(), 8.0f);
    EXPECT_EQ(s->getTangentialAccelVar(), 0.25f);
    EXPECT_EQ(s->getLife(), 2.0f);
    EXPECT_EQ(s->getLifeVar(), 0.5f);
    // 40 particles over a life of 2.0 gives 40 / 2 = 20 per second. No rate key is checked, only
    // this quotient.
    EXPECT_EQ(s->getEmissionRate(), 20.0f) << "total / life";
    EXPECT_EQ(s->getPositionType(), kCCPositionTypeFree);
    EXPECT_EQ(NameOf(s->getTexture()), std::string(KITE_P2D_DATA) + "/fire.png");
    EXPECT_FALSE(log.Contains("assertion failed"));

    // The radius keys in the list are not read in gravity mode.
    s->setEmitterMode(kCCParticleModeRadius);
    // After switching modes, the radius fields still read zero even though the list holds radius
    // keys.
    EXPECT_EQ(s->getStartRadius(), 0.0f);
    EXPECT_EQ(s->getRotatePerSecond(), 0.0f);

    // The plain system loads the same list.
    CCParticleSystem* plain = CCParticleSystem::create(list.c_str());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getTotalParticles(), 40u);
    EXPECT_EQ(plain->getTexture(), s->getTexture());
}

TEST_F(ParticlePlistTest, EachModeLeavesTheOtherModesFieldsAsTheyWere) {
    CCParticleSystemQuad* s = CCParticleSystemQuad::create(P2dFixture("radius.plist").c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getEmitterMode(), kCCParticleModeRadius);
    EXPECT_EQ(s->getStartRadius(), 80.0f);
    EXPECT_EQ(s->getStartRadiusVar(), 5.0f);
    EXPECT_EQ(s->getEndRadius(), 10.0f);
    EXPECT_EQ(s->getEndRadiusVar(), 0.0f);
    EXPECT_EQ(s->getRotatePerSecond(), 90.0f);
    EXPECT_EQ(s->getRotatePerSecondVar(), 15.0f);
    // A list with no texture logs this assertion line, yet the loader still returns a system.
    EXPECT_TRUE(log.Contains("assertion failed:(this->m_pTexture != NULL) CCParticleSystem: error loading the texture"))
        << "a list without a texture still loads";
    EXPECT_EQ(s->getTexture(), nullptr);
    s->setEmitterMode(kCCParticleModeGravity);
    EXPECT_EQ(s->getSpeed(), 0.0f) << "the gravity keys of a radius list are not read";
    EXPECT_EQ(s->getGravity().x, 0.0f);

    // A gravity list over a system with radius settings keeps them.
    s->setEmitterMode(kCCParticleModeRadius);
    // Sets a marker value before reloading, to see whether a gravity list overwrites a field of
    // the radius mode.
    s->setEndRadiusVar(44);
    PlatformPaths::SetBundlePath(KITE_P2D_DATA);
    // Reinitialises the same object in place; the next line switches back to radius mode so its
    // fields can be read.
    ASSERT_TRUE(s->initWithFile(P2dFixture("full.plist").c_str()));
    s->setEmitterMode(kCCParticleModeRadius);
    // Both the 80 from radius.plist and the marker 44 survive the gravity reload.
    EXPECT_EQ(s->getStartRadius(), 80.0f);
    EXPECT_EQ(s->getEndRadiusVar(), 44.0f);
}

// A texture name with a folder is re-rooted into the list's folder; a bare
// name stays bare (it is not prefixed). Every candidate file exists, so the
// texture's path tells which was asked for.
TEST_F(ParticlePlistTest, TextureNamesAreReRootedIntoTheListsFolder) {
    // The same picture bytes are written under all three candidate paths, so any lookup succeeds
    // and only the resulting path shows which one was used.
    const std::string picture = test::ScratchDir::ReadAll(P2dFixture("fire.png"));
    for (const char* where : {"fire.png", "fx/fire.png", "art/fire.png"}) dir.Write(where, picture);
    // Relative names, both of lists and of textures, resolve inside the scratch folder.
    PlatformPaths::SetBundlePath(dir.path());
    struct Case {
        const char* listAs;
        const char* fixture;
        const char* looksUp;
    };
    // For example, a list at fx/ naming art/fire.png resolves to fx/fire.png, with the folder
    // replaced by the list's folder. The same name from a list at the root resolves to plain
    // fire.png.
    const Case cases[] = {
        {"fx/fire.plist", "name_art.plist", "fx/fire.png"},
        {"fx/fire.plist", "name_fx.plist", "fx/fire.png"},
        {"fx/fire.plist", "name_bare.plist", "fire.png"},
        {"fire.plist", "name_art.plist", "fire.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.listAs << " with " << c.fixture);
        // The list is rewritten at the same relative path for each case, and create is given that
        // relative path.
        dir.Write(c.listAs, test::ScratchDir::ReadAll(P2dFixture(c.fixture)));
        CCParticleSystemQuad* s = CCParticleSystemQuad::create(c.listAs);
        ASSERT_NE(s, nullptr);
        // The expected value is the full scratch path of the candidate that the list should pick.
        EXPECT_EQ(NameOf(s->getTexture()), dir / c.looksUp);
    }
}

TEST_F(ParticlePlistTest, EmbeddedPicturesInflateFromGzipAndZlib) {
    // gzip, under a name the cache cannot load: no missing-file line, and
    // the picture is cached under the re-rooted name.
    const std::string named = P2dFixture("embed_gzip.plist");
    // Cleared so that the missing-file check covers only this load.
    log.Clear();
    CCParticleSystemQuad* s = CCParticleSystemQuad::create(named.c_str());
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->getTexture(), nullptr);
    // The 32-pixel width comes from the embedded data, since the named file does not exist.
    EXPECT_EQ(s->getTexture()->getPixelsWide(), 32u);
    // The cache key is the embedded name re-rooted into the folder of the list's fixture.
    const std::string key = std::string(KITE_P2D_DATA) + "/none.png";
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->textureForKey(key.c_str()), s->getTexture());
    EXPECT_FALSE(log.Contains("failed to load file"));
    EXPECT_TRUE(CCFileUtils::sharedFileUtils()->isPopupNotify()) << "the notification is put back";
    EXPECT_EQ(s->getBlendFunc().src, 0u) << "a missing number reads 0";

    // zlib without a name: a texture of the system's own each time.
    const std::string nameless = P2dFixture("embed_zlib.plist");
    // The same nameless list is loaded twice so that the two textures can be compared.
    CCParticleSystemQuad* first = CCParticleSystemQuad::create(nameless.c_str());
    CCParticleSystemQuad* second = CCParticleSystemQuad::create(nameless.c_str());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first->getTexture(), nullptr);
    // Distinct textures show that nothing shared was cached for data that has no name.
    EXPECT_NE(first->getTexture(), second->getTexture());
    EXPECT_EQ(first->getTexture()->retainCount(), 1u) << "the system holds the only reference";
    EXPECT_EQ(first->getTexture()->getPixelsHigh(), 32u);
    EXPECT_FALSE(log.Contains("assertion failed"));
}

TEST_F(ParticlePlistTest, BrokenListsAndDamagedDataFailWithTheirLines) {
    // Truncated XML that cannot parse. The next line is well formed but holds an empty dict. Both
    // are expected to report the same line as a missing file.
    dir.Write("broken.plist", "<?xml version=\"1.0\"?><plist><dict><key>maxParticles</key><integer>5</in");
    dir.Write("empty.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict></dict></plist>");
    struct Case {
        std::string list;
        const char* line;
    };
    // Each case pairs a list with the one assertion line that its failure must log.
    const Case cases[] = {
        {P2dFixture("emitter2.plist"), "assertion failed:(false) Invalid emitterType in config file"},
        {dir / "none.plist", "assertion failed:(dict != NULL) Particles: file not found"},
        {dir / "broken.plist", "assertion failed:(dict != NULL) Particles: file not found"},
        {dir / "empty.plist", "assertion failed:(dict != NULL) Particles: file not found"},
        {P2dFixture("bad_base64.plist"),
         "assertion failed:(buffer != NULL) CCParticleSystem: error decoding textureImageData"},
        {P2dFixture("not_deflate.plist"),
         "assertion failed:(deflated != NULL) CCParticleSystem: error ungzipping textureImageData"},
        {P2dFixture("undecodable.plist"), "assertion failed:(isOK) CCParticleSystem: error init image with Data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        log.Clear();
        // Every case makes create return null rather than a half-initialised system.
        EXPECT_EQ(CCParticleSystemQuad::create(c.list.c_str()), nullptr);
        EXPECT_TRUE(log.Contains(c.line));
        EXPECT_FALSE(log.Contains("error loading the texture")) << "a failed load says only why";
    }
    log.Clear();
    // The cast selects the const char* overload; a null path logs the same line as a missing file.
    EXPECT_EQ(CCParticleSystemQuad::create(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_TRUE(log.Contains("Particles: file not found"));
    CCParticleSystemQuad* s = CCParticleSystemQuad::create();
    // A fresh system given a null dictionary must refuse with false.
    EXPECT_FALSE(s->initWithDictionary(nullptr));
}

TEST_F(ParticlePlistTest, ABatchedSystemIgnoresTheTextureKeys) {
    PlatformPaths::SetBundlePath(KITE_P2D_DATA);
    CCTexture2D* texture = Texture(true);
    CCParticleSystemQuad* s = CCParticleSystemQuad::createWithTotalParticles(40);
    s->setTexture(texture);
    // The batch shares the system's texture and has room for 40 particles.
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(texture, 40);
    batch->addChild(s);
    // Set to false before the reload, to show that the reload leaves it alone.
    s->setOpacityModifyRGB(false);
    // Reinitialises the system while it is a child of the batch.
    ASSERT_TRUE(s->initWithFile(P2dFixture("full.plist").c_str()));
    EXPECT_EQ(s->getTexture(), texture);
    EXPECT_FALSE(s->getOpacityModifyRGB());
    // Keys other than the texture keys are still read, as speed 33 from full.plist shows.
    EXPECT_EQ(s->getSpeed(), 33.0f);
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->textureForKey(P2dFixture("fire.png").c_str()), nullptr)
        << "the named picture was never loaded";
    EXPECT_FALSE(log.Contains("error loading the texture"));
}

}  // namespace
}  // namespace kite
