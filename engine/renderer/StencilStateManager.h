#pragma once

#include "platform/GLHeaders.h"

namespace tessera {

// Stencil set-up around a clipping node's subtree. Each nesting level owns one
// stencil bit: onBeforeVisit clears it, the owner then draws its stencil shape
// (which only writes that bit), onAfterDrawStencil restricts drawing to where
// the bits of this and every enclosing level are set, onAfterVisit restores
// the GL state found before.
class StencilStateManager
{
public:
    StencilStateManager() = default;

    void onBeforeVisit();
    void onAfterDrawStencil();
    void onAfterVisit();

    void setAlphaThreshold(GLfloat alphaThreshold) { _alphaThreshold = alphaThreshold; }
    GLfloat getAlphaThreshold() const { return _alphaThreshold; }
    void setInverted(bool inverted) { _inverted = inverted; }
    bool isInverted() const { return _inverted; }

    GLuint getMaskLayer() const { return _mask_layer; }
    GLuint getMaskLayerLe() const { return _mask_layer_le; }

    // Nesting depth: -1 outside every clipping level.
    static GLint s_layer;

private:
    void drawFullScreenQuadClearStencil();

    GLfloat _alphaThreshold = 1.0f;
    bool _inverted = false;
    GLboolean _currentStencilEnabled = GL_FALSE;
    GLuint _currentStencilWriteMask = ~0u;
    GLenum _currentStencilFunc = GL_ALWAYS;
    GLint _currentStencilRef = 0;
    GLuint _currentStencilValueMask = ~0u;
    GLenum _currentStencilFail = GL_KEEP;
    GLenum _currentStencilPassDepthFail = GL_KEEP;
    GLenum _currentStencilPassDepthPass = GL_KEEP;
    GLboolean _currentDepthWriteMask = GL_TRUE;
    GLuint _mask_layer = 0;
    GLuint _mask_layer_le = 0;
};

} // namespace tessera
