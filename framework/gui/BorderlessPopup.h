#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

namespace zelk
{
class BorderlessPopup;

/** The owner of a borderless popup, told when the popup has been dismissed.
    The popup's callback holds it weakly: an owner that has gone is simply not
    told. Message thread. */
class BorderlessPopupListener
{
public:
    virtual ~BorderlessPopupListener();

    /** The popup has left the screen; it is deleted right after this call. */
    virtual void borderlessPopupClosed (BorderlessPopup& popup) = 0;

private:
    juce::WeakReference<BorderlessPopupListener>::Master masterReference;
    friend class juce::WeakReference<BorderlessPopupListener>;
};

/** A frameless modal popup shown inside the editor over a target area: the
    popup value editor sits in one. It places itself (centred on the target, or
    beside it) inside its parent, and closes on Escape, on a click outside it
    while it is modal, and on its close command. Closing ends the modal state
    and hides it; the owning BorderlessPopupCallback then deletes it. */
class BorderlessPopup : public juce::Component
{
public:
    /** The command posted to a popup to close it once the message arrives. */
    static constexpr int closeCommandId = 0x4f83ef4b;

    /** Shows `content` (which stays owned by the caller) as its child, joins
        `parent`, places itself at `targetArea` (in the parent's coordinates)
        and becomes visible. */
    BorderlessPopup (juce::Component* content, juce::Rectangle<int> targetArea, juce::Component* parent, bool centred);
    ~BorderlessPopup() override;

    /** Ends the modal state and hides the popup. */
    void close();

    /** Where a popup of the given size goes: centred on the target and kept
        inside the parent area (shrunk to it when larger), or beside the target
        (below, right, left or above, whichever keeps it inside the area and
        nearest to the target). */
    [[nodiscard]] static juce::Rectangle<int> placePopup (juce::Point<int> contentSize,
        juce::Rectangle<int> targetArea,
        juce::Rectangle<int> parentArea,
        bool centred);

    void resized() override;
    void childBoundsChanged (juce::Component* child) override;
    bool hitTest (int x, int y) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void inputAttemptWhenModal() override;
    void handleCommandMessage (int commandId) override;

    [[nodiscard]] juce::Component* getContent() const noexcept { return content; }

    /** Looks at the foreground window (the callback's timer calls it every
        200 ms): when the active window has changed, since the last look, to
        one that another process owns, posts the close command and returns
        true. The first look is taken when the popup opens. */
    bool watchForeground();

private:
    void place();

    juce::Component* content; // owned by the popup's callback
    bool centred; // centred on the target, else beside it
    juce::Rectangle<int> targetArea; // in the parent's coordinates
    juce::Rectangle<int> parentArea; // the parent's local bounds
    std::uint64_t lastForegroundId = 0; // the active window seen at the last look
    bool lastForegroundOurs = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BorderlessPopup)
};

/** Owns a popup's content and the popup itself, puts the popup into the modal
    state with keyboard focus and watches the foreground window: when the
    active window changes to one owned by another process after the popup
    opened, the popup is sent its close command. JUCE's modal manager owns the
    callback once the popup is modal and deletes it (with content and popup)
    after the modal state has ended. Message thread. */
class BorderlessPopupCallback : public juce::ModalComponentManager::Callback
    , private juce::Timer
{
public:
    /** Takes ownership of `content`. `listener` may be null. */
    BorderlessPopupCallback (juce::Component* content,
        juce::Rectangle<int> targetArea,
        juce::Component* parent,
        BorderlessPopupListener* listener,
        bool centred);
    ~BorderlessPopupCallback() override;

    void modalStateFinished (int returnValue) override;

    [[nodiscard]] BorderlessPopup& getPopup() noexcept { return popup; }

    /** How often the foreground window is asked for, in milliseconds. */
    static constexpr int foregroundWatchIntervalMs = 200;

private:
    void timerCallback() override;

    std::unique_ptr<juce::Component> content;
    BorderlessPopup popup;
    juce::WeakReference<BorderlessPopupListener> listener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BorderlessPopupCallback)
};
} // namespace zelk
