/*
 * Fills one process-wide GLFWLibrary from libglfw.so.3 at run time instead of linking against it.
 * The first GLFWLibrary::get() opens the library and looks up every entry point by its exported
 * name. The result, loaded or not, is kept for the life of the process, so a failure is logged
 * once and never retried.
 */
#include "platform/linux/GLFWLibrary.h"

#include <dlfcn.h>

#include "core/Log.h"

namespace tessera {

namespace {

template <typename Function> bool resolve(void* library, Function& function, const char* name)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function)
        tessera::log("tessera: GLFW lacks %s", name);
    return function != nullptr;
}

bool load(GLFWLibrary& glfw)
{
    // RTLD_NOW binds every symbol at open, so a broken library fails here rather than at a later
    // call; RTLD_LOCAL keeps GLFW's symbols out of the global lookup scope.
    void* library = dlopen("libglfw.so.3", RTLD_NOW | RTLD_LOCAL);
    TS_RETURN_IF(!library, false, "tessera: GLFW unavailable: %s", dlerror());
    // The && chain stops at the first missing function, so only that name is logged and the later
    // members stay null from the value-initialised struct.
    const bool complete = resolve(library, glfw.init, "glfwInit") &&
                          resolve(library, glfw.setErrorCallback, "glfwSetErrorCallback") &&
                          resolve(library, glfw.defaultWindowHints, "glfwDefaultWindowHints") &&
                          resolve(library, glfw.windowHint, "glfwWindowHint") &&
                          resolve(library, glfw.createWindow, "glfwCreateWindow") &&
                          resolve(library, glfw.destroyWindow, "glfwDestroyWindow") &&
                          resolve(library, glfw.setWindowUserPointer, "glfwSetWindowUserPointer") &&
                          resolve(library, glfw.getWindowUserPointer, "glfwGetWindowUserPointer") &&
                          resolve(library, glfw.setMouseButtonCallback, "glfwSetMouseButtonCallback") &&
                          resolve(library, glfw.setCursorPosCallback, "glfwSetCursorPosCallback") &&
                          resolve(library, glfw.setCharCallback, "glfwSetCharCallback") &&
                          resolve(library, glfw.setKeyCallback, "glfwSetKeyCallback") &&
                          resolve(library, glfw.setWindowIconifyCallback, "glfwSetWindowIconifyCallback") &&
                          resolve(library, glfw.getFramebufferSize, "glfwGetFramebufferSize") &&
                          resolve(library, glfw.getWindowSize, "glfwGetWindowSize") &&
                          resolve(library, glfw.windowShouldClose, "glfwWindowShouldClose") &&
                          resolve(library, glfw.pollEvents, "glfwPollEvents") &&
                          resolve(library, glfw.getCursorPos, "glfwGetCursorPos") &&
                          resolve(library, glfw.getCurrentContext, "glfwGetCurrentContext") &&
                          resolve(library, glfw.makeContextCurrent, "glfwMakeContextCurrent") &&
                          resolve(library, glfw.swapBuffers, "glfwSwapBuffers") &&
                          resolve(library, glfw.getClipboardString, "glfwGetClipboardString");
    // The library stays open: windows and contexts made through it live on.
    return complete;
}

} // namespace

const GLFWLibrary* GLFWLibrary::get()
{
    // Function-local statics are initialised once even when first calls race, so load() runs a
    // single time.
    static GLFWLibrary s_functions{};
    static const bool s_loaded = load(s_functions);
    return s_loaded ? &s_functions : nullptr;
}

} // namespace tessera
