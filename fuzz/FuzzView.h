#pragma once

// Shared by the fuzz targets that draw: the headless view and the director,
// made once for the run.
#include <cstdlib>

#include <sanitizer/lsan_interface.h>

#include "FuzzSupport.h"
#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "platform/GLView.h"
#include "platform/linux/AppPaths.h"
#include "platform/linux/GLViewImpl.h"
#include "renderer/Renderer.h"
#include "scene/Label.h"

namespace fuzz_support {

// Opens a 64 x 64 headless view for the director over the scratch folder;
// false when no GL context can be had. What the view, the director and the
// font libraries keep for the whole run is made with leak checks off, and a
// system-font text is drawn once (the font library keeps its first lookups
// for good), so that a leak check names only what an input left behind.
inline bool openView(const char* name)
{
    __lsan::ScopedDisabler keptForTheRun;
    tessera::platform::setBundlePath(scratchFolder());
    tessera::platform::setWritablePath(scratchFolder());
    setenv("EGL_PLATFORM", "surfaceless", 0);
    tessera::GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    tessera::GLView::setGLContextAttrs(attrs);
    tessera::GLViewImpl* view = tessera::GLViewImpl::createWithRect(name, tessera::Rect(0, 0, 64, 64));
    if (!view)
        return false;
    view->retain();
    tessera::Director* director = tessera::Director::getInstance();
    director->setOpenGLView(view);
    if (tessera::Label* text = tessera::Label::createWithSystemFont("Aa", "Arial", 12))
    {
        text->visit(director->getRenderer(), tessera::Mat4::IDENTITY, tessera::Node::VISIT_TRANSFORM_DIRTY);
        director->getRenderer()->render();
    }
    tessera::PoolManager::getInstance()->getCurrentPool()->clear();
    return true;
}

} // namespace fuzz_support
