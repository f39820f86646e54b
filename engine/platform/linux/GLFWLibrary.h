#pragma once

#include <GLFW/glfw3.h>

namespace tessera {

// The GLFW functions the window back end calls, taken from libglfw when the
// first window is asked for. A headless run (the default, and every test) then
// never loads GLFW nor the X11 libraries behind it, which would otherwise be
// mapped and relocated before main.
struct GLFWLibrary
{
    decltype(&::glfwInit) init;
    decltype(&::glfwSetErrorCallback) setErrorCallback;
    decltype(&::glfwDefaultWindowHints) defaultWindowHints;
    decltype(&::glfwWindowHint) windowHint;
    decltype(&::glfwCreateWindow) createWindow;
    decltype(&::glfwDestroyWindow) destroyWindow;
    decltype(&::glfwSetWindowUserPointer) setWindowUserPointer;
    decltype(&::glfwGetWindowUserPointer) getWindowUserPointer;
    decltype(&::glfwSetMouseButtonCallback) setMouseButtonCallback;
    decltype(&::glfwSetCursorPosCallback) setCursorPosCallback;
    decltype(&::glfwSetCharCallback) setCharCallback;
    decltype(&::glfwSetKeyCallback) setKeyCallback;
    decltype(&::glfwSetWindowIconifyCallback) setWindowIconifyCallback;
    decltype(&::glfwGetFramebufferSize) getFramebufferSize;
    decltype(&::glfwGetWindowSize) getWindowSize;
    decltype(&::glfwWindowShouldClose) windowShouldClose;
    decltype(&::glfwPollEvents) pollEvents;
    decltype(&::glfwGetCursorPos) getCursorPos;
    decltype(&::glfwGetCurrentContext) getCurrentContext;
    decltype(&::glfwMakeContextCurrent) makeContextCurrent;
    decltype(&::glfwSwapBuffers) swapBuffers;
    decltype(&::glfwGetClipboardString) getClipboardString;

    // Opens the library on the first call; null when it or one of the functions
    // is missing (logged once), in which case no window can be opened.
    static const GLFWLibrary* get();
};

} // namespace tessera
