#pragma once

#include <string>

#include "core/Director.h"
#include "core/math/Geometry.h"
#include "platform/GLView.h"
#include "platform/linux/GLViewImpl.h"

namespace tessera_test {

// The headless view (RGBA 8888, depth 24, stencil 8) a test binary keeps on the
// Director for all its suites: made and retained on the first call; `view`
// stays null when none can be made, for SetUp to report.
inline void openHeadlessView(tessera::GLViewImpl*& view, const std::string& name, float width, float height)
{
    if (view)
        return;
    // One GL context per binary: a second view would leave the caches holding
    // textures and programs of the first context.
    static tessera::GLViewImpl* shared = nullptr;
    if (shared && shared->getFrameSize().equals(tessera::Size(width, height)))
    {
        view = shared;
        tessera::Director::getInstance()->setOpenGLView(view);
        return;
    }
    tessera::GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    tessera::GLView::setGLContextAttrs(attrs);
    view = tessera::GLViewImpl::createWithRect(name, tessera::Rect(0, 0, width, height));
    if (!view)
        return;
    view->retain();
    shared = view;
    tessera::Director::getInstance()->setOpenGLView(view);
}

} // namespace tessera_test
