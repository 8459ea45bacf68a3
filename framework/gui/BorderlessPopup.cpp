/*
 * Implements a frameless modal popup that places itself over or beside a target area inside its
 * parent, together with the callback that owns it. The callback's constructor builds the popup,
 * which joins the parent, records the current foreground window and places itself; the callback
 * then makes the popup modal and starts a timer. Each tick calls watchForeground, which posts the
 * close command once another process's window becomes active. Escape, an outside click or that
 * command ends the modal state, and modalStateFinished then stops the timer and tells the listener
 * if it still exists.
 */
#include "framework/gui/BorderlessPopup.h"

#include "platform/ForegroundWindow.h"

#include <cmath>

namespace zelk
{
namespace
{
// Gap between the target and a popup placed beside it, in pixels.
constexpr int besideGap = 4;
// Added to the score of a side whose centres all lie outside the allowed
// region, so that a side that fits wins over one that only touches.
constexpr float outsidePenalty = 1000.0f;

// Each coordinate is held to the region's closed range, so a region of zero width collapses every
// x onto its left edge.
juce::Point<float> clampInto (juce::Point<float> p, juce::Rectangle<float> region)
{
    return { juce::jlimit (region.getX(), region.getRight(), p.x), juce::jlimit (region.getY(), region.getBottom(), p.y) };
}

// Half-open, so a point on the right or bottom edge counts as outside, and a region of zero width
// or height contains no point.
bool containsHalfOpen (juce::Rectangle<float> region, juce::Point<float> p)
{
    return p.x >= region.getX() && p.x < region.getRight() && p.y >= region.getY() && p.y < region.getBottom();
}

// Lets a candidate whose ends both lie outside the region still count as fitting when its segment
// passes through the region.
bool crossesEdges (juce::Line<float> segment, juce::Rectangle<float> region)
{
    const juce::Line<float> edges[] = {
        { region.getTopLeft(), region.getTopRight() },
        { region.getTopRight(), region.getBottomRight() },
        { region.getBottomRight(), region.getBottomLeft() },
        { region.getBottomLeft(), region.getTopLeft() },
    };

    for (const auto& edge : edges)
        if (segment.intersects (edge))
            return true;

    return false;
}

// The point of segment a..b nearest to p (the first end when it has no length).
juce::Point<float> nearestOnSegment (juce::Point<float> a, juce::Point<float> b, juce::Point<float> p)
{
    const auto d = b - a;
    const auto lengthSquared = d.x * d.x + d.y * d.y;

    // Clamping can collapse both ends onto one point; this avoids dividing by zero.
    if (lengthSquared <= 0.0f)
        return a;

    // t projects p onto the segment, held to 0..1: for a=(0,0), b=(10,0) and p=(15,3), t=1.5
    // becomes 1, giving (10,0).
    const auto t = juce::jlimit (0.0f, 1.0f, ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / lengthSquared);
    return a + d * t;
}
} // namespace

//==============================================================================
BorderlessPopupListener::~BorderlessPopupListener()
{
    // Clearing the master makes every WeakReference to this listener read null from here on.
    masterReference.clear();
}

//==============================================================================
BorderlessPopup::BorderlessPopup (juce::Component* contentToShow, juce::Rectangle<int> target, juce::Component* parent, bool centredOnTarget)
    : content (contentToShow), centred (centredOnTarget), targetArea (target)
{
    setComponentID ("borderlesspopup");

    if (content != nullptr)
    {
        content->setVisible (true);
        addAndMakeVisible (content);
    }

    if (parent != nullptr)
    {
        parent->addChildComponent (this);
        parentArea = parent->getLocalBounds();
    }

    // Taking the first look now means the window active at opening is never counted as a change.
    const auto foreground = platform::getForegroundWindow();
    lastForegroundId = foreground.id;
    lastForegroundOurs = ! foreground.ownedByAnotherProcess;

    place();
    setVisible (true);
}

BorderlessPopup::~BorderlessPopup()
{
    if (content != nullptr)
        removeChildComponent (content);
}

void BorderlessPopup::close()
{
    exitModalState (0);
    setVisible (false);
}

bool BorderlessPopup::watchForeground()
{
    // Only a change to a window of another process closes the popup: an editor
    // embedded in a host that runs in another process may never own the active
    // window, and a popup opened then must stay until the user goes elsewhere.
    const auto foreground = platform::getForegroundWindow();
    // A change is a new window id, or the same id whose owning process has flipped since the last
    // look.
    const bool changed = foreground.id != lastForegroundId || foreground.ownedByAnotherProcess == lastForegroundOurs;
    lastForegroundId = foreground.id;
    lastForegroundOurs = ! foreground.ownedByAnotherProcess;

    if (! changed || ! foreground.ownedByAnotherProcess)
        return false;

    // Posted rather than done here, so close runs from handleCommandMessage when the message
    // arrives.
    postCommandMessage (closeCommandId);
    return true;
}

juce::Rectangle<int> BorderlessPopup::placePopup (juce::Point<int> size, juce::Rectangle<int> target, juce::Rectangle<int> area, bool centred)
{
    const auto w = size.x;
    const auto h = size.y;

    if (centred)
    {
        // The size is first clipped to the area, then constrainedWithin shifts it inside: with an
        // area 300 wide, a target at x 250 of width 20, and w 100, x is 210, then shifted to 200.
        const juce::Rectangle<int> bounds (target.getX() + target.getWidth() / 2 - w / 2,
            target.getY() + target.getHeight() / 2 - h / 2,
            juce::jmin (w, area.getWidth()),
            juce::jmin (h, area.getHeight()));
        return bounds.constrainedWithin (area);
    }

    // Integer halves, so an odd width loses a pixel on the left.
    const auto hw = static_cast<float> (w / 2);
    const auto hh = static_cast<float> (h / 2);
    const auto tx = static_cast<float> (target.getX());
    const auto ty = static_cast<float> (target.getY());
    const auto tr = static_cast<float> (target.getRight());
    const auto tb = static_cast<float> (target.getBottom());
    const auto cx = static_cast<float> (target.getX() + target.getWidth() / 2);
    const auto cy = static_cast<float> (target.getY() + target.getHeight() / 2);
    const auto gap = static_cast<float> (besideGap);

    // Centres that keep the whole popup inside the area.
    const juce::Rectangle<float> region (static_cast<float> (area.getX()) + hw,
        static_cast<float> (area.getY()) + hh,
        juce::jmax (0.0f, static_cast<float> (area.getWidth()) - 2.0f * hw),
        juce::jmax (0.0f, static_cast<float> (area.getHeight()) - 2.0f * hh));

    struct Candidate
    {
        // start..end is the line of popup centres along one side of the target; reference is the
        // middle of that side's edge.
        juce::Point<float> start, end, reference;
    };

    // Tried in this order: below, right, left, above.
    const Candidate candidates[] = {
        { { cx - hw, tb + gap + hh }, { cx + hw, tb + gap + hh }, { cx, tb } },
        { { tr + gap + hw, cy - hh }, { tr + gap + hw, cy + hh }, { tr, cy } },
        { { tx - gap - hw, cy - hh }, { tx - gap - hw, cy + hh }, { tx, cy } },
        { { cx - hw, ty - gap - hh }, { cx + hw, ty - gap - hh }, { cx, ty } },
    };

    // Comparison is strict, so on equal scores the earlier side in the order wins.
    auto bestScore = 1.0e9f;
    juce::Point<float> best { cx, cy };

    for (const auto& candidate : candidates)
    {
        const auto start = clampInto (candidate.start, region);
        const auto end = clampInto (candidate.end, region);
        const auto p = nearestOnSegment (start, end, { cx, cy });
        // Distance from the clamped centre nearest the target's centre to the target edge it
        // should sit against.
        auto score = p.getDistanceFrom (candidate.reference);

        if (! containsHalfOpen (region, candidate.start) && ! containsHalfOpen (region, candidate.end)
            && ! crossesEdges ({ candidate.start, candidate.end }, region))
            score += outsidePenalty;

        if (score < bestScore)
        {
            bestScore = score;
            best = p;
        }
    }

    // best is a centre, turned back into a top-left corner; unlike the centred case, the size is
    // not shrunk to the area.
    return { static_cast<int> (best.x - hw), static_cast<int> (best.y - hh), w, h };
}

void BorderlessPopup::place()
{
    const auto size = content != nullptr ? juce::Point<int> (content->getWidth(), content->getHeight()) : juce::Point<int>();
    // Without a parent, parentArea stays empty and placement happens inside an empty area.
    setBounds (placePopup (size, targetArea, parentArea, centred));
}

void BorderlessPopup::resized()
{
    if (content != nullptr)
        content->setTopLeftPosition (0, 0);
}

void BorderlessPopup::childBoundsChanged (juce::Component*)
{
    // Re-placing here keeps the popup's size and position in step whenever the content resizes.
    place();
}

bool BorderlessPopup::hitTest (int x, int y)
{
    // Every point within the bounds takes the mouse, whatever the content paints there.
    return x >= 0 && y >= 0 && x < getWidth() && y < getHeight();
}

bool BorderlessPopup::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        close();
        return true;
    }

    return false;
}

void BorderlessPopup::inputAttemptWhenModal()
{
    // Any click outside the popup while it is modal closes it.
    close();
}

void BorderlessPopup::handleCommandMessage (int commandId)
{
    if (commandId == closeCommandId)
        close();
}

//==============================================================================
BorderlessPopupCallback::BorderlessPopupCallback (juce::Component* contentToOwn,
    juce::Rectangle<int> targetArea,
    juce::Component* parent,
    BorderlessPopupListener* popupListener,
    bool centred)
    : content (contentToOwn), popup (contentToOwn, targetArea, parent, centred), listener (popupListener)
{
    popup.setVisible (true);
    // From here on JUCE's modal manager owns this callback.
    popup.enterModalState (true, this, false);
    // The timer ticks every foregroundWatchIntervalMs until the close command is posted or the
    // modal state ends.
    startTimer (foregroundWatchIntervalMs);
}

BorderlessPopupCallback::~BorderlessPopupCallback()
{
    stopTimer();
}

void BorderlessPopupCallback::modalStateFinished (int)
{
    // Stopped first so that no tick can reach the popup after the modal state has ended.
    stopTimer();

    // The reference reads null if the listener has already been destroyed, so a departed owner is
    // not called.
    if (auto* owner = listener.get())
        owner->borderlessPopupClosed (popup);
}

void BorderlessPopupCallback::timerCallback()
{
    // Stopping here ensures the close command is posted only once.
    if (popup.watchForeground())
        stopTimer();
}
} // namespace zelk
