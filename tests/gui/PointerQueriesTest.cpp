// What the pointer's whereabouts cost a host whose windows hold several
// editors (one per plug-in instance, each with its tooltip window): every
// question for the pointer's place is a round trip to the X server on the
// host's GUI thread. A tooltip window asks on its ticks only while the
// pointer is over its own editor, so a pointer over one of the host's own
// windows costs no editor anything; and the desktop, which watches the
// pointer for its global mouse listeners, goes back to its slow pace once the
// pointer rests over another program's window. The ticks are driven here,
// one by one, and the X server's own record of the process's requests
// counts the pointer queries.

#include "X11HostStandIn.h"

#include "tests/common/FakeXInput.h"
#include "tests/common/MessagePump.h"
#include "tools/xrequests/XRequestRecorder.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <unistd.h>

namespace
{
using kestra_test::runMessagesUntil;
using x11_test::HostWindowStandIn;

constexpr int ticks = 40; // five seconds of a tooltip window's ticks
constexpr int desktopSlowMs = 100; // JUCE's pace for the desktop's pointer checks
constexpr int desktopFastMs = 20; // its pace while the pointer moves outside this process's windows
const juce::Rectangle<int> tipArea { 20, 20, 100, 40 }; // in each editor
const juce::Point<int> overHostsWindow { 400, 450 }; // on the screen, below the editors

struct TippedComponent final : public juce::Component
    , public juce::SettableTooltipClient
{
};

/** The timer of a JUCE object that keeps it as a private base (a tooltip
    window, the desktop), so that a test runs its ticks one by one, each as
    the timer's own message would. A C-style cast reaches an inaccessible
    base class, which C++ allows. */
template <typename Timed>
juce::Timer& timerOf (Timed& timed)
{
    return (juce::Timer&) timed;
}

/** An editor as a plug-in shows it, in a window of the host, with a control
    that has a tip and its own tooltip window (as the plug-in's editor keeps
    one). */
struct Editor
{
    std::unique_ptr<HostWindowStandIn> hostWindow;
    juce::Component component;
    TippedComponent tipped;
    std::unique_ptr<juce::TooltipWindow> tooltips;
};

class PointerQueries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (input.isAvailable()) << input.whyUnavailable();
        hostsMainWindow = std::make_unique<HostWindowStandIn> (juce::Rectangle<int> { 100, 350, 620, 200 }, ours);
        ASSERT_NE (hostsMainWindow->id(), 0u) << "no X server";

        for (size_t i = 0; i < editors.size(); ++i)
        {
            auto& e = editors[i];
            e.hostWindow = std::make_unique<HostWindowStandIn> (juce::Rectangle<int> { 100 + 320 * static_cast<int> (i), 100, 300, 200 }, ours);
            e.tipped.setTooltip ("A tip of editor " + juce::String (i + 1) + ".");
            e.tipped.setBounds (tipArea);
            e.component.addAndMakeVisible (e.tipped);
            e.component.setSize (300, 200);
            e.component.setVisible (true);
            e.component.addToDesktop (0, reinterpret_cast<void*> (static_cast<juce::pointer_sized_uint> (e.hostWindow->id())));
            ASSERT_NE (e.component.getPeer(), nullptr);
            e.tooltips = std::make_unique<juce::TooltipWindow> (&e.component, 0);

            const auto own = windowOf (e.component);
            ASSERT_TRUE (runMessagesUntil ([own]
                { return x11_test::isViewable (own); }))
                << "the editor's window showed in the host's";
        }

        // Tooltips show while the focus is in a window of the host.
        editors[0].hostWindow->takeFocus();

        recorder = std::make_unique<kestraxrequests::XRequestRecorder> (std::vector<std::uint64_t> { windowOf (editors[0].component) });
        ASSERT_EQ (recorder->problem(), "");
    }

    void TearDown() override
    {
        recorder.reset();
        x11_test::letFocusFollowPointer();

        for (auto& e : editors)
        {
            e.tooltips.reset();
            e.component.removeFromDesktop();
        }

        kestra_test::runMessagesFor (50);

        for (auto& e : editors)
            e.hostWindow.reset();

        hostsMainWindow.reset();
    }

    static std::uint64_t windowOf (juce::Component& c)
    {
        return static_cast<std::uint64_t> (reinterpret_cast<juce::pointer_sized_uint> (c.getPeer()->getNativeHandle()));
    }

    static juce::Component* underMouse()
    {
        return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    }

    /** Moves the pointer and delivers messages until JUCE has seen it there:
        over `expected`, or over none of its components. */
    void movePointer (juce::Point<int> screen, juce::Component* expected)
    {
        input.moveTo (screen);
        ASSERT_TRUE (input.awaitNudging ([expected]
            { return underMouse() == expected; },
            screen))
            << "JUCE saw the pointer at " << screen.toString();
    }

    /** Moves the pointer where no window of this process hears it, and
        waits (delivering nothing, so that no timer of JUCE's runs) until the
        X server has it there. */
    void movePointerOutside (juce::Point<int> screen)
    {
        input.moveTo (screen);
        const auto giveUpAt = juce::Time::getMillisecondCounterHiRes() + 10000.0;

        while (juce::Desktop::getMousePosition() != screen && juce::Time::getMillisecondCounterHiRes() < giveUpAt)
            juce::Thread::sleep (1);

        ASSERT_EQ (juce::Desktop::getMousePosition(), screen) << "the X server moved the pointer there";
    }

    /** The pointer queries of this process in `ticks` ticks of every
        editor's tooltip window. */
    long pointerQueriesOverTooltipTicks()
    {
        EXPECT_TRUE (recorder->catchUp());
        recorder->clear();

        for (int t = 0; t < ticks; ++t)
            for (auto& e : editors)
                timerOf (*e.tooltips).timerCallback();

        EXPECT_TRUE (recorder->catchUp());
        return recorder->count ("QueryPointer");
    }

    const long ours = static_cast<long> (getpid());
    kestra_test::FakeXInput input;
    std::unique_ptr<HostWindowStandIn> hostsMainWindow; // the host's own window, below the editors
    std::array<Editor, 2> editors;
    std::unique_ptr<kestraxrequests::XRequestRecorder> recorder; // JUCE's X connection
};

TEST_F (PointerQueries, TooltipWindowsAskForThePointerOnlyWhileItIsOverTheirEditor)
{
    const auto overTip = [this] (size_t i)
    { return editors[i].component.getScreenPosition() + tipArea.getCentre(); };

    struct Case
    {
        const char* what;
        juce::Point<int> at;
        juce::Component* underMouse;
        int tipShownBy; // the editor whose tooltip window shows its tip; -1: none
        long pointerQueries;
    };
    const Case cases[] = {
        { "over the first editor's control", overTip (0), &editors[0].tipped, 0, ticks },
        { "over the second editor's control", overTip (1), &editors[1].tipped, 1, ticks },
        { "over the host's own window", overHostsWindow, nullptr, -1, 0 },
        { "back over the first editor's control", overTip (0), &editors[0].tipped, 0, ticks },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        movePointer (c.at, c.underMouse);

        for (size_t i = 0; i < editors.size(); ++i)
        {
            const auto shows = c.tipShownBy == static_cast<int> (i);
            auto& tooltips = *editors[i].tooltips;
            EXPECT_TRUE (runMessagesUntil ([&]
                { return tooltips.isVisible() == shows; }))
                << "editor " << i + 1 << "'s tooltip window " << (shows ? "shows" : "shows no") << " tip";
        }

        EXPECT_EQ (pointerQueriesOverTooltipTicks(), c.pointerQueries)
            << "pointer queries in " << ticks << " ticks of each of " << editors.size() << " tooltip windows";
    }
}

TEST_F (PointerQueries, TheDesktopWatchesAPointerAtRestOverAnotherWindowAtItsSlowPace)
{
    // The desktop asks for the pointer on its ticks while it has global
    // mouse listeners (every tooltip window is one), to send them the moves
    // that reach no component as events (one blocked by a modal field). Each
    // tick that finds the pointer moved makes the next come sooner.
    movePointer (overHostsWindow, nullptr);
    auto& timer = timerOf (juce::Desktop::getInstance());

    struct Step
    {
        const char* what;
        juce::Point<int> by; // the pointer's move before the tick
        int interval; // the desktop's pace after it, in ms
    };
    const Step steps[] = {
        { "moved", { 10, 0 }, desktopFastMs },
        { "at rest", {}, desktopSlowMs },
        { "still at rest", {}, desktopSlowMs },
        { "moved again", { 0, 10 }, desktopFastMs },
        { "and again", { 10, 10 }, desktopFastMs },
        { "at rest again", {}, desktopSlowMs },
    };

    auto at = overHostsWindow;

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);

        if (! s.by.isOrigin())
        {
            at += s.by;
            movePointerOutside (at);
        }

        timer.timerCallback();
        EXPECT_EQ (timer.getTimerInterval(), s.interval);
    }
}
} // namespace
