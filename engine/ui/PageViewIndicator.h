#pragma once

#include <string>

#include "scene/ProtectedNode.h"
#include "scene/Sprite.h"
#include "ui/ScrollView.h"

namespace tessera {
namespace ui {

// A row (or column) of dots, one per page, centred on the node's origin,
// with a marker drawn over the current page's dot.
class PageViewIndicator : public ProtectedNode
{
public:
    static PageViewIndicator* create();

    bool init() override;

    void setDirection(ScrollView::Direction direction);
    // Adds or removes dots until there are `numberOfTotalPages`.
    void reset(ssize_t numberOfTotalPages);
    void indicate(ssize_t index);
    void clear();

    void setSpaceBetweenIndexNodes(float space);
    float getSpaceBetweenIndexNodes() const { return _spaceBetweenIndexNodes; }
    void setSelectedIndexColor(const Color3B& color);
    const Color3B& getSelectedIndexColor() const;
    void setIndexNodesColor(const Color3B& color);
    const Color3B& getIndexNodesColor() const { return _indexNodesColor; }
    void setSelectedIndexOpacity(uint8_t opacity);
    uint8_t getSelectedIndexOpacity() const;
    void setIndexNodesOpacity(uint8_t opacity);
    uint8_t getIndexNodesOpacity() const { return _indexNodesOpacity; }
    void setIndexNodesScale(float scale);
    float getIndexNodesScale() const { return _indexNodesScale; }
    // An image file (type 0) or a sprite frame name (type 1) for the dots and the marker.
    void setIndexNodesTexture(const std::string& texName,
                              Widget::TextureResType texType = Widget::TextureResType::LOCAL);

    const Vector<Sprite*>& getIndexNodes() const { return _indexNodes; }
    Sprite* getCurrentIndexNode() const { return _currentIndexNode; }

protected:
    PageViewIndicator() = default;
    ~PageViewIndicator() override = default;

    void increaseNumberOfPages();
    void decreaseNumberOfPages();
    void rearrange();
    void showOverlappedNode();

    ScrollView::Direction _direction = ScrollView::Direction::HORIZONTAL;
    Vector<Sprite*> _indexNodes;
    Sprite* _currentIndexNode = nullptr;
    Sprite* _currentOverlappingIndexNode = nullptr;
    float _spaceBetweenIndexNodes = 23.0f;
    float _indexNodesScale = 1.0f;
    Color3B _indexNodesColor = Color3B::WHITE;
    uint8_t _indexNodesOpacity = 76;
    bool _useDefaultTexture = true;
    std::string _indexNodesTextureFile;
    Widget::TextureResType _indexNodesTexType = Widget::TextureResType::LOCAL;
};

} // namespace ui
} // namespace tessera
