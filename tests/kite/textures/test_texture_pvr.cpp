// PVR textures: the version 2 and 3 readers and their level walks (run
// without GL, so PVRTC level tables are checked although llvmpipe cannot
// show PVRTC), files packed as ".ccz" and ".gz" whatever the case of the
// name, a mipmapped file against a golden, and the refusal of files whose
// levels would overrun the 16-entry table or the file's bytes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kite/CCConfiguration.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/CCTexturePVR.h"
#include "tests/support/gl_scene_test.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A version 2 file: the 52-byte header, then `data`. `dataLength` is what
// the header claims.
Bytes PvrV2(uint32_t w, uint32_t h, uint32_t type, const Bytes& data, uint32_t dataLength, uint32_t alphaMask = 0xFF) {
    Bytes b(52, 0);
    Put32(b, 0, 52);
    Put32(b, 4, h);
    Put32(b, 8, w);
    Put32(b, 16, type);
    Put32(b, 20, dataLength);
    Put32(b, 40, alphaMask);
    std::memcpy(&b[44], "PVR!", 4);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// A version 3 file; `format` is the 64-bit pixel format.
Bytes PvrV3(uint64_t format, uint32_t w, uint32_t h, uint32_t levels, const Bytes& data, uint32_t metadata = 0) {
    Bytes b(52 + metadata, 0);
    std::memcpy(&b[0], "PVR\x03", 4);
    Put32(b, 8, uint32_t(format));
    Put32(b, 12, uint32_t(format >> 32));
    Put32(b, 24, h);
    Put32(b, 28, w);
    Put32(b, 32, 1);
    Put32(b, 36, 1);
    Put32(b, 40, 1);
    Put32(b, 44, levels);
    Put32(b, 48, metadata);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

constexpr uint64_t kV3RGBA8888 = 0x08080808'61626772ull;  // "rgba" 8 8 8 8
constexpr uint64_t kV3BGRA8888 = 0x08080808'61726762ull;  // "bgra" 8 8 8 8
constexpr uint64_t kV3PVRTC4 = 3;                         // a compressed format code

// w x h RGBA pixels, each (r, g, b, 255) with r counting up.
Bytes Pixels(uint32_t w, uint32_t h, uint8_t g, uint8_t b) {
    Bytes out;
    for (uint32_t i = 0; i < w * h; ++i) out.insert(out.end(), {uint8_t(i * 16), g, b, 255});
    return out;
}

Bytes Ccz(const Bytes& plain) {
    uLongf size = compressBound(uLong(plain.size()));
    Bytes packed(size);
    EXPECT_EQ(compress2(packed.data(), &size, plain.data(), uLong(plain.size()), 9), Z_OK);
    packed.resize(size);
    Bytes out = {'C', 'C', 'Z', '!', 0, 0, 0, 2, 0, 0, 0, 0};
    const uint32_t n = uint32_t(plain.size());
    out.insert(out.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

class PvrTest : public test::GLSceneTest {
protected:
    std::string Write(const std::string& name, const Bytes& bytes) {
        return dir.Write(name, std::string(bytes.begin(), bytes.end()));
    }
    std::string WriteGz(const std::string& name, const Bytes& bytes) {
        const std::string path = dir / name;
        gzFile f = gzopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        gzwrite(f, bytes.data(), unsigned(bytes.size()));
        gzclose(f);
        return path;
    }
    // A texture of the file, or null.
    static CCTexture2D* Load(const std::string& path) {
        CCTexture2D* texture = new CCTexture2D();
        if (!texture->initWithPVRFile(path.c_str())) {
            texture->release();
            return nullptr;
        }
        texture->autorelease();
        return texture;
    }

    test::ScratchDir dir;
};

TEST_F(PvrTest, AVersionTwoFileWithThreeLevelsLoadsMipmapped) {
    Bytes data = Pixels(4, 4, 40, 200);
    const Bytes l1 = Pixels(2, 2, 0, 0), l2 = Pixels(1, 1, 0, 0);
    data.insert(data.end(), l1.begin(), l1.end());
    data.insert(data.end(), l2.begin(), l2.end());
    CCTexture2D* texture = Load(Write("three.pvr", PvrV2(4, 4, 0x12, data, uint32_t(data.size()))));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 4u);
    EXPECT_TRUE(texture->hasMipmaps());
    EXPECT_EQ(texture->getPixelFormat(), kCCTexture2DPixelFormat_RGBA8888);
    EXPECT_FALSE(texture->hasPremultipliedAlpha()) << "PVR pictures are straight unless the process says otherwise";
    ccGLBindTexture2D(texture->getName());
    GLint minFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_NEAREST);
    // Level 0, four pixels a texel, in the bottom-left corner.
    Clear(0, 0, 0);
    ccGLBlendFunc(GL_ONE, GL_ZERO);
    texture->setAliasTexParameters();
    texture->drawInRect(CCRect(-kWidth / 2, -kHeight / 2, 16, 16));
    EXPECT_MATCHES_GOLDEN(Capture(), "texture_pvr_v2_level0");
}

// Version 3 files, plain and packed; the packing is told by the lower-cased name.
TEST_F(PvrTest, VersionThreeAndPackedFilesLoad) {
    const Bytes rgba = PvrV3(kV3RGBA8888, 2, 2, 1, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 255}, 8);
    // The same picture with red and blue swapped in the file.
    const Bytes bgra = PvrV3(kV3BGRA8888, 2, 2, 1, {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 9, 9, 9, 255});
    ASSERT_TRUE(CCConfiguration::sharedConfiguration()->checkForGLExtension("GL_EXT_texture_format_BGRA8888"));
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"v3 RGBA8888", Write("a.pvr", rgba)},
        {"v3 BGRA8888", Write("b.pvr", bgra)},
        {".ccz", Write("c.pvr.ccz", Ccz(rgba))},
        {".CCZ", Write("d.PVR.CCZ", Ccz(rgba))},
        {".gz", WriteGz("e.pvr.gz", rgba)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCTexture2D* texture = Load(c.path);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getPixelsWide(), 2u);
        EXPECT_FALSE(texture->hasMipmaps());
        Clear(0, 0, 0);
        ccGLBlendFunc(GL_ONE, GL_ZERO);
        texture->setAliasTexParameters();
        texture->drawInRect(CCRect(-kWidth / 2, -kHeight / 2, 2, 2));
        uint8_t px[16];
        glReadPixels(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, px);
        // GL's bottom row is the file's second row: blue, grey; then red, green.
        const uint8_t expected[16] = {0, 0, 255, 255, 9, 9, 9, 255, 255, 0, 0, 255, 0, 255, 0, 255};
        EXPECT_EQ(0, std::memcmp(px, expected, 16));
    }
}

// Level walks read from memory: no GL involved.
TEST_F(PvrTest, LevelsAreWalkedWithoutGL) {
    struct Case {
        const char* name;
        Bytes file;
        bool accepted;
        std::vector<unsigned> levels;
    };
    // 64 x 64 PVRTC4 with full mipmaps: block counts never go below 2.
    const Bytes pvrtc(2048 + 512 + 128 + 4 * 32, 0x55);
    const Bytes sixteenLevels(16 * 16, 1), seventeenLevels(17 * 16, 1);
    const Case cases[] = {
        {"PVRTC4 64x64", PvrV2(64, 64, 0x19, pvrtc, uint32_t(pvrtc.size())), true, {2048, 512, 128, 32, 32, 32, 32}},
        {"data length beyond the file is cut to it", PvrV2(4, 4, 0x12, Bytes(64, 7), 1000), true, {64}},
        {"a short last level is cut", PvrV2(4, 4, 0x12, Bytes(70, 7), 70), true, {64, 6}},
        {"sixteen levels", PvrV2(1, 1, 0x12, sixteenLevels, 16 * 16), true, std::vector<unsigned>(16, 16)},
        {"a seventeenth level", PvrV2(1, 1, 0x12, seventeenLevels, 17 * 16), false, {}},
        {"unknown v2 type", PvrV2(4, 4, 0x42, Bytes(64, 7), 64), false, {}},
        {"v3 RGBA with two levels", PvrV3(kV3RGBA8888, 2, 2, 2, Bytes(16 + 16, 3)), true, {16, 16}},
        {"v3 PVRTC", PvrV3(kV3PVRTC4, 64, 64, 1, pvrtc), false, {}},
        {"v3 count of 17", PvrV3(kV3RGBA8888, 1, 1, 17, Bytes(17 * 16, 3)), false, {}},
        {"v3 levels past the data", PvrV3(kV3RGBA8888, 2, 2, 3, Bytes(16 + 16, 3)), false, {}},
        {"v3 metadata past the file", PvrV3(kV3RGBA8888, 2, 2, 1, Bytes(), 0) , false, {}},
        {"too short for a header", Bytes(40, 0), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = c.file;
        if (std::string(c.name) == "v3 metadata past the file") Put32(file, 48, 1000);
        CCTexturePVR* pvr = new CCTexturePVR();
        ASSERT_EQ(pvr->unpackPVRData(file.data(), file.size()), c.accepted);
        if (c.accepted) {
            std::vector<unsigned> levels;
            for (unsigned i = 0; i < pvr->getNumberOfMipmaps(); ++i) {
                levels.push_back(pvr->getMipmap(i).len);
                const uint8_t* at = pvr->getMipmap(i).address;
                EXPECT_TRUE(at >= file.data() + 52 && at + pvr->getMipmap(i).len <= file.data() + file.size())
                    << "level " << i << " lies inside the file";
            }
            EXPECT_EQ(levels, c.levels);
        }
        pvr->release();
    }
}

// Files GL cannot take are refused before GL sees them: PVRTC without the
// device's support, and uncompressed levels holding fewer bytes than pixels.
TEST_F(PvrTest, FilesGLCannotTakeAreRefusedBeforeAnyUpload) {
    ASSERT_FALSE(CCConfiguration::sharedConfiguration()->supportsPVRTC());
    const Bytes pvrtc(2048 + 512 + 128 + 4 * 32, 0x55);
    struct Case {
        const char* name;
        Bytes file;
        const char* logged;
    };
    const Case cases[] = {
        {"PVRTC4", PvrV2(64, 64, 0x19, pvrtc, uint32_t(pvrtc.size())), "holds PVRTC levels"},
        {"RGBA8888 level short of its pixels", PvrV2(4, 4, 0x12, Bytes(10, 7), 10), "fewer than its 4x4 pixels"},
        {"v3 PVRTC", PvrV3(kV3PVRTC4, 64, 64, 1, pvrtc), "cannot read"},
        {"a seventeenth level", PvrV2(1, 1, 0x12, Bytes(17 * 16, 1), 17 * 16), "Maximum number of mipmaps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (glGetError() != GL_NO_ERROR) {
        }
        log.Clear();
        const std::string path = Write(std::string(c.name) + ".pvr", c.file);
        EXPECT_EQ(Load(path), nullptr);
        EXPECT_EQ(CCTexturePVR::create(path.c_str()), nullptr);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_TRUE(log.Contains(c.logged));
    }
    EXPECT_EQ(Load(dir / "missing.pvr"), nullptr);

    // Raw PVRTC data: refused, and the texture lets itself go.
    CCTexture2D* texture = new CCTexture2D();
    texture->retain();
    EXPECT_FALSE(texture->initWithPVRTCData(pvrtc.data(), 0, 4, true, 64, kCCTexture2DPixelFormat_PVRTC4));
    EXPECT_EQ(texture->retainCount(), 1u);
    texture->release();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
}  // namespace kite
