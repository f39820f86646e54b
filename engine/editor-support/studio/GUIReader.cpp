/*
 * Builds UI widget trees from the editor's UI files, either JSON text or the compact binary that
 * CocoLoader reads. The GUIReader singleton registers every built-in reader and widget class with
 * the object factory. It also keeps the design size of each loaded file and the creators and
 * callbacks of custom classes. Its destruction is deferred while any LoadScope is open.
 * widgetFromJsonFile and widgetFromBinaryFile read the version and hand the document to a
 * versioned WidgetPropertiesReader. That reader creates each widget through the factory by its
 * mapped class name, applies its options through the class's "<name>Reader" or a custom callback,
 * and attaches children with positions moved from the parent's anchor. The file's design size is
 * stored before its tree is built; the root is sized and the animation set up afterwards.
 */
#include "editor-support/studio/GUIReader.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "core/Director.h"
#include "core/JsonParse.h"
#include "core/Log.h"
#include "core/Utils.h"
#include "editor-support/studio/CSLoader.h"
#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/FlatBuffersSerialize.h"
#include "editor-support/studio/readers/ButtonReader.h"
#include "editor-support/studio/readers/CheckBoxReader.h"
#include "editor-support/studio/readers/ImageViewReader.h"
#include "editor-support/studio/readers/LayoutReader.h"
#include "editor-support/studio/readers/ListViewReader.h"
#include "editor-support/studio/readers/LoadingBarReader.h"
#include "editor-support/studio/readers/PageViewReader.h"
#include "editor-support/studio/readers/ScrollViewReader.h"
#include "editor-support/studio/readers/SliderReader.h"
#include "editor-support/studio/readers/TextAtlasReader.h"
#include "editor-support/studio/readers/TextBMFontReader.h"
#include "editor-support/studio/readers/TextFieldReader.h"
#include "editor-support/studio/readers/TextReader.h"
#include "editor-support/studio/scene/ActionManagerEx.h"
#include "platform/FileUtils.h"
#include "platform/FilesCollection.h"
#include "renderer/TextureCache.h"
#include "scene/SpriteFrameCache.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "ui/TextAtlas.h"
#include "ui/TextBMFont.h"
#include "ui/TextField.h"

using namespace tessera;

namespace studio {

namespace {

// The reader that getInstance hands out; null until the first call and again after a completed
// destroyInstance.
GUIReader* s_sharedReader = nullptr;
// Number of LoadScope objects alive; nonzero while a file load or a custom creator is running.
int s_loadDepth = 0;
// Set when destroyInstance was asked for during a load; the last LoadScope to close then performs
// the deletion.
bool s_destroyAfterLoad = false;

// The folder of a file name: up to and including its last '/', or empty.
std::string folderOf(const char* fileName)
{
    const std::string name = fileName ? fileName : "";
    const size_t slash = name.find_last_of('/');
    // "ui/main.json" gives "ui/"; "main.json" and a null name give an empty folder.
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// atoi's reading (blanks, a sign, leading digits), saturating at the int range.
int64_t leadingNumber(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t(INT_MAX) + 1);
    return negative ? -value : std::min<int64_t>(value, INT_MAX);
}

const char* compactValue(CocoLoader* loader, stExpCocoNode* node)
{
    const char* value = node->GetValue(loader);
    // A node with no value reads as an empty text, so callers can test its first character.
    return value ? value : "";
}

bool named(CocoLoader* loader, stExpCocoNode* node, const char* name)
{
    const char* text = node->GetName(loader);
    // A node without a name matches no key.
    return text && std::strcmp(text, name) == 0;
}

// Node type codes compared against GetType; only these two kinds hold children that the walks
// below visit.
constexpr int kCompactObject = 3;
constexpr int kCompactArray = 4;

} // namespace

// ----------------------------------------------------------------------------------- GUIReader

GUIReader* GUIReader::getInstance()
{
    if (!s_sharedReader)
        s_sharedReader = new (std::nothrow) GUIReader();
    return s_sharedReader;
}

void GUIReader::destroyInstance()
{
    // Deleting now would free the reader under the load still using it, so the request is only
    // recorded.
    if (s_loadDepth > 0)
    {
        s_destroyAfterLoad = true;
        return;
    }
    s_destroyAfterLoad = false;
    delete s_sharedReader;
    s_sharedReader = nullptr;
}

GUIReader::LoadScope::LoadScope() { ++s_loadDepth; }

GUIReader::LoadScope::~LoadScope()
{
    // Nested scopes (a custom creator run inside a file load) only count down; the outermost one
    // performs the deferred destroyInstance.
    if (--s_loadDepth == 0 && s_destroyAfterLoad)
        destroyInstance();
}

GUIReader::GUIReader()
{
    // Readers first, then widgets; a name already registered keeps its entry.
    static const std::pair<const char*, ObjectFactory::Instance> types[] = {
        {"ButtonReader", &ButtonReader::createInstance},
        {"CheckBoxReader", &CheckBoxReader::createInstance},
        {"SliderReader", &SliderReader::createInstance},
        {"ImageViewReader", &ImageViewReader::createInstance},
        {"LoadingBarReader", &LoadingBarReader::createInstance},
        {"TextAtlasReader", &TextAtlasReader::createInstance},
        {"TextReader", &TextReader::createInstance},
        {"TextBMFontReader", &TextBMFontReader::createInstance},
        {"TextFieldReader", &TextFieldReader::createInstance},
        {"LayoutReader", &LayoutReader::createInstance},
        {"PageViewReader", &PageViewReader::createInstance},
        {"ScrollViewReader", &ScrollViewReader::createInstance},
        {"ListViewReader", &ListViewReader::createInstance},
        {"Button", &ui::Button::createInstance},
        {"CheckBox", &ui::CheckBox::createInstance},
        {"ImageView", &ui::ImageView::createInstance},
        {"Text", &ui::Text::createInstance},
        {"TextAtlas", &ui::TextAtlas::createInstance},
        {"TextBMFont", &ui::TextBMFont::createInstance},
        {"LoadingBar", &ui::LoadingBar::createInstance},
        {"Slider", &ui::Slider::createInstance},
        {"TextField", &ui::TextField::createInstance},
        {"Layout", &ui::Layout::createInstance},
        {"ListView", &ui::ListView::createInstance},
        {"PageView", &ui::PageView::createInstance},
        {"ScrollView", &ui::ScrollView::createInstance},
    };
    // Each name goes to the factory once per reader construction; per the note above, names the
    // factory already knows keep their old creator.
    ObjectFactory* factory = ObjectFactory::getInstance();
    for (const auto& type : types)
        factory->registerType(ObjectFactory::TInfo(type.first, type.second));
}

GUIReader::~GUIReader() = default;

int GUIReader::getVersionInteger(const char* str)
{
    std::string rest = str ? str : "";
    // Texts shorter than seven characters, such as "1.0", give 0: JSON files then use the older
    // reader and binary files are rejected.
    if (rest.length() < 7)
        return 0;
    std::string parts[4];
    for (int i = 0; i < 3; ++i)
    {
        const size_t dot = rest.find('.');
        if (dot == std::string::npos)
        {
            parts[i] = rest;
            rest = rest.empty() ? rest : rest.substr(0, rest.length() - 1);
        }
        else
        {
            parts[i] = rest.substr(0, dot);
            rest = rest.substr(dot + 1);
        }
    }
    // The fourth part ends at the next dot, so "1.2.3.4.5" still yields the parts 1, 2, 3, 4.
    parts[3] = rest.substr(0, rest.find('.'));
    // Each part within the int range, so the sum stays far inside 64 bits.
    const int64_t version = leadingNumber(parts[0]) * 1000 + leadingNumber(parts[1]) * 100 +
                            leadingNumber(parts[2]) * 10 + leadingNumber(parts[3]);
    return static_cast<int>(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, version)));
}

void GUIReader::storeFileDesignSize(const char* fileName, const Size& size)
{
    const std::string name = fileName ? fileName : "";
    // Keys are the file name with "width" or "height" appended; a null name stores under the bare
    // suffixes, and storing again for a name overwrites it.
    _fileDesignSizes[name + "width"] = Value(size.width);
    _fileDesignSizes[name + "height"] = Value(size.height);
}

Size GUIReader::getFileDesignSize(const char* fileName) const
{
    const std::string name = fileName ? fileName : "";
    auto width = _fileDesignSizes.find(name + "width");
    auto height = _fileDesignSizes.find(name + "height");
    // Either key missing gives Size::ZERO, which callers can tell apart from a stored size only
    // when the stored one is nonzero.
    if (width == _fileDesignSizes.end() || height == _fileDesignSizes.end())
        return Size::ZERO;
    return Size(width->second.asFloat(), height->second.asFloat());
}

void GUIReader::registerTypeAndCallBack(const std::string& classType, ObjectFactory::Instance ins, Ref* object,
                                        SEL_ParseEvent callBack)
{
    // A null function pointer becomes an empty function, for which createCustomWidget returns
    // null.
    registerTypeAndCallBack(classType, ins ? ObjectFactory::InstanceFunc(ins) : ObjectFactory::InstanceFunc(), object,
                            callBack);
}

void GUIReader::registerTypeAndCallBack(const std::string& classType, const ObjectFactory::InstanceFunc& ins,
                                        Ref* object, SEL_ParseEvent callBack)
{
    // The factory keeps a name's first entry: it asks the reader, so a later registration of
    // the class takes effect.
    _customCreators[classType] = ins;
    // The lambda holds the class name by value and asks for the reader only when called, so it
    // stays usable after destroyInstance and always runs the creator registered last.
    ObjectFactory::getInstance()->registerType(
        ObjectFactory::TInfo(classType, ObjectFactory::InstanceFunc([classType]() -> Ref* {
                                 GUIReader* reader = GUIReader::getInstance();
                                 return reader ? reader->createCustomWidget(classType) : nullptr;
                             })));
    // The object and parse callback are replaced on every registration;
    // setPropsForAllCustomWidgetFromJsonDictionary calls them together.
    _mapObject[classType] = object;
    _mapParseSelector[classType] = callBack;
}

Ref* GUIReader::createCustomWidget(const std::string& classType)
{
    // The creator runs from the map: the reader stays until it returns.
    LoadScope scope;
    auto it = _customCreators.find(classType);
    // An unknown class or an empty creator gives null.
    return it != _customCreators.end() && it->second ? it->second() : nullptr;
}

void GUIReader::scanImageNames(const char* text, size_t length, const std::function<void(const std::string&)>& found)
{
    // Fewer than four characters cannot contain ".png".
    if (!text || length < 4)
        return;
    // The search helpers take an int32 limit, so text past INT32_MAX bytes is not scanned.
    const int32_t limit = static_cast<int32_t>(std::min<size_t>(length, INT32_MAX));
    for (int hit = strQuickFind4Chars(text, 0, ".png", limit); hit >= 0;
         hit = strQuickFind4Chars(text, hit + 1, ".png", limit))
    {
        const int quote = strFindLastOf(text, hit, '"');
        // The name runs from after the nearest quote before the hit through "png": in
        // "\"img/a.png\"" the quote is at 0 and the hit at 6, giving 9 characters, "img/a.png".
        found(std::string(text + quote + 1, static_cast<size_t>(hit + 3 - quote)));
    }
}

ui::Widget* GUIReader::widgetFromJsonFile(const char* fileName)
{
    LoadScope scope;
    // The folder of the file prefixes sheet and image names in the versioned readers.
    _filePath = folderOf(fileName);
    const char* name = fileName ? fileName : "";

    std::string bytes;
    FileUtils::getInstance()->getContents(name, &bytes);
    rapidjson::Document document;
    const rapidjson::ParseResult parsed = json::parse(document, bytes.data(), bytes.size(), name);
    if (parsed.IsError())
    {
        log("GetParseError %s %d\n", name, static_cast<int>(parsed.Code()));
        return nullptr;
    }

    // The images the widgets will need start loading while the tree is built.
    if (TextureCache* cache = Director::getInstance()->getTextureCache())
    {
        // The empty completion callback only warms the texture cache; widgets look the images up
        // later.
        scanImageNames(bytes.c_str(), bytes.size(),
                       [cache](const std::string& image) { cache->addImageAsync(image, [](Texture2D*) {}); });
    }
    // Swapping with an empty string releases the text's storage, which clear() alone would keep.
    std::string().swap(bytes);

    const char* version = DictionaryHelper::getInstance()->getStringValue_json(document, "version");
    WidgetPropertiesReader* reader = nullptr;
    // A missing version, or one of 249 or below, selects the older JSON reader.
    if (version && getVersionInteger(version) > 249)
        reader = new (std::nothrow) WidgetPropertiesReader0300();
    else
        reader = new (std::nothrow) WidgetPropertiesReader0250();
    if (!reader)
        return nullptr;
    ui::Widget* widget = reader->createWidget(document, _filePath.c_str(), name);
    delete reader;
    return widget;
}

ui::Widget* GUIReader::widgetFromBinaryFile(const char* fileName)
{
    LoadScope scope;
    _filePath = folderOf(fileName);
    const char* name = fileName ? fileName : "";

    FileUtils* files = FileUtils::getInstance();
    // The name is resolved through the search paths before reading; empty data means no file.
    Data data = files->getDataFromFile(files->fullPathForFilename(name));
    if (data.isNull())
        return nullptr;
    CocoLoader loader;
    // A buffer CocoLoader cannot read gives null.
    if (!loader.ReadCocoBinBuff(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize())))
        return nullptr;
    data.clear();
    stExpCocoNode* root = loader.GetRootNode();
    const int type = root ? root->GetType(&loader) : 0;
    // Only an object or array root can hold the keys read below.
    if (type != kCompactObject && type != kCompactArray)
        return nullptr;

    int version = 0;
    stExpCocoNode* children = root->GetChildArray(&loader);
    // Only the first "version" key counts.
    for (int i = 0; children && i < root->GetChildNum(); ++i)
    {
        if (named(&loader, &children[i], "version"))
        {
            version = getVersionInteger(compactValue(&loader, &children[i]));
            break;
        }
    }
    // Binary files have no older reader: a missing version (0) or one of 249 or below gives null.
    if (version <= 249)
        return nullptr;
    WidgetPropertiesReader0300* reader = new (std::nothrow) WidgetPropertiesReader0300();
    if (!reader)
        return nullptr;
    ui::Widget* widget = reader->createWidgetFromBinary(&loader, root, name);
    delete reader;
    return widget;
}

// ---------------------------------------------------------------------- WidgetPropertiesReader

std::string WidgetPropertiesReader::getGUIClassName(const std::string& name)
{
    // The mapping of older editor names lives with the serializer, so both loaders read names
    // alike.
    return FlatBuffersSerialize::getInstance()->getGUIClassName(name);
}

std::string WidgetPropertiesReader::getWidgetReaderClassName(const std::string& classname)
{
    // "Panel" is mapped to "Layout" first, giving "LayoutReader".
    return getGUIClassName(classname) + "Reader";
}

std::string WidgetPropertiesReader::getWidgetReaderClassName(ui::Widget* widget)
{
    return CSLoader::getWidgetReaderClassName(widget);
}

ui::Widget* WidgetPropertiesReader::createGUI(const std::string& classname)
{
    // Null when the factory knows no such class or its object is no widget.
    return dynamic_cast<ui::Widget*>(ObjectFactory::getInstance()->createObject(getGUIClassName(classname)));
}

WidgetReaderProtocol* WidgetPropertiesReader::createWidgetReaderProtocol(const std::string& classname)
{
    // The name is used as given, with no mapping.
    return dynamic_cast<WidgetReaderProtocol*>(ObjectFactory::getInstance()->createObject(classname));
}

void WidgetPropertiesReader::setAnchorPointForWidget(ui::Widget* widget, const rapidjson::Value& options)
{
    DictionaryHelper* json = DictionaryHelper::getInstance();
    const bool hasX = json->checkObjectExist_json(options, "anchorPointX");
    const bool hasY = json->checkObjectExist_json(options, "anchorPointY");
    // Nothing happens without a widget or when both keys are absent.
    if (!widget || (!hasX && !hasY))
        return;
    const Vec2& current = widget->getAnchorPoint();
    // An absent axis keeps its current value: only anchorPointX = 0 on a widget anchored at (0.5,
    // 0.5) gives (0, 0.5).
    widget->setAnchorPoint(Vec2(hasX ? json->getFloatValue_json(options, "anchorPointX") : current.x,
                                hasY ? json->getFloatValue_json(options, "anchorPointY") : current.y));
}

void WidgetPropertiesReader::storeDesignSize(const char* fileName, float width, float height)
{
    GUIReader* reader = GUIReader::getInstance();
    // Missing design keys read as 0, so the window size is stored instead of a zero size.
    if (width <= 0 || height <= 0)
    {
        log("Read design size error!\n");
        reader->storeFileDesignSize(fileName, Director::getInstance()->getWinSize());
    }
    else
    {
        reader->storeFileDesignSize(fileName, Size(width, height));
    }
}

void WidgetPropertiesReader::sizeEmptyRoot(ui::Widget* widget, float width, float height)
{
    // Only a layout root still at zero size takes the design size; other roots keep the size their
    // options gave.
    if (widget && widget->getContentSize().equals(Size::ZERO) && dynamic_cast<ui::Layout*>(widget))
        widget->setContentSize(Size(width, height));
}

std::string WidgetPropertiesReader::imagePath(const char* name, bool spriteFrame) const
{
    if (!name || !*name)
        return std::string();
    // Sprite-frame names are used as stored; file names are prefixed with the folder: with "ui/",
    // "a.png" gives "ui/a.png".
    return spriteFrame ? std::string(name) : _filePath + name;
}

ui::Widget* WidgetPropertiesReader::createWidgetFromDocument(const rapidjson::Value& dic, const char* fullPath,
                                                             const char* fileName)
{
    // fullPath is the folder from folderOf, not a file path.
    _filePath = fullPath ? fullPath : "";
    DictionaryHelper* json = DictionaryHelper::getInstance();
    const int textures = json->getArrayCount_json(dic, "textures");
    for (int i = 0; i < textures; ++i)
    {
        // Sheets are loaded from the file's folder before any widget needs their frames.
        if (const char* sheet = json->getStringValueFromArray_json(dic, "textures", i))
            SpriteFrameCache::getInstance()->addSpriteFramesWithFile(_filePath + sheet);
    }
    const float width = json->getFloatValue_json(dic, "designWidth");
    const float height = json->getFloatValue_json(dic, "designHeight");
    // Stored before the tree is built, so readers of child widgets can already look the size up.
    storeDesignSize(fileName, width, height);

    ui::Widget* widget = widgetFromJsonDictionary(json->getSubDictionary_json(dic, "widgetTree"));
    // Runs after the tree so that sizes from the root's own options take precedence.
    sizeEmptyRoot(widget, width, height);
    // The animation is bound to the built tree, which may be null.
    ActionManagerEx::getInstance()->initWithDictionary(fileName, json->getSubDictionary_json(dic, "animation"), widget,
                                                       1600);
    return widget;
}

// ------------------------------------------------------------------ WidgetPropertiesReader0300

ui::Widget* WidgetPropertiesReader0300::createWidget(const rapidjson::Value& dic, const char* fullPath,
                                                     const char* fileName)
{
    return createWidgetFromDocument(dic, fullPath, fileName);
}

void WidgetPropertiesReader0300::setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader,
                                                                        ui::Widget* widget,
                                                                        const rapidjson::Value& options)
{
    // A class with no widget or no reader gets no properties.
    if (reader && widget)
        reader->setPropsFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0300::setPropsForAllCustomWidgetFromJsonDictionary(const std::string& classType,
                                                                              ui::Widget* widget,
                                                                              const rapidjson::Value& customOptions)
{
    GUIReader* guiReader = GUIReader::getInstance();
    Ref* object = (*guiReader->getCustomObjectMap())[classType];
    SEL_ParseEvent callBack = (*guiReader->getCustomCallbackMap())[classType];
    // The callback runs only when both an object and a callback were registered for the class.
    if (object && callBack)
        (object->*callBack)(classType, widget, customOptions);
}

void WidgetPropertiesReader0300::setPropsForAllWidgetFromBinary(WidgetReaderProtocol* reader, ui::Widget* widget,
                                                                CocoLoader* cocoLoader, stExpCocoNode* pCocoNode)
{
    if (reader && widget)
        reader->setPropsFromBinary(widget, cocoLoader, pCocoNode);
}

bool WidgetPropertiesReader0300::setCustomWidgetProps(const std::string& classname, ui::Widget* widget,
                                                      const std::function<void(WidgetReaderProtocol*)>& applyCommon,
                                                      const char* customText)
{
    // The reader named for the widget's own class, not for the document's class name, so a custom
    // class built on a known widget gets that widget's common properties.
    WidgetReaderProtocol* reader = createWidgetReaderProtocol(getWidgetReaderClassName(widget));
    if (!reader || !widget)
        return false;
    // Common properties go first; the custom callback then sees a widget already laid out.
    applyCommon(reader);
    // No "customProperty" reads as an empty text: the callback still gets its (empty) document.
    const std::string text = customText ? customText : "";
    rapidjson::Document customDocument;
    const rapidjson::ParseResult parsed = json::parse(customDocument, text.c_str(), text.size(), classname.c_str());
    // A parse failure is only logged; the callback still runs with whatever the document holds.
    if (parsed.IsError())
        log("GetParseError %d\n", static_cast<int>(parsed.Code()));
    setPropsForAllCustomWidgetFromJsonDictionary(classname, widget, customDocument);
    // True whenever a reader and a widget exist, even when the custom text did not parse.
    return true;
}

void WidgetPropertiesReader0300::attachChild(ui::Widget* widget, ui::Widget* child)
{
    // A page view is a list view here: ask for the page view first.
    if (auto pageView = dynamic_cast<ui::PageView*>(widget))
    {
        pageView->addPage(child);
        return;
    }
    if (auto listView = dynamic_cast<ui::ListView*>(widget))
    {
        listView->pushBackCustomItem(child);
        return;
    }
    // A percent position is shifted by the parent's anchor: (0.1, 0.2) under anchor (0.5, 0.5)
    // becomes (0.6, 0.7).
    if (child->getPositionType() == ui::Widget::PositionType::PERCENT)
    {
        const Vec2 percent = child->getPositionPercent();
        const Vec2& anchor = widget->getAnchorPoint();
        child->setPositionPercent(Vec2(percent.x + anchor.x, percent.y + anchor.y));
    }
    // Positions stored from the parent's anchor become ones from its origin: a 100x50 parent
    // anchored at (0.5, 0.5) moves a child at (10, 10) to (60, 35).
    const Vec2& anchorInPoints = widget->getAnchorPointInPoints();
    const Vec2& position = child->getPosition();
    child->setPosition(Vec2(position.x + anchorInPoints.x, position.y + anchorInPoints.y));
    // Added only after both shifts, for percent children as well.
    widget->addChild(child);
}

ui::Widget* WidgetPropertiesReader0300::widgetFromJsonDictionary(const rapidjson::Value& dic)
{
    DictionaryHelper* json = DictionaryHelper::getInstance();
    const char* name = json->getStringValue_json(dic, "classname");
    // A missing class name reads as empty, so no reader or widget is found for it.
    const std::string classname = name ? name : "";
    const rapidjson::Value& options = json->getSubDictionary_json(dic, "options");

    ui::Widget* widget = createGUI(classname);
    // The reader is found by the mapped name plus "Reader", so old names reach current readers.
    if (WidgetReaderProtocol* reader = createWidgetReaderProtocol(getWidgetReaderClassName(classname)))
    {
        // A class may have a reader and no widget ("Widget"): then there is nothing to apply to.
        setPropsForAllWidgetFromJsonDictionary(reader, widget, options);
    }
    else if (!setCustomWidgetProps(
                 classname, widget,
                 [&](WidgetReaderProtocol* common) { setPropsForAllWidgetFromJsonDictionary(common, widget, options); },
                 json->getStringValue_json(options, "customProperty")))
    {
        // Logged when neither a reader for the class nor one for the widget's class exists.
        log("Widget or WidgetReader doesn't exists!!!  Please check your json file.");
    }

    // Children of a description that built no widget are built and dropped.
    const int count = json->getArrayCount_json(dic, "children");
    for (int i = 0; i < count; ++i)
    {
        ui::Widget* child = widgetFromJsonDictionary(json->getDictionaryFromArray_json(dic, "children", i));
        if (child && widget)
            attachChild(widget, child);
    }
    return widget;
}

ui::Widget* WidgetPropertiesReader0300::createWidgetFromBinary(CocoLoader* cocoLoader, stExpCocoNode* pCocoNode,
                                                               const char* fileName)
{
    // A missing loader or node gives null.
    if (!cocoLoader || !pCocoNode)
        return nullptr;
    ui::Widget* widget = nullptr;
    float width = 0;
    float height = 0;
    stExpCocoNode* children = pCocoNode->GetChildArray(cocoLoader);
    // Without children there is no tree, and the result is null.
    const int count = children ? pCocoNode->GetChildNum() : 0;
    for (int i = 0; i < count; ++i)
    {
        stExpCocoNode* child = &children[i];
        if (named(cocoLoader, child, "textures"))
        {
            stExpCocoNode* sheets = child->GetChildArray(cocoLoader);
            for (int j = 0; sheets && j < child->GetChildNum(); ++j)
            {
                const char* sheet = compactValue(cocoLoader, &sheets[j]);
                // Binary sheet names are used as stored, without the folder prefix the JSON path
                // adds; empty entries are skipped.
                if (*sheet)
                    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
            }
        }
        else if (named(cocoLoader, child, "designWidth"))
        {
            // Only a numeric value gives a usable width; anything else leaves 0.
            width = static_cast<float>(utils::atof(compactValue(cocoLoader, child)));
        }
        else if (named(cocoLoader, child, "designHeight"))
        {
            height = static_cast<float>(utils::atof(compactValue(cocoLoader, child)));
        }
        else if (named(cocoLoader, child, "widgetTree"))
        {
            // Only the sizes that came before the tree count.
            storeDesignSize(fileName, width, height);
            // A tree that is not an object leaves the widget null, but the design size is still
            // stored.
            if (child->GetType(cocoLoader) == kCompactObject)
                widget = widgetFromBinary(cocoLoader, child);
            // Same rule as the JSON path: a zero-sized layout root takes the design size.
            sizeEmptyRoot(widget, width, height);
        }
    }
    // A second pass so that "animation" may come before or after "widgetTree"; only its first
    // entry is used.
    for (int i = 0; i < count; ++i)
    {
        if (named(cocoLoader, &children[i], "animation"))
        {
            ActionManagerEx::getInstance()->initWithBinary(fileName, widget, cocoLoader, &children[i]);
            break;
        }
    }
    return widget;
}

ui::Widget* WidgetPropertiesReader0300::widgetFromBinary(CocoLoader* cocoLoader, stExpCocoNode* pCocoNode)
{
    if (!cocoLoader || !pCocoNode)
        return nullptr;
    // One limit per tree, shared by the whole recursion through the reference.
    CocoWalkLimit limit(*cocoLoader, "GUIReader");
    return widgetFromBinaryNode(cocoLoader, pCocoNode, limit, 0);
}

ui::Widget* WidgetPropertiesReader0300::widgetFromBinaryNode(CocoLoader* cocoLoader, stExpCocoNode* pCocoNode,
                                                             CocoWalkLimit& limit, int depth)
{
    // A node beyond the limit gives null, and its whole subtree is left out.
    if (!limit.enter(depth))
        return nullptr;
    std::string classname;
    ui::Widget* widget = nullptr;
    stExpCocoNode* childrenNode = nullptr;
    stExpCocoNode* optionsNode = nullptr;
    stExpCocoNode* keys = pCocoNode->GetChildArray(cocoLoader);
    // Keys may come in any order; children and options are only remembered here and used after the
    // class is known.
    for (int i = 0; keys && i < pCocoNode->GetChildNum(); ++i)
    {
        stExpCocoNode* key = &keys[i];
        if (named(cocoLoader, key, "classname"))
        {
            const char* value = compactValue(cocoLoader, key);
            if (*value)
            {
                classname = value;
                // createGUI maps old names, so "Panel" builds a layout.
                widget = createGUI(classname);
            }
            else
            {
                // The class name stays empty, so neither a reader nor a widget is found below.
                log("Warning!!! classname not found!");
            }
        }
        else if (named(cocoLoader, key, "children"))
        {
            childrenNode = key;
        }
        else if (named(cocoLoader, key, "options"))
        {
            optionsNode = key;
        }
    }

    if (WidgetReaderProtocol* reader = createWidgetReaderProtocol(getWidgetReaderClassName(classname)))
    {
        // optionsNode may be null when the node has no "options" key; the reader receives it as it
        // is.
        setPropsForAllWidgetFromBinary(reader, widget, cocoLoader, optionsNode);
    }
    else
    {
        const char* customText = nullptr;
        stExpCocoNode* options = optionsNode ? optionsNode->GetChildArray(cocoLoader) : nullptr;
        // Only the first "customProperty" key is read; without one the custom callback gets an
        // empty text.
        for (int i = 0; options && i < optionsNode->GetChildNum(); ++i)
        {
            if (named(cocoLoader, &options[i], "customProperty"))
            {
                customText = compactValue(cocoLoader, &options[i]);
                break;
            }
        }
        if (!setCustomWidgetProps(
                classname, widget,
                [&](WidgetReaderProtocol* common) {
                    setPropsForAllWidgetFromBinary(common, widget, cocoLoader, optionsNode);
                },
                customText))
        {
            log("Widget or WidgetReader doesn't exists!!!  Please check your csb file.");
        }
    }

    // Children count only as an array; any other type is ignored.
    if (childrenNode && childrenNode->GetType(cocoLoader) == kCompactArray)
    {
        stExpCocoNode* elements = childrenNode->GetChildArray(cocoLoader);
        for (int i = 0; elements && i < childrenNode->GetChildNum(); ++i)
        {
            // Elements that are not objects hold no widget and are skipped.
            if (elements[i].GetType(cocoLoader) != kCompactObject)
                continue;
            // Each level adds one to the depth that the limit checks.
            ui::Widget* child = widgetFromBinaryNode(cocoLoader, &elements[i], limit, depth + 1);
            if (child && widget)
                attachChild(widget, child);
        }
    }
    return widget;
}

} // namespace studio
