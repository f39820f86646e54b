/*
 * Fills an object factory with the widget classes that can be created by name, pairing each class
 * name with its static createInstance. The table is built once, on the first call, as a
 * function-local static. Each call then hands all 14 rows to registerType in table order, so
 * calling it again registers the same names again.
 */
#include "ui/WidgetTypes.h"

#include <utility>
#include <vector>

#include "core/ObjectFactory.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/PageView.h"
#include "ui/RadioButton.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "ui/TextAtlas.h"
#include "ui/TextBMFont.h"
#include "ui/TextField.h"

namespace tessera {
namespace ui {

void registerWidgetTypes(ObjectFactory* factory)
{
    // One row per concrete widget class: its name and its static createInstance.
    static const std::vector<std::pair<const char*, ObjectFactory::Instance>> rows = {
        {"Layout", &Layout::createInstance},
        {"ListView", &ListView::createInstance},
        {"PageView", &PageView::createInstance},
        {"ScrollView", &ScrollView::createInstance},
        {"Text", &Text::createInstance},
        {"TextAtlas", &TextAtlas::createInstance},
        {"TextBMFont", &TextBMFont::createInstance},
        {"TextField", &TextField::createInstance},
        {"Button", &Button::createInstance},
        {"ImageView", &ImageView::createInstance},
        {"LoadingBar", &LoadingBar::createInstance},
        {"Slider", &Slider::createInstance},
        {"CheckBox", &CheckBox::createInstance},
        {"RadioButton", &RadioButton::createInstance},
    };
    for (const auto& row : rows)
    {
        // Each entry carries only the class name and its creation function.
        ObjectFactory::TInfo entry;
        entry._class = row.first;
        entry._fun = row.second;
        factory->registerType(entry);
    }
}

} // namespace ui
} // namespace tessera
