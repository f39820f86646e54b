#include "renderer/ShaderEnvironment.h"

#include "core/math/Mat4.h"

namespace tessera {

namespace {

ShaderEnvironment s_defaultEnvironment;
ShaderEnvironment* s_environment = nullptr;

} // namespace

const Mat4& ShaderEnvironment::getModelViewMatrix() const { return Mat4::IDENTITY; }

size_t ShaderEnvironment::getProjectionMatrixCount() const { return 1; }

const Mat4& ShaderEnvironment::getProjectionMatrix(size_t) const { return Mat4::IDENTITY; }

float ShaderEnvironment::getAnimationInterval() const { return 1.0f / 60.0f; }

unsigned int ShaderEnvironment::getTotalFrames() const { return 0; }

int ShaderEnvironment::getMaxSupportDirLightInShader() const { return 1; }

int ShaderEnvironment::getMaxSupportPointLightInShader() const { return 1; }

int ShaderEnvironment::getMaxSupportSpotLightInShader() const { return 1; }

ShaderEnvironment* ShaderEnvironment::getInstance() { return s_environment ? s_environment : &s_defaultEnvironment; }

void ShaderEnvironment::setInstance(ShaderEnvironment* environment) { s_environment = environment; }

} // namespace tessera
