/*
 * Implements the desktop window that stands in for a device screen, on top of the lazily loaded
 * GLFW functions. isDisplayAvailable() loads and initialises GLFW once, and create() makes no
 * window until that has succeeded. create() stores the GLFWWindow in the native window's user
 * pointer; each static callback finds it again through owner() and forwards translated input to
 * the attached CCEAGLView, dropping input while no view is set. Typed text and editing keys go
 * first to a web page holding key focus, if there is one.
 */
#include "platform/linux/GLFWWindow.h"

#include <cstdlib>
#include <unordered_map>

#include "core/EventKeyboard.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "platform/linux/ApplicationLifecycle.h"
#include "platform/linux/UIApplication.h"
#include "platform/linux/CCDirectorCaller.h"
#include "platform/linux/CCEAGLView.h"
#include "platform/linux/CCInputView.h"
#include "platform/linux/UITextEditing.h"
#include "platform/linux/GLFWLibrary.h"
#include "platform/linux/WKWebView.h"

namespace tessera {

namespace {

using KeyCode = EventKeyboard::KeyCode;

// Set only when glfwInit succeeded, so pollEvents() never calls into GLFW before initialisation or
// after it failed.
bool s_initialised = false;

// The one mouse finger's touch id.
constexpr intptr_t kMouseTouchId = 1;

void onGLFWError(int code, const char* description)
{
    tessera::log("tessera: GLFW error 0x%X: %s", code, description ? description : "");
}

// Letters, digits and F1 to F12 are mapped by offset, which assumes each KeyCode range runs in
// GLFW's order: GLFW_KEY_C is GLFW_KEY_A + 2 and gives KEY_A + 2. F13 and above are not in the map
// and give KEY_NONE.
KeyCode toKeyCode(int key)
{
    if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z)
        return KeyCode(int(KeyCode::KEY_A) + (key - GLFW_KEY_A));
    if (key >= GLFW_KEY_0 && key <= GLFW_KEY_9)
        return KeyCode(int(KeyCode::KEY_0) + (key - GLFW_KEY_0));
    if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F12)
        return KeyCode(int(KeyCode::KEY_F1) + (key - GLFW_KEY_F1));
    // Built once on first use; an unlisted key yields KEY_NONE, which onKey never forwards as a
    // key code.
    static const std::unordered_map<int, KeyCode> s_keys = {
        {GLFW_KEY_SPACE, KeyCode::KEY_SPACE},
        {GLFW_KEY_APOSTROPHE, KeyCode::KEY_APOSTROPHE},
        {GLFW_KEY_COMMA, KeyCode::KEY_COMMA},
        {GLFW_KEY_MINUS, KeyCode::KEY_MINUS},
        {GLFW_KEY_PERIOD, KeyCode::KEY_PERIOD},
        {GLFW_KEY_SLASH, KeyCode::KEY_SLASH},
        {GLFW_KEY_SEMICOLON, KeyCode::KEY_SEMICOLON},
        {GLFW_KEY_EQUAL, KeyCode::KEY_EQUAL},
        {GLFW_KEY_LEFT_BRACKET, KeyCode::KEY_LEFT_BRACKET},
        {GLFW_KEY_BACKSLASH, KeyCode::KEY_BACK_SLASH},
        {GLFW_KEY_RIGHT_BRACKET, KeyCode::KEY_RIGHT_BRACKET},
        {GLFW_KEY_GRAVE_ACCENT, KeyCode::KEY_GRAVE},
        {GLFW_KEY_ESCAPE, KeyCode::KEY_ESCAPE},
        {GLFW_KEY_ENTER, KeyCode::KEY_ENTER},
        {GLFW_KEY_TAB, KeyCode::KEY_TAB},
        {GLFW_KEY_BACKSPACE, KeyCode::KEY_BACKSPACE},
        {GLFW_KEY_INSERT, KeyCode::KEY_INSERT},
        {GLFW_KEY_DELETE, KeyCode::KEY_DELETE},
        {GLFW_KEY_RIGHT, KeyCode::KEY_RIGHT_ARROW},
        {GLFW_KEY_LEFT, KeyCode::KEY_LEFT_ARROW},
        {GLFW_KEY_DOWN, KeyCode::KEY_DOWN_ARROW},
        {GLFW_KEY_UP, KeyCode::KEY_UP_ARROW},
        {GLFW_KEY_PAGE_UP, KeyCode::KEY_PG_UP},
        {GLFW_KEY_PAGE_DOWN, KeyCode::KEY_PG_DOWN},
        {GLFW_KEY_HOME, KeyCode::KEY_HOME},
        {GLFW_KEY_END, KeyCode::KEY_END},
        {GLFW_KEY_CAPS_LOCK, KeyCode::KEY_CAPS_LOCK},
        {GLFW_KEY_SCROLL_LOCK, KeyCode::KEY_SCROLL_LOCK},
        {GLFW_KEY_NUM_LOCK, KeyCode::KEY_NUM_LOCK},
        {GLFW_KEY_PRINT_SCREEN, KeyCode::KEY_PRINT},
        {GLFW_KEY_PAUSE, KeyCode::KEY_PAUSE},
        {GLFW_KEY_KP_DIVIDE, KeyCode::KEY_KP_DIVIDE},
        {GLFW_KEY_KP_MULTIPLY, KeyCode::KEY_KP_MULTIPLY},
        {GLFW_KEY_KP_SUBTRACT, KeyCode::KEY_KP_MINUS},
        {GLFW_KEY_KP_ADD, KeyCode::KEY_KP_PLUS},
        {GLFW_KEY_KP_ENTER, KeyCode::KEY_KP_ENTER},
        {GLFW_KEY_LEFT_SHIFT, KeyCode::KEY_LEFT_SHIFT},
        {GLFW_KEY_LEFT_CONTROL, KeyCode::KEY_LEFT_CTRL},
        {GLFW_KEY_LEFT_ALT, KeyCode::KEY_LEFT_ALT},
        {GLFW_KEY_RIGHT_SHIFT, KeyCode::KEY_RIGHT_SHIFT},
        {GLFW_KEY_RIGHT_CONTROL, KeyCode::KEY_RIGHT_CTRL},
        {GLFW_KEY_RIGHT_ALT, KeyCode::KEY_RIGHT_ALT},
        {GLFW_KEY_MENU, KeyCode::KEY_MENU},
    };
    auto found = s_keys.find(key);
    return found == s_keys.end() ? KeyCode::KEY_NONE : found->second;
}

// Only reached from callbacks of a window, so the library is loaded.
const GLFWLibrary& glfw() { return *GLFWLibrary::get(); }

// Null for a handle that create() did not set up; every callback checks for this before going
// further.
GLFWWindow* owner(GLFWwindow* window) { return static_cast<GLFWWindow*>(glfw().getWindowUserPointer(window)); }

} // namespace

bool GLFWWindow::isDisplayAvailable()
{
    // -1 means not yet checked; the answer, yes or no, is cached, so a display that appears later
    // is not picked up.
    static int s_available = -1;
    if (s_available < 0)
    {
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        // With neither variable set to a non-empty value GLFW is never loaded, which keeps
        // headless runs free of it.
        const bool named = (x11 && *x11) || (wayland && *wayland);
        const GLFWLibrary* library = named ? GLFWLibrary::get() : nullptr;
        // Installed before init so that failures inside glfwInit are logged too.
        if (library)
            library->setErrorCallback(onGLFWError);
        s_available = library && library->init() == GLFW_TRUE ? 1 : 0;
        s_initialised = s_available == 1;
    }
    return s_available == 1;
}

GLFWWindow* GLFWWindow::create(const std::string& title, int width, int height, const GLContextAttrs& attrs)
{
    // Zero or negative sizes are refused before any hint is set.
    if (!isDisplayAvailable() || width <= 0 || height <= 0)
        return nullptr;
    // Clears hints left by an earlier create() so each window starts from GLFW's defaults.
    glfw().defaultWindowHints();
    glfw().windowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfw().windowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfw().windowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    // The ES 2.0 context is made through EGL, which matches the extension loader resolving
    // functions through eglGetProcAddress.
    glfw().windowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
    glfw().windowHint(GLFW_RED_BITS, attrs.redBits);
    glfw().windowHint(GLFW_GREEN_BITS, attrs.greenBits);
    glfw().windowHint(GLFW_BLUE_BITS, attrs.blueBits);
    glfw().windowHint(GLFW_ALPHA_BITS, attrs.alphaBits);
    glfw().windowHint(GLFW_DEPTH_BITS, attrs.depthBits);
    glfw().windowHint(GLFW_STENCIL_BITS, attrs.stencilBits);
    glfw().windowHint(GLFW_SAMPLES, 0);
    // A device screen keeps its size; so does the window standing in for it.
    glfw().windowHint(GLFW_RESIZABLE, GLFW_FALSE);
    GLFWwindow* handle = glfw().createWindow(width, height, title.c_str(), nullptr, nullptr);
    TS_RETURN_IF(!handle, nullptr, "tessera: cannot open a %dx%d window", width, height);
    // The caller owns the returned window; deleting it destroys the native window.
    auto* window = new GLFWWindow();
    window->_window = handle;
    // The user pointer is set before any callback is installed, so owner() never meets this handle
    // without its GLFWWindow.
    glfw().setWindowUserPointer(handle, window);
    glfw().setMouseButtonCallback(handle, onMouseButton);
    glfw().setCursorPosCallback(handle, onCursorPos);
    glfw().setCharCallback(handle, onChar);
    glfw().setKeyCallback(handle, onKey);
    glfw().setWindowIconifyCallback(handle, onIconify);
    return window;
}

GLFWWindow::~GLFWWindow()
{
    if (_window)
        glfw().destroyWindow(_window);
}

void GLFWWindow::getFramebufferSize(int* width, int* height) const
{
    glfw().getFramebufferSize(_window, width, height);
}

float GLFWWindow::getContentScale() const
{
    int windowWidth = 0, windowHeight = 0, pixelWidth = 0, pixelHeight = 0;
    glfw().getWindowSize(_window, &windowWidth, &windowHeight);
    glfw().getFramebufferSize(_window, &pixelWidth, &pixelHeight);
    // Pixels per screen coordinate: an 800-wide window with a 1600-pixel framebuffer gives 2.0; a
    // zero width gives 1 instead of a division by zero.
    return windowWidth > 0 ? float(pixelWidth) / float(windowWidth) : 1.0f;
}

bool GLFWWindow::shouldClose() const { return glfw().windowShouldClose(_window) == GLFW_TRUE; }

void GLFWWindow::pollEvents()
{
    if (s_initialised)
        glfw().pollEvents();
}

void GLFWWindow::onMouseButton(GLFWwindow* window, int button, int action, int /*mods*/)
{
    GLFWWindow* self = owner(window);
    // Only the left button acts as a finger; other buttons, and windows without a view, are
    // ignored.
    if (!self || !self->_view || button != GLFW_MOUSE_BUTTON_LEFT)
        return;
    double x = 0, y = 0;
    glfw().getCursorPos(window, &x, &y);
    // Every touch carries kMouseTouchId, so a press, its moves and its release form one sequence.
    const UITouch touch{kMouseTouchId, float(x), float(y), 0.0f, 0.0f};
    if (action == GLFW_PRESS)
    {
        // The keyboard text view lies over the whole view while attached: a
        // tap lands on it and closes the keyboard.
        CCInputView* input = self->_view->getTextInputView();
        // A press taken by the text view leaves _fingerDown false, so the moves and release that
        // follow never reach the GL view.
        if (input && input->getSuperview())
        {
            input->touchesBegan();
            return;
        }
        // Marked before delivery so the following moves and release are sent; a release with no
        // recorded press is dropped.
        self->_fingerDown = true;
        self->_view->touchesBegan({touch});
    }
    else if (action == GLFW_RELEASE && self->_fingerDown)
    {
        self->_fingerDown = false;
        self->_view->touchesEnded({touch});
    }
}

void GLFWWindow::onCursorPos(GLFWwindow* window, double x, double y)
{
    GLFWWindow* self = owner(window);
    // Moves reach the view only between a delivered press and its release, so a hovering mouse
    // makes no touches.
    if (self && self->_view && self->_fingerDown)
        self->_view->touchesMoved({UITouch{kMouseTouchId, float(x), float(y), 0.0f, 0.0f}});
}

namespace {

// The X keysyms of the keys a web page takes besides text.
unsigned pageKeysym(int key)
{
    // Keys not listed give 0, which onKey reads as not meant for the page.
    static const std::unordered_map<int, unsigned> s_keysyms = {
        {GLFW_KEY_BACKSPACE, 0xFF08}, {GLFW_KEY_TAB, 0xFF09},     {GLFW_KEY_ENTER, 0xFF0D},
        {GLFW_KEY_KP_ENTER, 0xFF0D},  {GLFW_KEY_ESCAPE, 0xFF1B},  {GLFW_KEY_HOME, 0xFF50},
        {GLFW_KEY_LEFT, 0xFF51},      {GLFW_KEY_UP, 0xFF52},      {GLFW_KEY_RIGHT, 0xFF53},
        {GLFW_KEY_DOWN, 0xFF54},      {GLFW_KEY_PAGE_UP, 0xFF55}, {GLFW_KEY_PAGE_DOWN, 0xFF56},
        {GLFW_KEY_END, 0xFF57},       {GLFW_KEY_DELETE, 0xFFFF},
    };
    const auto it = s_keysyms.find(key);
    return it == s_keysyms.end() ? 0 : it->second;
}

} // namespace

void GLFWWindow::onChar(GLFWwindow* window, unsigned int codepoint)
{
    // A web page tapped last takes the text.
    if (WKWebView* page = WKWebView::keyTarget())
        return page->insertText(char32_t(codepoint));
    GLFWWindow* self = owner(window);
    std::string text;
    // The code point is encoded as UTF-8 for the view, so U+00E9 arrives as two bytes; if the
    // conversion fails the character is dropped.
    if (self && self->_view && StringUtils::UTF32ToUTF8(std::u32string(1, char32_t(codepoint)), text))
        self->_view->insertText(text);
}

void GLFWWindow::onKey(GLFWwindow* window, int key, int /*scancode*/, int action, int mods)
{
    GLFWWindow* self = owner(window);
    if (!self || !self->_view)
        return;
    // While a page has key focus, only presses and repeats of keys known to pageKeysym() reach it,
    // and nothing at all goes to the GL view, not even a key code.
    if (WKWebView* page = WKWebView::keyTarget())
    {
        if (action != GLFW_RELEASE && pageKeysym(key) != 0)
            page->keyPressed(pageKeysym(key));
        return;
    }
    // GLFW_REPEAT also passes this test, so a held editing key repeats its text action.
    if (action != GLFW_RELEASE)
    {
        static const std::unordered_map<int, UITextKey> s_textKeys = {
            {GLFW_KEY_BACKSPACE, UITextKey::BACKSPACE}, {GLFW_KEY_DELETE, UITextKey::DELETE_FORWARD},
            {GLFW_KEY_LEFT, UITextKey::LEFT},           {GLFW_KEY_RIGHT, UITextKey::RIGHT},
            {GLFW_KEY_HOME, UITextKey::HOME},           {GLFW_KEY_END, UITextKey::END},
            {GLFW_KEY_ENTER, UITextKey::RETURN},        {GLFW_KEY_KP_ENTER, UITextKey::RETURN},
        };
        auto textKey = s_textKeys.find(key);
        if (textKey != s_textKeys.end())
            self->_view->textKey(textKey->second);
        else if (key == GLFW_KEY_V && (mods & GLFW_MOD_CONTROL))
        {
            // The clipboard is copied into the general pasteboard before PASTE is sent, so the
            // view reads the current text; a null clipboard becomes an empty string.
            const char* clipboard = glfw().getClipboardString(window);
            UIPasteboard::generalString() = clipboard ? clipboard : "";
            self->_view->textKey(UITextKey::PASTE);
        }
    }
    // Every key, editing or not, is also sent as a key code, and each repeat arrives as another
    // keyPressed.
    const KeyCode code = toKeyCode(key);
    if (code == KeyCode::KEY_NONE)
        return;
    if (action == GLFW_RELEASE)
        self->_view->keyReleased(code);
    else
        self->_view->keyPressed(code);
}

void GLFWWindow::onIconify(GLFWwindow* /*window*/, int iconified)
{
    // The device resigns active before entering the background and becomes active after
    // entering the foreground.
    if (iconified)
    {
        // Resigning comes first, so the application is no longer active when the director is told
        // and the background event is posted.
        platform::UIApplication::sharedApplication()->resignActive();
        CCDirectorCaller::sharedDirectorCaller()->appDidBecomeInactive();
        platform::postLifecycleEvent(platform::LifecycleEvent::DID_ENTER_BACKGROUND);
        platform::UIApplication::sharedApplication()->setApplicationState(platform::UIApplicationStateBackground);
    }
    else
    {
        platform::UIApplication::sharedApplication()->setApplicationState(platform::UIApplicationStateInactive);
        platform::postLifecycleEvent(platform::LifecycleEvent::WILL_ENTER_FOREGROUND);
        CCDirectorCaller::sharedDirectorCaller()->appDidBecomeActive();
        platform::UIApplication::sharedApplication()->becomeActive();
    }
}

} // namespace tessera
