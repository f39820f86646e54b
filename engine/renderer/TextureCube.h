#pragma once

#include <string>
#include <vector>

#include "renderer/Texture2D.h"

namespace tessera {

// A GL cube-map texture from six image files, one per face, in the order
// +X, -X, +Y, -Y, +Z, -Z. The GL name field of Texture2D holds the cube map.
// Main (GL) thread only.
class TextureCube : public Texture2D
{
public:
    // Null when a face cannot be loaded as a plain RGB or RGBA image.
    static TextureCube* create(const std::string& positive_x, const std::string& negative_x,
                               const std::string& positive_y, const std::string& negative_y,
                               const std::string& positive_z, const std::string& negative_z);

    TextureCube();
    ~TextureCube() override;

    bool init(const std::string& positive_x, const std::string& negative_x, const std::string& positive_y,
              const std::string& negative_y, const std::string& positive_z, const std::string& negative_z);

    // Binds the cube map on unit 0, sets the four parameters, and leaves no cube map bound.
    void setTexParameters(const TexParams& texParams);

    const std::vector<std::string>& getImagePaths() const { return _imgPath; }

private:
    std::vector<std::string> _imgPath;
};

} // namespace tessera
