#pragma once

#include <cstdarg>

#include "core/Value.h"
#include "core/Vector.h"
#include "scene/Layer.h"

namespace tessera {

class Camera;
class MenuItem;

// A layer of menu items: it tracks one touch at a time with its own
// one-by-one listener, highlights the item under the finger and activates the
// item the touch ends on, and lays its items out in lines, rows or columns.
class Menu : public Layer
{
public:
    enum class State
    {
        WAITING,
        TRACKING_TOUCH,
    };

    static Menu* create();
    // A null-terminated list of items.
    static Menu* create(MenuItem* item, ...);
    static Menu* createWithArray(const Vector<MenuItem*>& items);
    static Menu* createWithItem(MenuItem* item);
    static Menu* createWithItems(MenuItem* firstItem, va_list args);

    // Every item at x 0, stacked downwards from the top, centred on y 0.
    void alignItemsVertically();
    void alignItemsVerticallyWithPadding(float padding);
    // Every item at y 0, side by side from the left, centred on x 0.
    void alignItemsHorizontally();
    void alignItemsHorizontallyWithPadding(float padding);
    // rows[i] items on row i; a zero-terminated list. (No va_list form: a
    // literal 0 after the first count would pick it.)
    void alignItemsInColumns(int columns, ...);
    void alignItemsInColumnsWithArray(const ValueVector& rows);
    // columns[i] items in column i; a zero-terminated list.
    void alignItemsInRows(int rows, ...);
    void alignItemsInRowsWithArray(const ValueVector& columns);

    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }
    // The first visible, enabled item in child order whose rectangle the touch
    // meets as seen through `camera`; null when none.
    virtual MenuItem* getItemForTouch(Touch* touch, const Camera* camera);

    using Layer::addChild;
    void addChild(Node* child) override;
    void addChild(Node* child, int zOrder) override;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    void onEnter() override;
    void onExit() override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    void setOpacityModifyRGB(bool) override {}
    bool isOpacityModifyRGB() const override { return false; }
    std::string getDescription() const override;
    bool init() override;

    bool initWithArray(const Vector<MenuItem*>& items);

    State getState() const { return _state; }
    // The item under the current (or last) touch; not retained.
    MenuItem* getSelectedItem() const { return _selectedItem; }

    // Public for scripts' new.
    Menu() = default;

protected:
    ~Menu() override;

    // The camera that was visiting when the touch began: kept (retained) so
    // a camera taken off the stage mid-touch is not read after it dies.
    void rememberCamera(const Camera* camera);

    bool _enabled = false;
    State _state = State::WAITING;
    MenuItem* _selectedItem = nullptr;
    Camera* _selectedWithCamera = nullptr;
};

} // namespace tessera
