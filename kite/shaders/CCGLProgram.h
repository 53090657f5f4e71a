// CCGLProgram: one OpenGL ES 2.0 program made of a vertex and a fragment
// shader. Every drawing node holds one, normally from the shader cache.
//
// Every source is compiled behind a precision line and a header declaring the
// built-in uniforms (matrices, time, random), so sources use them without
// declaring them and must not start with a #version line. A program is built
// as: init (compile), addAttribute for each attribute, link, updateUniforms.
//
// Uniform values go through the setters, which remember the bytes last sent
// per location and call GL only when the value changed; the memory belongs to
// one program, so two programs never share values.
//
// A source that does not compile or a program that does not link is logged
// with GL's info log at level 1 and the call answers false; such a program
// has no GL program left, sets no uniforms and draws nothing.
//
// Main thread only (it owns the GL context).
#pragma once

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "kite/cocoa/CCObject.h"

namespace kite {

class CCString;

// Attribute names the built-in sources use.
#define kCCAttributeNameColor "a_color"
#define kCCAttributeNamePosition "a_position"
#define kCCAttributeNameTexCoord "a_texCoord"
#define kCCAttributeNameTexCoord1 "a_texCoord1"

// The built-in uniforms, in the order of their locations.
enum {
    kCCUniformPMatrix,
    kCCUniformMVMatrix,
    kCCUniformMVPMatrix,
    kCCUniformTime,
    kCCUniformSinTime,
    kCCUniformCosTime,
    kCCUniformRandom01,
    kCCUniformSampler,
    kCCUniform_MAX,
};

#define kCCUniformPMatrix_s "CC_PMatrix"
#define kCCUniformMVMatrix_s "CC_MVMatrix"
#define kCCUniformMVPMatrix_s "CC_MVPMatrix"
#define kCCUniformTime_s "CC_Time"
#define kCCUniformSinTime_s "CC_SinTime"
#define kCCUniformCosTime_s "CC_CosTime"
#define kCCUniformRandom01_s "CC_Random01"
#define kCCUniformSampler_s "CC_Texture0"

class CCGLProgram : public CCObject {
public:
    CCGLProgram();
    ~CCGLProgram() override;

    // Creates the GL program and compiles and attaches each source that is
    // not null. False when a source does not compile.
    bool initWithVertexShaderByteArray(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray);
    // The same with the texts of two files (paths relative to the resources).
    bool initWithVertexShaderFilename(const char* vShaderFilename, const char* fShaderFilename);
    // Binds an attribute name to an index; before link.
    void addAttribute(const char* attributeName, GLuint index);
    // Links and drops the shader objects. False when the link failed.
    bool link();
    // Looks up the built-in uniforms, makes the program current and points
    // "CC_Texture0" at texture unit 0.
    virtual void updateUniforms();
    void use();
    GLuint getProgram() const { return m_uProgram; }
    // Location of a built-in uniform (kCCUniform*), -1 when the program lacks it.
    GLint getBuiltinUniformLocation(unsigned int which) const;

    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWith1f(GLint location, GLfloat f1);
    void setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2);
    void setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3);
    void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniformLocationWith2fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith3fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray,
                                         unsigned int numberOfMatrices);

    // Matrices from the maths kit's stacks; time (from the director's frame
    // count) only when the program uses it; random values only when it has
    // "CC_Random01".
    void setUniformsForBuiltins();
    void setUniformForModelViewProjectionMatrix() { setUniformsForBuiltins(); }

    // Forgets the GL objects after the context was lost, without deleting
    // anything; the owner builds the program again.
    void reset();

    // "<CCGLProgram = %08X | Program = %i, VertexShader = %i, FragmentShader = %i>",
    // autoreleased.
    CCString* description();
    // GL's info logs as autoreleased strings; null when empty.
    CCString* vertexShaderLog();
    CCString* fragmentShaderLog();
    CCString* programLog();

protected:
    bool compileShader(GLuint* shader, GLenum type, const GLchar* source);
    // True when GL must be told: the location is valid and its value changed.
    bool updateUniformLocation(GLint location, const void* data, size_t bytes);

    GLuint m_uProgram;
    GLuint m_uVertShader;
    GLuint m_uFragShader;
    GLint m_uUniforms[kCCUniform_MAX];
    // Last bytes sent, per uniform location.
    std::unordered_map<GLint, std::vector<uint8_t>> m_uniformValues;
    bool m_bUsesTime;
};

}  // namespace kite
