/*
 * Default answers to what shader programs read from outside the renderer. Matrix and frame-clock
 * queries go to the Director singleton, and light limits go to the Configuration singleton.
 * getInstance returns the environment set with setInstance while one is set, and otherwise a
 * file-level default object.
 */
#include "renderer/ShaderEnvironment.h"

#include "core/Configuration.h"
#include "core/Director.h"
#include "core/math/Mat4.h"

namespace tessera {

namespace {

ShaderEnvironment s_defaultEnvironment;
ShaderEnvironment* s_environment = nullptr;

} // namespace

const Mat4& ShaderEnvironment::getModelViewMatrix() const
{
    return Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

size_t ShaderEnvironment::getProjectionMatrixCount() const
{
    return Director::getInstance()->getProjectionMatrixStackSize();
}

const Mat4& ShaderEnvironment::getProjectionMatrix(size_t index) const
{
    // An index past the director's projection stacks gets the identity matrix instead of being
    // passed on.
    return index < getProjectionMatrixCount() ? Director::getInstance()->getProjectionMatrix(index) : Mat4::IDENTITY;
}

float ShaderEnvironment::getAnimationInterval() const { return Director::getInstance()->getAnimationInterval(); }

unsigned int ShaderEnvironment::getTotalFrames() const { return Director::getInstance()->getTotalFrames(); }

int ShaderEnvironment::getMaxSupportDirLightInShader() const
{
    return Configuration::getInstance()->getMaxSupportDirLightInShader();
}

int ShaderEnvironment::getMaxSupportPointLightInShader() const
{
    return Configuration::getInstance()->getMaxSupportPointLightInShader();
}

int ShaderEnvironment::getMaxSupportSpotLightInShader() const
{
    return Configuration::getInstance()->getMaxSupportSpotLightInShader();
}

// Null falls back to the default. The installed pointer is not owned, so it must outlive its use.
ShaderEnvironment* ShaderEnvironment::getInstance() { return s_environment ? s_environment : &s_defaultEnvironment; }

void ShaderEnvironment::setInstance(ShaderEnvironment* environment) { s_environment = environment; }

} // namespace tessera
