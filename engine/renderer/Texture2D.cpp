#include "renderer/Texture2D.h"

#include "renderer/GLStateCache.h"

namespace tessera {

Texture2D::Texture2D() = default;

Texture2D::~Texture2D()
{
    if (_alphaTexture)
        _alphaTexture->release();
    if (_name)
        GL::deleteTexture(_name);
}

GLuint Texture2D::getAlphaTextureName() const { return _alphaTexture ? _alphaTexture->getName() : 0; }

void Texture2D::setAlphaTexture(Texture2D* alphaTexture)
{
    if (!alphaTexture)
        return;
    alphaTexture->retain();
    if (_alphaTexture)
        _alphaTexture->release();
    _alphaTexture = alphaTexture;
    _hasPremultipliedAlpha = true;
}

void Texture2D::retain() { Ref::retain(); }

} // namespace tessera
