/*
 * Draws one sprite dot per page along the scroll axis, centred on the node's origin, plus a single
 * marker sprite at the current dot's position. The dot under the marker is hidden and remembered
 * as the overlapped node. Every change to the dot list first makes that dot visible again, so at
 * most one dot is hidden at a time. reset sets the count and re-lays out, indicate moves the
 * marker, and the style setters store the new value for future dots and apply it to existing ones.
 */
#include "ui/PageViewIndicator.h"

#include <new>

#include "core/Log.h"
#include "core/Utils.h"
#include "scene/Sprite.h"

namespace tessera {
namespace ui {

namespace {

#include "resources/ui_images.inc"

// The marker is built through the cached helper under this key, while the default dots use the
// plain helper.
const char* const kCircleKey = "/__circleImage";

} // namespace

PageViewIndicator* PageViewIndicator::create() { return createWith(new (std::nothrow) PageViewIndicator()); }

bool PageViewIndicator::init()
{
    if (!ProtectedNode::init())
        return false;
    // init fails when the marker cannot be made. The marker starts hidden, because reset shows it
    // only once at least one dot exists.
    _currentIndexNode = utils::createSpriteFromBase64Cached(CIRCLE_IMAGE, kCircleKey);
    if (!_currentIndexNode)
        return false;
    _currentIndexNode->setVisible(false);
    addProtectedChild(_currentIndexNode, 1);
    return true;
}

void PageViewIndicator::setDirection(ScrollView::Direction direction)
{
    _direction = direction;
    rearrange();
}

void PageViewIndicator::reset(ssize_t numberOfTotalPages)
{
    // Grows or shrinks to the exact count and then lays out once; the marker is shown only when
    // there is at least one dot.
    while (_indexNodes.size() < numberOfTotalPages)
        increaseNumberOfPages();
    while (_indexNodes.size() > numberOfTotalPages)
        decreaseNumberOfPages();
    rearrange();
    _currentIndexNode->setVisible(!_indexNodes.empty());
}

void PageViewIndicator::indicate(ssize_t index)
{
    // Out-of-range indices are ignored, including -1 before any page exists. Asking for the dot
    // already covered does nothing.
    if (index < 0 || index >= _indexNodes.size())
        return;
    Sprite* node = _indexNodes.at(index);
    if (node == _currentOverlappingIndexNode)
        return;
    showOverlappedNode();
    _currentOverlappingIndexNode = node;
    // The marker covers this dot, so the dot is hidden to keep both from drawing.
    node->setVisible(false);
    _currentIndexNode->setPosition(node->getPosition());
}

void PageViewIndicator::showOverlappedNode()
{
    if (_currentOverlappingIndexNode)
    {
        _currentOverlappingIndexNode->setVisible(true);
        _currentOverlappingIndexNode = nullptr;
    }
}

void PageViewIndicator::increaseNumberOfPages()
{
    showOverlappedNode();
    Sprite* node = nullptr;
    // New dots use the default circle until a texture is set. After that they use an image file
    // for LOCAL, or a sprite frame name otherwise.
    if (_useDefaultTexture)
        node = utils::createSpriteFromBase64(CIRCLE_IMAGE);
    else if (_indexNodesTexType == Widget::TextureResType::LOCAL)
        node = Sprite::create(_indexNodesTextureFile);
    else
        node = Sprite::createWithSpriteFrameName(_indexNodesTextureFile);
    TS_RETURN_VOID_IF(!node, "PageViewIndicator: no dot from %s", _indexNodesTextureFile.c_str());
    // The stored style is applied so that a new dot matches the existing ones.
    node->setColor(_indexNodesColor);
    node->setScale(_indexNodesScale);
    node->setOpacity(_indexNodesOpacity);
    addProtectedChild(node);
    _indexNodes.pushBack(node);
}

void PageViewIndicator::decreaseNumberOfPages()
{
    showOverlappedNode();
    if (_indexNodes.empty())
        return;
    // Dots are taken off the front; rearrange then repositions the ones that remain.
    removeProtectedChild(_indexNodes.front(), true);
    _indexNodes.erase(0);
}

void PageViewIndicator::clear()
{
    showOverlappedNode();
    for (Sprite* node : _indexNodes)
        removeProtectedChild(node, true);
    _indexNodes.clear();
    _currentIndexNode->setVisible(false);
}

void PageViewIndicator::rearrange()
{
    if (_indexNodes.empty())
        return;
    // Spacing uses the first dot's width (or height) plus the gap, centred on zero. Example: 3
    // dots 10 wide with gap 23 give total 76, so the first sits at 5 - 38 = -33, then 0, then 33.
    // Vertical negates the offsets, which lays the dots from top to bottom.
    const bool horizontal = _direction == ScrollView::Direction::HORIZONTAL;
    const Size size = _indexNodes.front()->getContentSize();
    const float unit = horizontal ? size.width : size.height;
    const auto count = static_cast<float>(_indexNodes.size());
    const float total = unit * count + _spaceBetweenIndexNodes * (count - 1.0f);
    float position = unit / 2.0f - total / 2.0f;
    for (Sprite* node : _indexNodes)
    {
        if (horizontal)
            node->setPosition(position, size.height / 2.0f);
        else
            node->setPosition(size.width / 2.0f, -position);
        position += unit + _spaceBetweenIndexNodes;
    }
}

void PageViewIndicator::setSpaceBetweenIndexNodes(float space)
{
    if (_spaceBetweenIndexNodes == space)
        return;
    _spaceBetweenIndexNodes = space;
    rearrange();
}

void PageViewIndicator::setSelectedIndexColor(const Color3B& color) { _currentIndexNode->setColor(color); }

const Color3B& PageViewIndicator::getSelectedIndexColor() const { return _currentIndexNode->getColor(); }

void PageViewIndicator::setSelectedIndexOpacity(uint8_t opacity) { _currentIndexNode->setOpacity(opacity); }

uint8_t PageViewIndicator::getSelectedIndexOpacity() const { return _currentIndexNode->getOpacity(); }

void PageViewIndicator::setIndexNodesColor(const Color3B& color)
{
    _indexNodesColor = color;
    for (Sprite* node : _indexNodes)
        node->setColor(color);
}

void PageViewIndicator::setIndexNodesOpacity(uint8_t opacity)
{
    _indexNodesOpacity = opacity;
    for (Sprite* node : _indexNodes)
        node->setOpacity(opacity);
}

void PageViewIndicator::setIndexNodesScale(float scale)
{
    if (_indexNodesScale == scale)
        return;
    _indexNodesScale = scale;
    // The marker is scaled too, so it still covers its dot.
    _currentIndexNode->setScale(scale);
    for (Sprite* node : _indexNodes)
        node->setScale(scale);
    rearrange();
}

void PageViewIndicator::setIndexNodesTexture(const std::string& texName, Widget::TextureResType texType)
{
    TS_RETURN_VOID_IF(texType != Widget::TextureResType::LOCAL && texType != Widget::TextureResType::PLIST,
                      "PageViewIndicator::setIndexNodesTexture: texture type %d is neither 0 nor 1",
                      static_cast<int>(texType));
    // Later dots are built from this texture instead of the default circle.
    _useDefaultTexture = false;
    _indexNodesTextureFile = texName;
    _indexNodesTexType = texType;
    if (texType == Widget::TextureResType::PLIST)
    {
        // PLIST names a sprite frame and LOCAL an image file; the marker and every dot switch
        // together.
        _currentIndexNode->setSpriteFrame(texName);
        for (Sprite* node : _indexNodes)
            node->setSpriteFrame(texName);
    }
    else
    {
        _currentIndexNode->setTexture(texName);
        for (Sprite* node : _indexNodes)
            node->setTexture(texName);
    }
    rearrange();
}

} // namespace ui
} // namespace tessera
