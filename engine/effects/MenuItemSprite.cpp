/*
 * Image-based menu items. MenuItemSprite keeps up to three image children in slots and picks the
 * visible one from its enabled and selected flags. Every slot change goes through replaceImage,
 * and removals through the overridden removeChild, so a slot is cleared when its image is removed
 * through this item. MenuItemImage only turns file names or sprite frames into Sprite nodes and
 * passes them to the same setters.
 */
#include "effects/MenuItemSprite.h"

#include <new>

#include "core/Log.h"
#include "scene/Sprite.h"

namespace tessera {

// --- MenuItemSprite --------------------------------------------------------------

MenuItemSprite* MenuItemSprite::create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite)
{
    return create(normalSprite, selectedSprite, disabledSprite, nullptr);
}

MenuItemSprite* MenuItemSprite::create(Node* normalSprite, Node* selectedSprite, const ccMenuCallback& callback)
{
    return create(normalSprite, selectedSprite, nullptr, callback);
}

MenuItemSprite* MenuItemSprite::create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                                       const ccMenuCallback& callback)
{
    return createWith(new (std::nothrow) MenuItemSprite(), [&](MenuItemSprite* item) {
        return item->initWithNormalSprite(normalSprite, selectedSprite, disabledSprite, callback);
    });
}

bool MenuItemSprite::initWithNormalSprite(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                                          const ccMenuCallback& callback)
{
    if (!initWithCallback(callback))
        return false;
    // The normal image is placed first, so replaceImage refuses a selected or disabled image that
    // is the same node.
    setNormalImage(normalSprite);
    setSelectedImage(selectedSprite);
    setDisabledImage(disabledSprite);
    // This repeats the size that setNormalImage already took; with no normal image the content
    // size stays as it was.
    if (_normalImage)
        setContentSize(_normalImage->getContentSize());
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

bool MenuItemSprite::replaceImage(Node*& slot, Node* image, const char* operation)
{
    // Setting the image a slot already shows would add it a second time and
    // then remove it with cleanup; the normal image is never shared.
    if (image == slot || (image && image == _normalImage))
        return false;
    // A node in another slot, or under another parent, would end in two lists.
    TS_RETURN_IF(image && image->getParent(), false, "%s : the image already has a parent", operation);
    if (image)
    {
        // The new image becomes a child before the old one is removed; anchor (0, 0) puts its
        // corner at the item's origin.
        addChild(image);
        image->setAnchorPoint(Vec2::ZERO);
    }
    // removeChild is this class's override and also nulls the slot; the assignment below then
    // stores the new image.
    if (slot)
        removeChild(slot, true);
    slot = image;
    // True tells the setter to refresh size or visibility; a refused or unchanged image returns
    // false and the setter does nothing more.
    return true;
}

void MenuItemSprite::removeChild(Node* child, bool cleanup)
{
    // The slots hold no reference of their own: forget the image before it can die.
    if (child)
    {
        for (Node** slot : {&_normalImage, &_selectedImage, &_disabledImage})
        {
            if (*slot == child)
                *slot = nullptr;
        }
    }
    MenuItem::removeChild(child, cleanup);
}

void MenuItemSprite::removeAllChildrenWithCleanup(bool cleanup)
{
    // Every slot is cleared because all children, and so every image, are about to be removed.
    _normalImage = _selectedImage = _disabledImage = nullptr;
    MenuItem::removeAllChildrenWithCleanup(cleanup);
}

void MenuItemSprite::setNormalImage(Node* image)
{
    if (!replaceImage(_normalImage, image, "MenuItemSprite::setNormalImage"))
        return;
    // Only the normal image drives the content size; a null image leaves the previous size.
    if (image)
        setContentSize(image->getContentSize());
    updateImagesVisibility();
}

void MenuItemSprite::setSelectedImage(Node* image)
{
    if (replaceImage(_selectedImage, image, "MenuItemSprite::setSelectedImage"))
        updateImagesVisibility();
}

void MenuItemSprite::setDisabledImage(Node* image)
{
    if (replaceImage(_disabledImage, image, "MenuItemSprite::setDisabledImage"))
        updateImagesVisibility();
}

void MenuItemSprite::selected()
{
    MenuItem::selected();
    // Without a normal image nothing is swapped, even if a selected image exists.
    if (!_normalImage)
        return;
    if (_disabledImage)
        _disabledImage->setVisible(false);
    // With no selected image, the normal image stays visible while the item is pressed.
    if (_selectedImage)
    {
        _normalImage->setVisible(false);
        _selectedImage->setVisible(true);
    }
    else
    {
        _normalImage->setVisible(true);
    }
}

void MenuItemSprite::unselected()
{
    MenuItem::unselected();
    // Releasing the press goes back to the normal or disabled image through the same rule that
    // every other state change uses.
    updateImagesVisibility();
}

void MenuItemSprite::setEnabled(bool enabled)
{
    // The flag is checked before the base call, so an unchanged state does not recompute
    // visibility.
    if (_enabled == enabled)
        return;
    MenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

void MenuItemSprite::updateImagesVisibility()
{
    // The disabled image shows only when the item is disabled and has one; a disabled item without
    // one keeps the normal image visible. The selected image is always hidden here, since only
    // selected() shows it.
    const bool showDisabled = !_enabled && _disabledImage;
    if (_normalImage)
        _normalImage->setVisible(!showDisabled);
    if (_selectedImage)
        _selectedImage->setVisible(false);
    if (_disabledImage)
        _disabledImage->setVisible(showDisabled);
}

// --- MenuItemImage ------------------------------------------------------------------

MenuItemImage* MenuItemImage::create() { return createWith(new (std::nothrow) MenuItemImage()); }

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage)
{
    return create(normalImage, selectedImage, std::string(), nullptr);
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage)
{
    return create(normalImage, selectedImage, disabledImage, nullptr);
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const ccMenuCallback& callback)
{
    return create(normalImage, selectedImage, std::string(), callback);
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage, const ccMenuCallback& callback)
{
    return createWith(new (std::nothrow) MenuItemImage(), [&](MenuItemImage* item) {
        return item->initWithNormalImage(normalImage, selectedImage, disabledImage, callback);
    });
}

// Empty names give null in every slot, so a default-made item has no image children until setters
// or sprite frames add them.
bool MenuItemImage::init() { return initWithNormalImage(std::string(), std::string(), std::string(), nullptr); }

bool MenuItemImage::initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                                        const std::string& disabledImage, const ccMenuCallback& callback)
{
    // If Sprite::create returns null, that slot is simply left without an image, since the setters
    // accept null.
    Node* normal = normalImage.empty() ? nullptr : Sprite::create(normalImage);
    Node* selected = selectedImage.empty() ? nullptr : Sprite::create(selectedImage);
    Node* disabled = disabledImage.empty() ? nullptr : Sprite::create(disabledImage);
    return initWithNormalSprite(normal, selected, disabled, callback);
}

// Each call builds a new Sprite, which the setter adds as a child while removing the slot's old
// image with cleanup.
void MenuItemImage::setNormalSpriteFrame(SpriteFrame* frame) { setNormalImage(Sprite::createWithSpriteFrame(frame)); }

void MenuItemImage::setSelectedSpriteFrame(SpriteFrame* frame)
{
    setSelectedImage(Sprite::createWithSpriteFrame(frame));
}

void MenuItemImage::setDisabledSpriteFrame(SpriteFrame* frame)
{
    setDisabledImage(Sprite::createWithSpriteFrame(frame));
}

} // namespace tessera
