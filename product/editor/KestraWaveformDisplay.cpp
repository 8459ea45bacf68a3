/*
 * Draws a scrolling picture of recent audio from binary blobs in a visual-data tree, coloured by a
 * gate signal, with draggable S-Min and S-Max threshold lines over it. Property changes on either
 * tree reach handlePropertyChange on the message thread. A new gate blob makes takeInData decode
 * the input, peak and gate blobs under dataLock, and rebuildPaths turns them into filled envelope
 * paths under pathLock, one or two per gate segment. paint shifts the paths by the frame clock
 * against the data's timestamp. Dragging, double-clicking or typing writes dB values into the
 * params tree, whose change then moves the lines and their mirrored twins below the centre.
 */
#include "product/editor/KestraWaveformDisplay.h"

#include "framework/gui/ColourIds.h"
#include "framework/gui/Fonts.h"
#include "framework/gui/MessageThread.h"
#include "framework/gui/PopupValueEditor.h"
#include "framework/gui/ValueField.h"
#include "framework/state/SanitizeSamples.h"
#include "framework/state/StateIds.h"
#include "framework/state/TextFunctions.h"
#include "platform/HighResolutionClock.h"
#include "product/processor/ProductRanges.h"
#include "product/processor/ProductStateIds.h"
#include "product/processor/dsp/SampleFunctions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zelk
{
namespace
{
// Limits of what the display draws from a blob: input amplitudes, gate
// values, S-event peaks (linear) and point times relative to the newest
// data (seconds).
constexpr float inputLimit = 2.0f;
constexpr float gateLimit = 1.0f;
constexpr float peakLimit = 10.0f;
constexpr float relativeTimeLimit = 1000.0f;

// A gate above this is open.
constexpr float gateOpen = 0.5f;
// When no peak arrived with an S event, it is measured over its first 0.1 s.
constexpr double peakMeasureSeconds = 0.1;
// Single-bucket peaks get a flat top this wide on each side, px.
constexpr float peakHalfWidth = 0.25f;
// Output factors this close to 1 draw the outline alone.
constexpr float unityBelow = 0.999f, unityAbove = 1.001f;

// Thresholds above this (dB) put their labels between the two lines.
constexpr double labelsInsideAboveDb = -3.0;
constexpr int handleHeight = 16; // px: kind-2 lines of size 8
constexpr int labelWidth = 40, labelHeight = 16; // px
constexpr float handleSize = 8.0f;

// The default of the S-Min handle is the fast gain of its -60 dB default.
constexpr double sMinDefaultGain = 0.0009999994654208422;
constexpr double sMaxDefaultGain = 1.0;
// Stored as the parameterid property on every handle and label, so both S-Max controls carry 11
// and both S-Min controls 12.
constexpr int sMaxParameterIndex = 11;
constexpr int sMinParameterIndex = 12;

constexpr juce::uint8 centreLineAlpha = 38; // white at 0.15
constexpr float centreLineThickness = 0.5f;
constexpr juce::uint8 topShadowAlpha = 64; // black at 0.25

const char* const sMinTooltip = "Set the **S-Min** line to **exclude quieter** S events from being routed to the S channel.";
const char* const sMaxTooltip = "Set the **S-Max** line to determine the **maximum** possible **level** of an S event.";

// Any property other than smax gets the S-Min range, so callers pass only smax or smin.
const ParameterRange& rangeOf (const juce::Identifier& property)
{
    return property == ProductStateIds::smax ? ProductRanges::sMaxRange : ProductRanges::sMinRange;
}

// A value that holds no binary data empties the destination, so that signal then adds no points.
void decodeBlob (const juce::var& blob, std::vector<WaveformPoint>& destination)
{
    if (const auto* block = blob.getBinaryData())
        decodeWaveformPoints (block->getData(), block->getSize(), destination);
    else
        destination.clear();
}
} // namespace

KestraWaveformDisplay::KestraWaveformDisplay (PluginEditor* owner)
    : PluginComponent (owner)
{
    // Levels are linear amplitudes from -1 to 1; times run from windowSeconds ago up to 0, so
    // point times are negative seconds relative to the newest data.
    levelAxis.min = -1.0;
    levelAxis.max = 1.0;
    levelAxis.update();
    timeAxis.min = -windowSeconds;
    timeAxis.max = 0.0;
    timeAxis.update();

    // The picture changes on every frame; a cached background would only cost memory.
    useCachedBackground = false;

    // Listening to params lets threshold and S-range changes move the lines; the visual-data tree
    // gets its listener in setDataSource.
    paramsTree = getStateChild (StateIds::params);
    paramsTree.addListener (this);

    signalUnderColour = getColour (ColourIds::signalunder, {});
    signalSColour = getColour (ColourIds::signal_s, {});
    signalNonSColour = getColour (ColourIds::signal_nos, {});
    signalOverSColour = getColour (ColourIds::signalover_s, {});
    signalOverNonSColour = getColour (ColourIds::signalover_nos, {});
    signalSMinColour = getColour (ColourIds::signal_s_smin, {});
    signalSMaxColour = getColour (ColourIds::signal_s_smax, {});
    signalSMinOverColour = getColour (ColourIds::signal_s_smin_over, {});
    signalSMaxOverColour = getColour (ColourIds::signal_s_smax_over, {});
    signalSUnderColour = getColour (ColourIds::signal_s_under, {});

    frameTimeMs = nowMs();

    // Every handle and label must exist before applySRangeSwitch and resized, which use all of
    // them.
    sMinHandle = makeHandle (false, false);
    sMinMirrorHandle = makeHandle (false, true);
    sMaxHandle = makeHandle (true, false);
    sMaxMirrorHandle = makeHandle (true, true);

    sMaxLabel = makeLabel (true);
    sMaxMirrorLabel = makeLabel (true);
    sMinLabel = makeLabel (false);
    sMinMirrorLabel = makeLabel (false);
    // Mirror labels only display the value; graphHandleMouseEnter shows them while the mouse is
    // over a mirror handle.
    sMaxMirrorLabel->setEditable (false, false, false);
    sMinMirrorLabel->setEditable (false, false, false);

    applySRangeSwitch();
    resized();
}

KestraWaveformDisplay::~KestraWaveformDisplay()
{
    // Stop hearing the trees before any member the callbacks use goes.
    paramsTree.removeListener (this);
    visualData.removeListener (this);
}

std::unique_ptr<GraphDragHandle> KestraWaveformDisplay::makeHandle (bool isSMax, bool mirror)
{
    const auto& property = isSMax ? ProductStateIds::smax : ProductStateIds::smin;
    // Only vertical drags move a handle; its x stays at -1 on the time axis.
    auto handle = std::make_unique<GraphDragHandle> (&timeAxis, &levelAxis, 2);
    addChildComponent (*handle);
    handle->dragX = false;
    handle->dragY = true;
    handle->size = handleSize;
    handle->listener = this;
    handle->clampToAxes = false;
    handle->updatePosition();

    // The starting height comes from the stored dB value, or the range default when it is missing
    // or non-finite; the mirror takes the negated gain below the centre.
    const auto gain = (double) dbToGain ((float) readParam (property, rangeOf (property).defaultValue));
    handle->value = { -1.0, mirror ? -gain : gain };
    handle->updatePosition();

    handle->hasDefaultValue = true;
    handle->defaultValue = { -1.0, isSMax ? sMaxDefaultGain : sMinDefaultGain };
    handle->setOpaque (false);
    handle->getProperties().set (StateIds::parameterid, isSMax ? sMaxParameterIndex : sMinParameterIndex);
    handle->colour = getColour (isSMax ? ColourIds::srange_max_line : ColourIds::srange_min_line, {});
    handle->setTooltip (isSMax ? sMaxTooltip : sMinTooltip);
    return handle;
}

std::unique_ptr<juce::Label> KestraWaveformDisplay::makeLabel (bool isSMax)
{
    const auto& property = isSMax ? ProductStateIds::smax : ProductStateIds::smin;
    const auto lineColour = getColour (isSMax ? ColourIds::srange_max_line : ColourIds::srange_min_line, {});

    std::unique_ptr<juce::Label> label = std::make_unique<ValueField> (juce::String (isSMax ? "S-Max" : "S-Min") + " value", juce::String());
    addChildComponent (*label);
    label->getProperties().set (StateIds::parameterid, isSMax ? sMaxParameterIndex : sMinParameterIndex);
    label->setEditable (true, false, false);
    label->setTooltip (isSMax ? sMaxTooltip : sMinTooltip);

    auto* target = label.get();
    // Committing reads the text against the range of this label's own property.
    label->onTextChange = [this, target, property] { commitTypedValue (*target, property, rangeOf (property)); };

    label->setColour (juce::Label::textColourId, lineColour);
    label->setColour (juce::Label::textWhenEditingColourId, lineColour);
    label->setColour (juce::TextEditor::textColourId, lineColour);
    label->setColour (juce::TextEditor::highlightColourId, getColour (ColourIds::background_panel, {}));
    label->setColour (juce::CaretComponent::caretColourId, lineColour);
    label->setJustificationType (juce::Justification::centredRight);
    label->setFont (getFontMedium());
    label->setBorderSize (juce::BorderSize<int> (0, 0, 0, 3));
    return label;
}

// The listener moves from the old tree to the new one. The ids name the properties that hold the
// input, gate and peak blobs, and only a gate change makes takeInData read all three.
void KestraWaveformDisplay::setDataSource (const juce::ValueTree& data, const juce::Identifier& input,
    const juce::Identifier& gate, const juce::Identifier& peak)
{
    visualData.removeListener (this);
    visualData = data;
    inputSignalId = input;
    gateSignalId = gate;
    peakSignalId = peak;
    visualData.addListener (this);
}

double KestraWaveformDisplay::nowMs() noexcept
{
    return platform::getHighResolutionSeconds() * 1000.0;
}

double KestraWaveformDisplay::readParam (const juce::Identifier& property, double fallback) const
{
    // A missing or non-finite value gives the fallback, so callers always get a usable number or
    // their chosen sentinel.
    const auto& value = paramsTree.getProperty (property);
    if (value.isVoid())
        return fallback;
    const auto number = static_cast<double> (value);
    return std::isfinite (number) ? number : fallback;
}

bool KestraWaveformDisplay::isSRangeOn() const
{
    // Values of 0.5 and above count as on; a missing value reads as off.
    return readParam (ProductStateIds::srangeenabled, 0.0) >= 0.5;
}

void KestraWaveformDisplay::writeParam (const juce::Identifier& property, double value)
{
    paramsTree.setProperty (property, value, getUndoManager());
}

//==============================================================================
void KestraWaveformDisplay::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Changes on any tree other than the two watched ones are ignored.
    const bool fromVisualData = tree == visualData;
    if (! fromVisualData && tree != paramsTree)
        return;

    if (! isOnMessageThread())
    {
        // A host restoring its state writes the tree on its own thread (even
        // while it holds the message manager's lock); the display takes the
        // change up on the message thread, if it still exists.
        juce::Component::SafePointer<KestraWaveformDisplay> self (this);
        // The SafePointer turns a callback arriving after the display is deleted into a no-op; the
        // flag and the property are captured by value.
        juce::MessageManager::callAsync ([self, fromVisualData, property] {
            if (self != nullptr)
                self->handlePropertyChange (fromVisualData, property);
        });
        return;
    }

    handlePropertyChange (fromVisualData, property);
}

void KestraWaveformDisplay::handlePropertyChange (bool fromVisualData, const juce::Identifier& property)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (fromVisualData)
    {
        // Input and peak blobs alone trigger nothing; they are picked up at the next gate write.
        if (property == gateSignalId && gateSignalId.isValid())
            takeInData();
        return;
    }

    if (property == ProductStateIds::smax || property == ProductStateIds::smin)
        placeThreshold (property);
    else if (property == ProductStateIds::srangeenabled)
        applySRangeSwitch();
}

void KestraWaveformDisplay::takeInData()
{
    // The audio clock comes from the params tree; NaN marks it missing so the check below rejects
    // it.
    const auto timestamp = readParam (StateIds::timestamp, std::numeric_limits<double>::quiet_NaN());

    // All three signals must hold blobs, or the previous picture stays.
    if (! (visualData.getProperty (inputSignalId).isBinaryData() && visualData.getProperty (gateSignalId).isBinaryData()
            && visualData.getProperty (peakSignalId).isBinaryData()))
        return;

    // Without a usable audio clock the points cannot be placed: keep the last picture.
    if (! std::isfinite (timestamp))
        return;

    timestampMs = timestamp * 1000.0;

    {
        const juce::SpinLock::ScopedLockType lock (dataLock);
        decodeBlob (visualData.getProperty (inputSignalId), inputPoints);
        decodeBlob (visualData.getProperty (peakSignalId), peakPoints);
        decodeBlob (visualData.getProperty (gateSignalId), gatePoints);
    }

    rebuildPaths();
    dataArrivalMs = nowMs();

    // Small jitter between pushes leaves the offset alone, so the scroll stays
    // smooth; a jump re-syncs it.
    const auto difference = timestampMs - frameTimeMs;
    // clockOffsetMs maps the audio timestamp onto the frame clock. If clockResyncMs were 50 and
    // the offset 200, a new difference of 230 keeps 200 while 260 replaces it; a non-finite offset
    // is always replaced.
    if (std::abs (difference - clockOffsetMs) > clockResyncMs || ! std::isfinite (clockOffsetMs))
        clockOffsetMs = difference;
}

void KestraWaveformDisplay::rebuildPaths()
{
    int n = 0;
    {
        const juce::SpinLock::ScopedLockType lock (dataLock);
        // The shortest blob sets the count, so extra points in a longer blob are dropped.
        n = (int) std::min ({ inputPoints.size(), gatePoints.size(), peakPoints.size() });

        if (n > 0)
        {
            const auto count = (size_t) n;
            xs.resize (count);
            inputMin.resize (count);
            inputMax.resize (count);
            gateLevels.resize (count);
            peakLevels.resize (count);

            const auto newestSeconds = timestampMs / 1000.0;
            for (size_t i = 0; i < count; ++i)
            {
                inputMin[i] = inputPoints[i].minimum;
                inputMax[i] = inputPoints[i].maximum;
                // Gate and peak take the midpoint of each bucket's minimum and maximum.
                gateLevels[i] = 0.5f * (gatePoints[i].minimum + gatePoints[i].maximum);
                peakLevels[i] = 0.5f * (peakPoints[i].minimum + peakPoints[i].maximum);
                // Times become offsets from the newest data: a point at 9.8 s with the newest at
                // 10.0 s gives -0.2.
                xs[i] = (float) (inputPoints[i].time - newestSeconds);
            }

            sanitizeSamples (inputMin.data(), n, SanitizeLimits<float> (inputLimit));
            sanitizeSamples (inputMax.data(), n, SanitizeLimits<float> (inputLimit));
            sanitizeSamples (gateLevels.data(), n, SanitizeLimits<float> (gateLimit));
            sanitizeSamples (peakLevels.data(), n, SanitizeLimits<float> (peakLimit));
        }
    }

    // With no points the paths from the previous data stay drawn.
    if (n < 1)
        return; // the old paths stay

    sanitizeSamples (xs.data(), n, SanitizeLimits<float> (relativeTimeLimit));

    const juce::SpinLock::ScopedLockType lock (pathLock);

    // Converts the second offsets to pixels in place.
    timeAxis.valuesToPixels (xs.data(), xs.data(), n);
    const auto width = (float) getWidth();
    // The newest point is pinned to the right edge whatever its time, so paint's shift alone moves
    // it.
    xs[(size_t) n - 1] = width;
    // A non-finite oldest pixel leaves the previous paths in place, since they are cleared only
    // below.
    if (! std::isfinite (xs[0]))
        return;

    auto gate = gateLevels[0] > gateOpen;
    upperEnvelope.clear();
    lowerEnvelope.clear();
    paths.clear();

    const auto sMaxGain = dbToGain ((float) readParam (ProductStateIds::smax, ProductRanges::sMaxRange.defaultValue));
    const auto sMinGain = dbToGain ((float) readParam (ProductStateIds::smin, ProductRanges::sMinRange.defaultValue));
    const auto sRangeOn = isSRangeOn();
    // The 0.1 s window in pixels: at 100 px per second it is 10 px.
    const auto measureSpan = (float) (peakMeasureSeconds * timeAxis.scale);
    // Stays 1 for the last segment when no gate change occurs.
    auto peak = 1.0f;

    for (size_t i = 0; i < (size_t) n; ++i)
    {
        upperEnvelope.push_back ({ xs[i], inputMax[i] });
        lowerEnvelope.push_back ({ xs[i], inputMin[i] });

        // Each gate change closes the segment built so far; the boundary point ends one segment
        // and starts the next.
        const auto newGate = gateLevels[i] > gateOpen;
        if (newGate == gate)
            continue;

        // The peak at the boundary point belongs to the segment being closed.
        peak = peakLevels[i];
        // Only an open gate closing (an S event ending) with a zero peak falls back to measuring.
        if (peak == 0.0f && ! newGate)
        {
            // An S event ended and no peak came with it: measure its first 0.1 s.
            const auto end = upperEnvelope.front().x + measureSpan;
            // The measure runs from the segment's first x for measureSpan px, taking the largest
            // absolute upper or lower level.
            for (size_t j = 0; j < upperEnvelope.size() && upperEnvelope[j].x <= end; ++j)
                peak = std::max ({ peak, std::abs (upperEnvelope[j].y), std::abs (lowerEnvelope[j].y) });
        }

        if (upperEnvelope.size() >= 2 && lowerEnvelope.size() >= 2)
        {
            emitSegment (gate, peak, sMaxGain, sMinGain, sRangeOn);
            upperEnvelope.clear();
            lowerEnvelope.clear();
        }

        // The next segment starts at the boundary point.
        upperEnvelope.push_back ({ xs[i], inputMax[i] });
        lowerEnvelope.push_back ({ xs[i], inputMin[i] });
        gate = newGate;
    }

    // The last level is carried 1 px past the right edge, so the final segment runs past the
    // visible area.
    upperEnvelope.push_back ({ width + 1.0f, upperEnvelope.back().y });
    lowerEnvelope.push_back ({ width + 1.0f, lowerEnvelope.back().y });
    if (upperEnvelope.size() >= 2 && lowerEnvelope.size() >= 2)
        emitSegment (gate, peak, sMaxGain, sMinGain, sRangeOn);
}

void KestraWaveformDisplay::emitSegment (bool sSegment, float peak, float sMaxGain, float sMinGain, bool sRangeOn)
{
    // Example: S-range on, sGain 2, peak 0.8, S-Max gain 1, S-Min gain 0.01. S-Min is below the
    // peak, and 1 <= 1.6, so factor becomes 1/1.6 = 0.625 and the segment is limited; as an S
    // segment it ends at 0.625 * 2 = 1.25, drawn in the over and S-Max colours.
    auto factor = 1.0f;
    auto belowMin = false, limited = false;

    if (sRangeOn)
    {
        // A peak equal to the S-Min gain also counts as below it.
        if (sMinGain >= peak)
            belowMin = true;
        else if (sMaxGain <= sGain * peak)
            factor = sMaxGain / (sGain * peak);

        limited = ! belowMin && factor != 1.0f;
    }

    // A segment below S-Min goes to the non-S output.
    if (! sSegment || belowMin)
        factor = nonSGain;
    else
        factor *= sGain;

    juce::Colour under, main, over;
    if (sSegment)
    {
        under = signalSUnderColour;
        main = belowMin ? signalSMinColour : (limited ? signalSMaxColour : signalSColour);
        over = belowMin ? signalSMinOverColour : (limited ? signalSMaxOverColour : signalOverSColour);
    }
    else
    {
        under = signalUnderColour;
        main = signalNonSColour;
        over = signalOverNonSColour;
    }

    DisplayPath outline, output;
    appendEnvelopePath (outline.path, 1.0f);

    // The smaller shape is added last so it paints on top: the scaled output inside the outline
    // when shrinking, the outline over the enlarged output when growing.
    if (factor < unityBelow)
    {
        appendEnvelopePath (output.path, factor);
        outline.colour = under;
        output.colour = main;
        paths.push_back (std::move (outline));
        paths.push_back (std::move (output));
    }
    else if (factor > unityAbove)
    {
        appendEnvelopePath (output.path, factor);
        output.colour = over;
        outline.colour = main;
        paths.push_back (std::move (output));
        paths.push_back (std::move (outline));
    }
    else
    {
        outline.colour = main;
        paths.push_back (std::move (outline));
    }
}

void KestraWaveformDisplay::appendEnvelopePath (juce::Path& path, float levelFactor)
{
    // Builds one closed polygon from the current segment: the upper envelope left to right, then
    // the lower envelope right to left, levels mapped to pixels by levelAxis.
    const auto count = upperEnvelope.size();
    const auto m = (int) count;

    scratchAmplitudes.resize (count);
    scratchUpperY.resize (count);
    scratchLowerY.resize (count);

    // The factor scales amplitudes about zero before they are mapped, so the output shape grows or
    // shrinks around the centre line.
    for (size_t k = 0; k < count; ++k)
        scratchAmplitudes[k] = upperEnvelope[k].y * levelFactor;
    levelAxis.valuesToPixels (scratchAmplitudes.data(), scratchUpperY.data(), m);

    for (size_t k = 0; k < count; ++k)
        scratchAmplitudes[k] = lowerEnvelope[k].y * levelFactor;
    levelAxis.valuesToPixels (scratchAmplitudes.data(), scratchLowerY.data(), m);

    const auto addPoint = [&path] (float x, float y, bool first) {
        if (first)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    };

    // Upper envelope left to right; a local maximum gets a flat top.
    for (int k = 0; k < m; ++k)
    {
        const auto a = upperEnvelope[(size_t) k].y;
        // Example: upper levels 0.2, 0.5, 0.3 make the middle point a peak, drawn as two points at
        // x - 0.25 and x + 0.25. An end point is a peak if it is above its one neighbour.
        const bool isPeak = k == 0       ? (m > 1 && a > upperEnvelope[1].y)
                            : k == m - 1 ? upperEnvelope[(size_t) k - 1].y < a
                                         : (a > upperEnvelope[(size_t) k - 1].y && a > upperEnvelope[(size_t) k + 1].y);
        const auto x = upperEnvelope[(size_t) k].x;
        const auto y = scratchUpperY[(size_t) k];
        if (isPeak)
        {
            addPoint (x - peakHalfWidth, y, k == 0);
            addPoint (x + peakHalfWidth, y, false);
        }
        else
        {
            addPoint (x, y, k == 0);
        }
    }

    // Lower envelope right to left; a local minimum gets a flat bottom.
    for (int k = m - 1; k >= 0; --k)
    {
        const auto a = lowerEnvelope[(size_t) k].y;
        // Troughs are found as peaks are, and their two points go right then left because this
        // pass runs right to left.
        const bool isTrough = k == m - 1 ? (m > 1 && a < lowerEnvelope[(size_t) k - 1].y)
                              : k == 0   ? a < lowerEnvelope[1].y
                                         : (a < lowerEnvelope[(size_t) k - 1].y && a < lowerEnvelope[(size_t) k + 1].y);
        const auto x = lowerEnvelope[(size_t) k].x;
        const auto y = scratchLowerY[(size_t) k];
        if (isTrough)
        {
            addPoint (x + peakHalfWidth, y, false);
            addPoint (x - peakHalfWidth, y, false);
        }
        else
        {
            addPoint (x, y, false);
        }
    }

    // Closing joins the last lower point back to the first upper point.
    path.closeSubPath();
}

// Returns a copy under pathLock, so the caller uses it without holding the lock.
std::vector<DisplayPath> KestraWaveformDisplay::getPaths() const
{
    const juce::SpinLock::ScopedLockType lock (pathLock);
    return paths;
}

//==============================================================================
void KestraWaveformDisplay::paint (juce::Graphics& g)
{
    drawCachedBackground (g);

    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    double zero = 0.0;
    float centreY = 0.0f;
    // The centre line sits at the pixel of level 0.
    levelAxis.valuesToPixels (&zero, &centreY, 1);
    g.setColour (juce::Colours::white.withAlpha (centreLineAlpha));
    g.drawLine (0.0f, centreY, width, centreY, centreLineThickness);

    // The newest point sits 10 px beyond the right edge when it is due and
    // moves left with the frame clock.
    const auto shift = newestPointOvershoot - (clockOffsetMs + frameTimeMs - timestampMs) * timeAxis.scale * 0.001;
    // A non-finite shift skips the paths but still draws the centre line and shadows.
    if (std::isfinite (shift))
    {
        const auto transform = juce::AffineTransform::translation ((float) shift, 0.0f);
        // Held while filling so rebuildPaths cannot swap the paths mid-draw.
        const juce::SpinLock::ScopedLockType lock (pathLock);
        for (const auto& shape : paths)
        {
            if (shape.path.isEmpty())
                continue;
            g.setColour (shape.colour);
            g.fillPath (shape.path, transform);
        }
    }

    // Edge shadows: rectangles just outside the display, so that only their blur falls inside.
    const juce::DropShadow sideShadow (juce::Colours::black, 10, { 1, 2 });
    // Left and right strips sit entirely outside the bounds; only their blur reaches inside.
    sideShadow.drawForRectangle (g, { -20, -20, 20, (int) height + 20 });
    sideShadow.drawForRectangle (g, { (int) width, -20, 20, (int) height + 20 });
    const juce::DropShadow topShadow (juce::Colours::black.withAlpha (topShadowAlpha), 5, { 1, 2 });
    topShadow.drawForRectangle (g, { -10, -10, (int) width + 10, 10 });
}

void KestraWaveformDisplay::paintBackgroundContents (juce::Graphics&)
{
    // The display's background is the plain fill; it queues no ticks or labels.
}

void KestraWaveformDisplay::resized()
{
    const auto width = getWidth();

    // The level axis runs from the bottom, so positive amplitudes go up.
    levelAxis.pixelStart = (float) getHeight();
    levelAxis.pixelEnd = 0.0f;
    levelAxis.update();
    timeAxis.pixelStart = 0.0f;
    timeAxis.pixelEnd = (float) width;
    timeAxis.update();

    // Two entries per pixel of width are reserved for each envelope.
    upperEnvelope.reserve ((size_t) std::max (0, 2 * width));
    lowerEnvelope.reserve ((size_t) std::max (0, 2 * width));

    for (auto* handle : { sMinHandle.get(), sMinMirrorHandle.get(), sMaxHandle.get(), sMaxMirrorHandle.get() })
        if (handle != nullptr)
            handle->setBounds (0, 0, width, handleHeight);

    for (auto* label : { sMaxLabel.get(), sMaxMirrorLabel.get(), sMinLabel.get(), sMinMirrorLabel.get() })
        if (label != nullptr)
            label->setBounds (width - labelWidth, 0, labelWidth, labelHeight);

    // placeThreshold uses every handle and label, so it runs only once they exist.
    if (sMaxHandle != nullptr && sMinHandle != nullptr)
    {
        placeThreshold (ProductStateIds::smax);
        placeThreshold (ProductStateIds::smin);
    }
}

//==============================================================================
void KestraWaveformDisplay::placeThreshold (const juce::Identifier& property)
{
    const bool isSMax = property == ProductStateIds::smax;
    auto& upper = isSMax ? *sMaxHandle : *sMinHandle;
    auto& lower = isSMax ? *sMaxMirrorHandle : *sMinMirrorHandle;
    auto& upperLabel = isSMax ? *sMaxLabel : *sMinLabel;
    auto& lowerLabel = isSMax ? *sMaxMirrorLabel : *sMinMirrorLabel;

    const auto decibels = readParam (property, rangeOf (property).defaultValue);
    auto gain = (double) dbToGain ((float) decibels);
    // Above -3 dB, e.g. -1 dB, the labels sit between the lines: the upper one below its line, the
    // lower one above its line.
    auto inside = decibels > labelsInsideAboveDb;
    const auto half = (float) (getHeight() / 2);

    // A line dragged across the centre stays under the mouse until the button
    // is released.
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
    {
        // A handle whose drag position is on the other side of the centre from where the press
        // began has its gain negated and its label side flipped, so the line follows the mouse.
        for (auto* handle : { &upper, &lower })
        {
            if (handle->mouseIsDown && ((handle->centreAtMouseDown.y > half) != (handle->dragPosition.y > half)))
            {
                gain = -gain;
                inside = ! inside;
            }
        }
    }

    upper.value = { -1.0, gain };
    lower.value = { -1.0, -gain };
    upper.updatePosition();
    lower.updatePosition();

    const juce::String text (formatSignificant (decibels, 2, false, true));
    upperLabel.setText (text, juce::dontSendNotification);
    lowerLabel.setText (text, juce::dontSendNotification);

    // Labels sit against the right edge, at the height of their lines.
    const auto x = getWidth() - labelWidth;
    upperLabel.setTopLeftPosition (x, (int) (upper.centre.y - (inside ? 0.0f : (float) labelHeight)));
    lowerLabel.setTopLeftPosition (x, (int) (lower.centre.y - (inside ? (float) labelHeight : 0.0f)));
}

void KestraWaveformDisplay::applySRangeSwitch()
{
    // All handles show or hide with the switch.
    const auto on = isSRangeOn();
    for (auto* handle : { sMinHandle.get(), sMinMirrorHandle.get(), sMaxHandle.get(), sMaxMirrorHandle.get() })
        handle->setVisible (on);

    sMaxLabel->setVisible (on);
    sMinLabel->setVisible (on);
    // Mirror labels are only ever revealed by hovering, so switching on leaves them hidden.
    if (! on)
    {
        sMaxMirrorLabel->setVisible (false);
        sMinMirrorLabel->setVisible (false);
    }
    repaint();
}

void KestraWaveformDisplay::commitTypedValue (juce::Label& label, const juce::Identifier& property, const ParameterRange& range)
{
    // Text that is no value in full is no edit; either way the label shows the value again.
    if (const auto value = PopupValueEditor::readTypedValueInRange (range, label.getText()))
        writeParam (property, (double) *value);

    // A write that changes the property also places the lines through the listener; this call
    // covers rejected or unchanged text.
    placeThreshold (property);
}

//==============================================================================
const juce::Identifier* KestraWaveformDisplay::propertyOfHandle (const GraphDragHandle* handle, bool* isMirror) const noexcept
{
    // The mirror flag is filled in only when the caller asks for it.
    if (isMirror != nullptr)
        *isMirror = handle == sMaxMirrorHandle.get() || handle == sMinMirrorHandle.get();

    if (handle == sMaxHandle.get() || handle == sMaxMirrorHandle.get())
        return &ProductStateIds::smax;
    if (handle == sMinHandle.get() || handle == sMinMirrorHandle.get())
        return &ProductStateIds::smin;
    // A handle that is none of the four maps to no property.
    return nullptr;
}

void KestraWaveformDisplay::graphHandleValueChanged (GraphDragHandle* handle, const juce::Point<double>& newValue)
{
    const auto* property = propertyOfHandle (handle, nullptr);
    if (property == nullptr)
        return;

    const auto& range = rangeOf (*property);
    // Taking the absolute value lets the mirror handle below the centre give the same dB; e.g.
    // -0.5 gives about -6 dB, clamped into the range.
    auto decibels = std::clamp (gainToDb ((float) std::abs (newValue.y)), range.min, range.max);
    // Shift snaps the value to the range's nearest mark.
    if (juce::ModifierKeys::currentModifiers.isShiftDown())
        decibels = range.marks.nearestMark (decibels).value;

    // The write reaches handlePropertyChange, which repositions both lines and labels.
    writeParam (*property, (double) decibels);
}

void KestraWaveformDisplay::graphHandleMouseUp (GraphDragHandle* handle, const juce::MouseEvent&)
{
    // After release the mouse test in placeThreshold no longer flips the gain, so the lines return
    // to their normal sides.
    if (const auto* property = propertyOfHandle (handle, nullptr))
        placeThreshold (*property);
}

void KestraWaveformDisplay::graphHandleDoubleClicked (GraphDragHandle* handle, const juce::MouseEvent&)
{
    if (const auto* property = propertyOfHandle (handle, nullptr))
    {
        const auto& range = rangeOf (*property);
        // The default is clamped into the range before it is written.
        writeParam (*property, (double) std::clamp (range.defaultValue, range.min, range.max));
    }
}

void KestraWaveformDisplay::graphHandleMouseEnter (GraphDragHandle* handle, const juce::MouseEvent&)
{
    bool isMirror = false;
    const auto* property = propertyOfHandle (handle, &isMirror);
    // Mirror labels appear on hover only while the S range is on.
    if (property != nullptr && isMirror && isSRangeOn())
        (*property == ProductStateIds::smax ? sMaxMirrorLabel : sMinMirrorLabel)->setVisible (true);
}

void KestraWaveformDisplay::graphHandleMouseExit (GraphDragHandle* handle, const juce::MouseEvent&)
{
    bool isMirror = false;
    const auto* property = propertyOfHandle (handle, &isMirror);
    if (property != nullptr && isMirror)
        (*property == ProductStateIds::smax ? sMaxMirrorLabel : sMinMirrorLabel)->setVisible (false);
}
} // namespace zelk
