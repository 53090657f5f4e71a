/*
 * Builds a GL shader program from vertex and fragment sources, each compiled behind a precision
 * line and a shared declaration of the built-in uniforms, and feeds those uniforms on each draw.
 * The expected order is an init method, then addAttribute calls, link and updateUniforms; before
 * drawing, a caller uses the program and calls setUniformsForBuiltins or the setters. Every setter
 * passes through a per-location byte cache, so a value equal to the last one sent is not sent
 * again. Both init and reset empty that cache.
 */
#include "kite/shaders/CCGLProgram.h"

#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kite/CCDirector.h"
#include "kite/cocoa/CCString.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/CCFileUtils.h"
#include "kite/shaders/ccGLStateCache.h"

namespace kite {

namespace {

// Compiled in front of every source, after the precision line, so that the
// sources can use the built-ins without declaring them.
const char* const kUniformHeader =
    "uniform mat4 CC_PMatrix;\n"
    "uniform mat4 CC_MVMatrix;\n"
    "uniform mat4 CC_MVPMatrix;\n"
    "uniform vec4 CC_Time;\n"
    "uniform vec4 CC_SinTime;\n"
    "uniform vec4 CC_CosTime;\n"
    "uniform vec4 CC_Random01;\n"
    "//CC INCLUDES END\n\n";

const char* const kVertexPrecision = "precision highp float;\n";
const char* const kFragmentPrecision = "precision mediump float;\n";

// Indexed by the kCCUniform values, so its order must follow that enumeration; updateUniforms
// stores each name's location in the slot with the same index.
const char* const kBuiltinNames[kCCUniform_MAX] = {
    kCCUniformPMatrix_s, kCCUniformMVMatrix_s, kCCUniformMVPMatrix_s, kCCUniformTime_s,
    kCCUniformSinTime_s, kCCUniformCosTime_s,  kCCUniformRandom01_s,  kCCUniformSampler_s,
};

using InfoLengthFn = void(GL_APIENTRYP)(GLuint, GLenum, GLint*);
using InfoLogFn = void(GL_APIENTRYP)(GLuint, GLsizei, GLsizei*, GLchar*);

// The reported length counts the terminating zero and the written count does not, so the final
// resize drops it; object 0 or an empty log gives an empty string.
std::string InfoLog(GLuint object, InfoLengthFn getLength, InfoLogFn getLog) {
    if (object == 0) return std::string();
    GLint length = 0;
    getLength(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) return std::string();
    std::string text(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    getLog(object, length, &written, &text[0]);
    text.resize(static_cast<size_t>(written > 0 ? written : 0));
    return text;
}

// Empty text gives null, so a caller can tell that there was no log.
CCString* AutoreleasedOrNull(const std::string& text) {
    return text.empty() ? nullptr : CCString::create(text);
}

}  // namespace

CCGLProgram::CCGLProgram()
    : m_uProgram(0), m_uVertShader(0), m_uFragShader(0), m_uUniforms{}, m_bUsesTime(false) {}

CCGLProgram::~CCGLProgram() {
    // A program built but never linked still holds its shader objects; they
    // are reported, and deleted so that GL does not keep them.
    if (!KITE_ASSERT(m_uVertShader == 0, "Vertex Shaders should have been already deleted"))
        glDeleteShader(m_uVertShader);
    if (!KITE_ASSERT(m_uFragShader == 0, "Fragment Shaders should have been already deleted"))
        glDeleteShader(m_uFragShader);
    if (m_uProgram) ccGLDeleteProgram(m_uProgram);
}

bool CCGLProgram::initWithVertexShaderByteArray(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray) {
    m_uProgram = glCreateProgram();
    m_uVertShader = m_uFragShader = 0;
    m_uniformValues.clear();

    bool compiled = true;
    // A null source leaves that stage out; with both null, the program has no shaders and this
    // method still answers true.
    if (vShaderByteArray) compiled = compileShader(&m_uVertShader, GL_VERTEX_SHADER, vShaderByteArray);
    if (compiled && fShaderByteArray)
        compiled = compileShader(&m_uFragShader, GL_FRAGMENT_SHADER, fShaderByteArray);
    if (!compiled) {
        // Nothing half-built is kept: no program means nothing is drawn
        // rather than something drawn with the wrong shader.
        if (m_uVertShader) glDeleteShader(m_uVertShader);
        if (m_uFragShader) glDeleteShader(m_uFragShader);
        m_uVertShader = m_uFragShader = 0;
        ccGLDeleteProgram(m_uProgram);
        m_uProgram = 0;
        return false;
    }
    if (m_uVertShader) glAttachShader(m_uProgram, m_uVertShader);
    if (m_uFragShader) glAttachShader(m_uProgram, m_uFragShader);
    return true;
}

bool CCGLProgram::initWithVertexShaderFilename(const char* vShaderFilename, const char* fShaderFilename) {
    if (!vShaderFilename || !fShaderFilename) {
        CCLog(kLogError, "CCGLProgram: shader file name missing");
        return false;
    }
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::string vertexPath = files->fullPathFromRelativePath(vShaderFilename);
    const std::string fragmentPath = files->fullPathFromRelativePath(fShaderFilename);
    CCString* vertexText = CCString::createWithContentsOfFile(vertexPath.c_str());
    CCString* fragmentText = CCString::createWithContentsOfFile(fragmentPath.c_str());
    // Either read may fail; when both fail the log names the vertex path, because the vertex text
    // is checked first.
    if (!vertexText || !fragmentText) {
        CCLog(kLogError, "CCGLProgram: cannot read shader file %s",
              vertexText ? fragmentPath.c_str() : vertexPath.c_str());
        return false;
    }
    return initWithVertexShaderByteArray(vertexText->getCString(), fragmentText->getCString());
}

bool CCGLProgram::compileShader(GLuint* shader, GLenum type, const GLchar* source) {
    if (!source) return false;
    *shader = glCreateShader(type);
    // The precision line comes first so that it covers both the uniform declarations and the
    // caller's source.
    const GLchar* sources[] = {
        type == GL_VERTEX_SHADER ? kVertexPrecision : kFragmentPrecision,
        kUniformHeader,
        source,
    };
    // Null lengths make GL read each of the three parts up to its terminating zero.
    glShaderSource(*shader, 3, sources, nullptr);
    glCompileShader(*shader);

    GLint status = 0;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (status) return true;
    // On failure the shader name stays in *shader so that the caller can delete it, as
    // initWithVertexShaderByteArray does.
    CCLog(kLogError, "CCGLProgram: %s shader did not compile: %s",
          type == GL_VERTEX_SHADER ? "vertex" : "fragment",
          InfoLog(*shader, glGetShaderiv, glGetShaderInfoLog).c_str());
    return false;
}

void CCGLProgram::addAttribute(const char* attributeName, GLuint index) {
    // Bindings take effect at the next link, so this must be called between init and link; without
    // a program it does nothing.
    if (!m_uProgram || !attributeName) return;
    glBindAttribLocation(m_uProgram, index, attributeName);
}

bool CCGLProgram::link() {
    if (!KITE_ASSERT(m_uProgram != 0, "Cannot link invalid program")) return false;
    glLinkProgram(m_uProgram);
    // The shaders are deleted whatever the outcome; GL keeps an attached shader until the program
    // is deleted, and zeroing the names keeps the destructor's checks quiet.
    if (m_uVertShader) glDeleteShader(m_uVertShader);
    if (m_uFragShader) glDeleteShader(m_uFragShader);
    m_uVertShader = m_uFragShader = 0;

    GLint status = 0;
    glGetProgramiv(m_uProgram, GL_LINK_STATUS, &status);
    if (status) return true;
    CCLog(kLogError, "CCGLProgram: program did not link: %s",
          InfoLog(m_uProgram, glGetProgramiv, glGetProgramInfoLog).c_str());
    // A program that fails to link is deleted and zeroed, so updateUniforms then finds every
    // location -1 and use binds program 0.
    ccGLDeleteProgram(m_uProgram);
    m_uProgram = 0;
    return false;
}

void CCGLProgram::updateUniforms() {
    // GL gives -1 for a uniform the linked program does not use, and the setters skip -1.
    for (int i = 0; i < kCCUniform_MAX; ++i)
        m_uUniforms[i] = m_uProgram ? glGetUniformLocation(m_uProgram, kBuiltinNames[i]) : -1;
    // The time uniforms are fed only when the program uses at least one of the three.
    m_bUsesTime = m_uUniforms[kCCUniformTime] != -1 || m_uUniforms[kCCUniformSinTime] != -1 ||
                  m_uUniforms[kCCUniformCosTime] != -1;
    // glUniform writes to the program in use, so use must come first; the sampler is set to
    // texture unit 0.
    use();
    setUniformLocationWith1i(m_uUniforms[kCCUniformSampler], 0);
}

void CCGLProgram::use() { ccGLUseProgram(m_uProgram); }

GLint CCGLProgram::getBuiltinUniformLocation(unsigned int which) const {
    // An index out of range gives -1, like a missing uniform.
    return which < kCCUniform_MAX ? m_uUniforms[which] : -1;
}

// Answers true when GL must be told: on the first value for a location, and whenever the bytes
// differ in size or content. A negative location is never stored. For example, setting 0.5 twice
// at one location sends it only once. Values set on GL directly are not seen by the cache.
bool CCGLProgram::updateUniformLocation(GLint location, const void* data, size_t bytes) {
    if (location < 0) return false;
    auto found = m_uniformValues.find(location);
    if (found == m_uniformValues.end()) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        m_uniformValues.emplace(location, std::vector<uint8_t>(p, p + bytes));
        return true;
    }
    std::vector<uint8_t>& stored = found->second;
    if (stored.size() == bytes && std::memcmp(stored.data(), data, bytes) == 0) return false;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    stored.assign(p, p + bytes);
    return true;
}

// Like every setter here, it writes to whichever program is in use, so call use first.
void CCGLProgram::setUniformLocationWith1i(GLint location, GLint i1) {
    if (updateUniformLocation(location, &i1, sizeof(i1))) glUniform1i(location, i1);
}

void CCGLProgram::setUniformLocationWith1f(GLint location, GLfloat f1) {
    if (updateUniformLocation(location, &f1, sizeof(f1))) glUniform1f(location, f1);
}

void CCGLProgram::setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2) {
    const GLfloat floats[2] = {f1, f2};
    if (updateUniformLocation(location, floats, sizeof(floats))) glUniform2f(location, f1, f2);
}

void CCGLProgram::setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3) {
    const GLfloat floats[3] = {f1, f2, f3};
    if (updateUniformLocation(location, floats, sizeof(floats))) glUniform3f(location, f1, f2, f3);
}

void CCGLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4) {
    const GLfloat floats[4] = {f1, f2, f3, f4};
    if (updateUniformLocation(location, floats, sizeof(floats))) glUniform4f(location, f1, f2, f3, f4);
}

void CCGLProgram::setUniformLocationWith2fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays) {
    // The cached size is 2 floats per element, so three vec2 values are compared as 24 bytes.
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 2 * numberOfArrays))
        glUniform2fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

void CCGLProgram::setUniformLocationWith3fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 3 * numberOfArrays))
        glUniform3fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

void CCGLProgram::setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 4 * numberOfArrays))
        glUniform4fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

void CCGLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray,
                                                  unsigned int numberOfMatrices) {
    // Each matrix is 16 floats, 64 bytes, compared whole; the matrices go to GL untransposed.
    if (updateUniformLocation(location, matrixArray, sizeof(GLfloat) * 16 * numberOfMatrices))
        glUniformMatrix4fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
}

// Must run with this program in use; it reads the current kazmath projection and model-view
// matrices and sends both, plus their product, projection times model-view.
void CCGLProgram::setUniformsForBuiltins() {
    kmMat4 projection, modelView, mvp;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelView);
    kmMat4Multiply(&mvp, &projection, &modelView);

    setUniformLocationWithMatrix4fv(m_uUniforms[kCCUniformPMatrix], projection.mat, 1);
    setUniformLocationWithMatrix4fv(m_uUniforms[kCCUniformMVMatrix], modelView.mat, 1);
    setUniformLocationWithMatrix4fv(m_uUniforms[kCCUniformMVPMatrix], mvp.mat, 1);

    if (m_bUsesTime) {
        CCDirector* director = CCDirector::sharedDirector();
        // Elapsed time is frames times interval: at frame 600 with 1/60 s per frame, time is 10,
        // so CC_Time is (1, 10, 20, 40) and CC_SinTime is (1.25, 2.5, 5, sin 10).
        const float time = static_cast<float>(director->getTotalFrames() * director->getAnimationInterval());
        setUniformLocationWith4f(m_uUniforms[kCCUniformTime], time / 10.0f, time, time * 2, time * 4);
        setUniformLocationWith4f(m_uUniforms[kCCUniformSinTime], time / 8.0f, time / 4.0f, time / 2.0f,
                                 std::sin(time));
        setUniformLocationWith4f(m_uUniforms[kCCUniformCosTime], time / 8.0f, time / 4.0f, time / 2.0f,
                                 std::cos(time));
    }

    if (m_uUniforms[kCCUniformRandom01] != -1) {
        // Four separate rand draws, each divided by 2147483648.0; every draw advances the
        // process-wide rand sequence.
        setUniformLocationWith4f(m_uUniforms[kCCUniformRandom01], static_cast<float>(rand() / 2147483648.0),
                                 static_cast<float>(rand() / 2147483648.0),
                                 static_cast<float>(rand() / 2147483648.0),
                                 static_cast<float>(rand() / 2147483648.0));
    }
}

// Forgets the GL names without deleting them, so the destructor then deletes nothing; emptying the
// cache makes the next setter call send its value.
void CCGLProgram::reset() {
    m_uVertShader = m_uFragShader = 0;
    for (GLint& location : m_uUniforms) location = 0;
    m_uProgram = 0;
    m_uniformValues.clear();
}

CCString* CCGLProgram::description() {
    // The pointer is printed in hex through PRIXPTR so that the format matches uintptr_t on every
    // platform.
    return CCString::createWithFormat("<CCGLProgram = %08" PRIXPTR " | Program = %i, VertexShader = %i, FragmentShader = %i>",
                                      reinterpret_cast<uintptr_t>(this), static_cast<int>(m_uProgram),
                                      static_cast<int>(m_uVertShader), static_cast<int>(m_uFragShader));
}

// Link deletes and zeroes the shaders, so after link this method and fragmentShaderLog answer
// null.
CCString* CCGLProgram::vertexShaderLog() {
    return AutoreleasedOrNull(InfoLog(m_uVertShader, glGetShaderiv, glGetShaderInfoLog));
}

CCString* CCGLProgram::fragmentShaderLog() {
    return AutoreleasedOrNull(InfoLog(m_uFragShader, glGetShaderiv, glGetShaderInfoLog));
}

CCString* CCGLProgram::programLog() {
    // Null when the program has no log or no program remains.
    return AutoreleasedOrNull(InfoLog(m_uProgram, glGetProgramiv, glGetProgramInfoLog));
}

}  // namespace kite
