#pragma once

#include "platform/ApplicationProtocol.h"

namespace tessera {

// The one application object; the shell derives its delegate from it. run()
// starts the main loop once the delegate has launched; the frames then come
// from the run loop (DisplayLink::runLoop, or runFixedStep in tests).
class Application : public ApplicationProtocol
{
public:
    Application();
    ~Application() override;

    static Application* getInstance();

    // Launches the delegate and, when it succeeds, starts the main loop. 0 always.
    int run();

    void setAnimationInterval(float interval) override;
    LanguageType getCurrentLanguage() override;
    // The two-letter interface language, in a static buffer the next call overwrites.
    const char* getCurrentLanguageCode() override;
    Platform getTargetPlatform() override;
    std::string getVersion() override;
    bool openURL(const std::string& url) override;
    virtual void applicationScreenSizeChanged(int newWidth, int newHeight);

protected:
    static Application* sm_pSharedApplication;
};

} // namespace tessera
