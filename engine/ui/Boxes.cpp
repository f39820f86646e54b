/*
 * Gives Layout three subclasses fixed to one layout type each: init runs Layout::init and then
 * sets the type (horizontal, vertical or relative), and initWithSize runs that init before setting
 * the content size. The create overloads allocate with nothrow new and pass the object to
 * createWith; the sized ones add a lambda that calls initWithSize.
 */
#include "ui/Boxes.h"

#include <new>

namespace tessera {
namespace ui {

HBox* HBox::create() { return createWith(new (std::nothrow) HBox()); }

HBox* HBox::create(const Size& size)
{
    return createWith(new (std::nothrow) HBox(), [&](HBox* box) { return box->initWithSize(size); });
}

bool HBox::init()
{
    if (!Layout::init())
        return false;
    setLayoutType(Type::HORIZONTAL);
    return true;
}

bool HBox::initWithSize(const Size& size)
{
    // The virtual init runs first, so the layout type is set before the size, and a failing
    // Layout::init stops before any size is applied.
    if (!init())
        return false;
    setContentSize(size);
    return true;
}

VBox* VBox::create() { return createWith(new (std::nothrow) VBox()); }

VBox* VBox::create(const Size& size)
{
    return createWith(new (std::nothrow) VBox(), [&](VBox* box) { return box->initWithSize(size); });
}

bool VBox::init()
{
    if (!Layout::init())
        return false;
    setLayoutType(Type::VERTICAL);
    return true;
}

bool VBox::initWithSize(const Size& size)
{
    if (!init())
        return false;
    setContentSize(size);
    return true;
}

RelativeBox* RelativeBox::create() { return createWith(new (std::nothrow) RelativeBox()); }

RelativeBox* RelativeBox::create(const Size& size)
{
    return createWith(new (std::nothrow) RelativeBox(), [&](RelativeBox* box) { return box->initWithSize(size); });
}

bool RelativeBox::init()
{
    if (!Layout::init())
        return false;
    setLayoutType(Type::RELATIVE);
    return true;
}

bool RelativeBox::initWithSize(const Size& size)
{
    if (!init())
        return false;
    setContentSize(size);
    return true;
}

} // namespace ui
} // namespace tessera
