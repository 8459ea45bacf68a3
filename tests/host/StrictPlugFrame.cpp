/*
 * Serves as the host frame for one plug-in view at a time and as the plug-in's run loop on the
 * message thread. attach opens a bare desktop window sized by the view and embeds the view in its
 * X window, and resizeView records and applies size requests. Registered fd handlers run from
 * JUCE's Linux event loop and registered timers from juce::Timer. detach undoes attach, and the
 * destructor detaches before dropping any fd callbacks left.
 */
#include "tests/host/StrictPlugFrame.h"

#include <algorithm>
#include <utility>

namespace hosttest
{
namespace
{
using Steinberg::kInvalidArgument;
using Steinberg::kResultFalse;
using Steinberg::kResultTrue;
using Steinberg::tresult;

juce::Rectangle<int> sizeOf (const Steinberg::ViewRect& r)
{
    // The position is dropped so only sizes are compared: a ViewRect from 100,50 to 500,350 gives
    // 0,0 400x300.
    return { 0, 0, r.getWidth(), r.getHeight() };
}

/** A window with no decorations, as hosts give plug-in views on Linux. */
class FrameWindow final : public juce::Component
{
public:
    FrameWindow() { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
};
} // namespace

/** A timer the plug-in asked the run loop for. */
class StrictPlugFrame::PluginTimer final : public juce::Timer
{
public:
    PluginTimer (Steinberg::Linux::ITimerHandler& h, int milliseconds)
        : handler (h)
    {
        startTimer (milliseconds);
    }

    ~PluginTimer() override { stopTimer(); }

    void timerCallback() override { handler.onTimer(); }

    Steinberg::Linux::ITimerHandler& handler;
};

StrictPlugFrame::StrictPlugFrame() = default;

StrictPlugFrame::~StrictPlugFrame()
{
    // removed() may still unregister handlers through this frame; fds left afterwards lose their
    // callbacks here.
    detach();

    for (const auto& [fd, handlers] : eventHandlers)
        juce::LinuxEventLoop::unregisterFdCallback (fd);
}

bool StrictPlugFrame::attach (Steinberg::IPlugView* view)
{
    // A second attach tears down the earlier view, so at most one view is held.
    detach();

    if (view == nullptr)
        return false;

    // Stored before the checks, so a view that refuses is still released and has its frame taken
    // back by the next detach.
    attachedView = view;
    Steinberg::ViewRect size;

    if (view->isPlatformTypeSupported (Steinberg::kPlatformTypeX11EmbedWindowID) != kResultTrue
        || view->setFrame (this) != kResultTrue
        || view->getSize (&size) != kResultTrue)
        return false;

    hostWindow = std::make_unique<FrameWindow>();
    hostWindow->setBounds (sizeOf (size).withPosition (40, 40));
    hostWindow->addToDesktop (0);
    hostWindow->setVisible (true);

    // windowId needs the peer that addToDesktop created. detach later calls removed() only if this
    // succeeded.
    attachedToWindow = view->attached (reinterpret_cast<void*> (windowId()), Steinberg::kPlatformTypeX11EmbedWindowID) == kResultTrue;
    return attachedToWindow;
}

void StrictPlugFrame::detach()
{
    if (attachedView == nullptr)
        return;

    if (attachedToWindow)
        attachedView->removed();

    attachedView->setFrame (nullptr);
    // The pointer is cleared before release, so a resizeView arriving during release is refused.
    std::exchange (attachedView, nullptr)->release();
    attachedToWindow = false;
    hostWindow.reset();
}

unsigned long StrictPlugFrame::windowId() const
{
    if (hostWindow == nullptr || hostWindow->getPeer() == nullptr)
        return 0;

    return static_cast<unsigned long> (reinterpret_cast<juce::pointer_sized_uint> (hostWindow->getPeer()->getNativeHandle()));
}

tresult PLUGIN_API StrictPlugFrame::resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize)
{
    if (view == nullptr || newSize == nullptr || view != attachedView)
        return kInvalidArgument;

    // Refuses calls before attach opened a window, and calls made while this one is resizing it.
    if (hostWindow == nullptr || inResizeView)
        return kResultFalse;

    requests.push_back (sizeOf (*newSize));

    // The host's window takes the new size; the view, asked for its current
    // size, gets onSize if that is not the new one yet.
    inResizeView = true;
    hostWindow->setSize (newSize->getWidth(), newSize->getHeight());
    inResizeView = false;

    Steinberg::ViewRect current;

    if (view->getSize (&current) != kResultTrue)
        return kResultFalse;

    // If the view asks for 400x300 and already reports 400x300, it gets no onSize; if it still
    // reports 300x200, onSize passes it 400x300.
    if (sizeOf (current) != sizeOf (*newSize))
        view->onSize (newSize);

    return kResultTrue;
}

tresult PLUGIN_API StrictPlugFrame::registerEventHandler (Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd)
{
    if (handler == nullptr)
        return kInvalidArgument;

    auto& handlers = eventHandlers[fd];

    if (handlers.empty())
    {
        // One JUCE callback per fd, registered with the fd's first handler; later handlers join
        // its list.
        juce::LinuxEventLoop::registerFdCallback (fd, [this] (int readable)
            {
                // A copy: a handler may change the registrations from inside.
                const auto toCall = eventHandlers[readable];

                for (auto* h : toCall)
                    h->onFDIsSet (readable); });
    }

    // A handler added twice for one fd is called twice.
    handlers.push_back (handler);
    return kResultTrue;
}

tresult PLUGIN_API StrictPlugFrame::unregisterEventHandler (Steinberg::Linux::IEventHandler* handler)
{
    if (handler == nullptr)
        return kInvalidArgument;

    // The handler is removed from every fd; an fd left empty loses its callback and its map entry.
    for (auto entry = eventHandlers.begin(); entry != eventHandlers.end();)
    {
        auto& handlers = entry->second;
        handlers.erase (std::remove (handlers.begin(), handlers.end(), handler), handlers.end());

        if (handlers.empty())
        {
            juce::LinuxEventLoop::unregisterFdCallback (entry->first);
            entry = eventHandlers.erase (entry);
        }
        else
        {
            ++entry;
        }
    }

    return kResultTrue;
}

tresult PLUGIN_API StrictPlugFrame::registerTimer (Steinberg::Linux::ITimerHandler* handler, Steinberg::Linux::TimerInterval milliseconds)
{
    if (handler == nullptr || milliseconds == 0)
        return kInvalidArgument;

    timers.push_back (std::make_unique<PluginTimer> (*handler, static_cast<int> (milliseconds)));
    return kResultTrue;
}

tresult PLUGIN_API StrictPlugFrame::unregisterTimer (Steinberg::Linux::ITimerHandler* handler)
{
    const auto before = timers.size();
    timers.erase (std::remove_if (timers.begin(), timers.end(), [handler] (const auto& timer)
                      { return &timer->handler == handler; }),
        timers.end());
    // Every timer of the handler goes at once; a handler with none gives kInvalidArgument.
    return timers.size() < before ? kResultTrue : kInvalidArgument;
}

tresult PLUGIN_API StrictPlugFrame::queryInterface (const Steinberg::TUID iid, void** object)
{
    if (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::IPlugFrame::iid) || Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::FUnknown::iid))
    {
        *object = static_cast<Steinberg::IPlugFrame*> (this);
        return kResultTrue;
    }

    if (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::Linux::IRunLoop::iid))
    {
        *object = static_cast<Steinberg::Linux::IRunLoop*> (this);
        return kResultTrue;
    }

    *object = nullptr;
    return Steinberg::kNoInterface;
}
} // namespace hosttest
