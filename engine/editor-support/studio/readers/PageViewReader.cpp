/*
 * Makes page views from scene-file tables. One lazily created reader serves the factory, and each
 * new page view takes its table through the inherited panel setter.
 */
#include "editor-support/studio/readers/PageViewReader.h"

#include <new>

#include "ui/PageView.h"

using namespace tessera;

namespace studio {

tessera::ObjectFactory::TInfo PageViewReader::__Type("PageViewReader", &PageViewReader::createInstance);

namespace {
PageViewReader* instancePageViewReader = nullptr;
}

// With nothrow new, a failed allocation leaves the pointer null, so the next call tries again.
PageViewReader* PageViewReader::getInstance()
{
    if (!instancePageViewReader)
        instancePageViewReader = new (std::nothrow) PageViewReader();
    return instancePageViewReader;
}

Ref* PageViewReader::createInstance() { return getInstance(); }

Node* PageViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* pageViewOptions)
{
    ui::PageView* pageView = ui::PageView::create();
    setPropsWithFlatBuffers(pageView, pageViewOptions);
    return pageView;
}

} // namespace studio
