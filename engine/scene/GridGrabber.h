#pragma once

#include "core/Ref.h"
#include "platform/GLHeaders.h"

namespace tessera {

class Texture2D;

// A frame buffer of its own with a grid's texture as colour target: between
// beforeRender and afterRender everything drawn lands in the texture, which
// starts each capture transparent black.
class Grabber : public Ref
{
public:
    // Generates the frame buffer (name 0 when GL gives none).
    Grabber();
    ~Grabber() override;

    // Attaches the texture's level 0 as colour attachment, the previous frame
    // buffer binding kept. False, with the status in `status` when given, when
    // the frame buffer cannot be drawn into (no frame buffer, no texture, or
    // not complete).
    bool grab(Texture2D* texture, GLenum* status = nullptr);
    void beforeRender(Texture2D* texture);
    void afterRender(Texture2D* texture);

    GLuint getFrameBuffer() const { return _FBO; }

protected:
    GLuint _FBO = 0;
    GLint _oldFBO = 0;
    GLfloat _oldClearColor[4] = {0, 0, 0, 0};
};

} // namespace tessera
