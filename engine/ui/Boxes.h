/*
 * Declares HBox, VBox and RelativeBox, Layout subclasses that differ only in the layout type their
 * init sets, each with a plain and a sized create.
 */
#pragma once

#include "ui/Layout.h"

namespace tessera {
namespace ui {

// Layouts fixed to one layout type.

class HBox : public Layout
{
public:
    static HBox* create();
    static HBox* create(const Size& size);
    bool init() override;
    // Virtual so a subclass can extend the sized set-up; it calls the overridable init first.
    virtual bool initWithSize(const Size& size);
};

class VBox : public Layout
{
public:
    static VBox* create();
    static VBox* create(const Size& size);
    bool init() override;
    virtual bool initWithSize(const Size& size);
};

class RelativeBox : public Layout
{
public:
    static RelativeBox* create();
    static RelativeBox* create(const Size& size);
    bool init() override;
    virtual bool initWithSize(const Size& size);
};

} // namespace ui
} // namespace tessera
