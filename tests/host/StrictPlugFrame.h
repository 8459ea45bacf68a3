#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <pluginterfaces/gui/iplugview.h>

#include <map>
#include <memory>
#include <vector>

namespace hosttest
{
/** The host's side of a plug-in's editor view, as a host has it that
    follows the VST3 SDK's calling sequences to the letter: a window of its
    own (a component on the desktop) whose X window holds the view's, the
    host's run loop for the plug-in (the test's message thread), and
    resizeView as the SDK lays it down, which JUCE's own host does not
    follow: the view's current size asked for, the window resized, and
    onSize called only when the view's size still differs from the new one
    (the view resizes its platform window only in onSize). Message thread;
    the test holds it for as long as a view uses it. */
class StrictPlugFrame final : public Steinberg::IPlugFrame
    , public Steinberg::Linux::IRunLoop
{
public:
    StrictPlugFrame();
    ~StrictPlugFrame();

    StrictPlugFrame (const StrictPlugFrame&) = delete;
    StrictPlugFrame& operator= (const StrictPlugFrame&) = delete;

    /** Takes over the caller's reference to the view, hands it this
        frame, opens the window at the size the view gives and attaches the
        view to it; false when the view is null or refuses. The view stays
        attached until detach or the frame goes. */
    bool attach (Steinberg::IPlugView* view);

    /** Removes the view from the window, closes the window, takes the frame
        back from the view and releases it. */
    void detach();

    /** The host's window (null until attach). */
    [[nodiscard]] juce::Component* window() const noexcept { return hostWindow.get(); }

    /** Its X window, whose child the view's platform window is; 0 until attach. */
    [[nodiscard]] unsigned long windowId() const;

    /** The sizes the view has asked for with resizeView, in order. */
    [[nodiscard]] const std::vector<juce::Rectangle<int>>& requestedSizes() const noexcept { return requests; }

    // IPlugFrame
    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

    // Linux::IRunLoop
    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler, Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override;

    // FUnknown: the test holds the frame, nobody else deletes it.
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    class PluginTimer;

    Steinberg::IPlugView* attachedView = nullptr;
    std::unique_ptr<juce::Component> hostWindow;
    std::vector<juce::Rectangle<int>> requests;
    bool attachedToWindow = false;
    bool inResizeView = false;
    std::map<int, std::vector<Steinberg::Linux::IEventHandler*>> eventHandlers;
    std::vector<std::unique_ptr<PluginTimer>> timers;
};
} // namespace hosttest
