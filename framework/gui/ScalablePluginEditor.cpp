#include "framework/gui/ScalablePluginEditor.h"

#include "framework/gui/LookNFeel.h"
#include "framework/gui/MessageThread.h"
#include "framework/state/PluginProcessor.h"
#include "framework/state/StateIds.h"

#include <algorithm>
#include <cmath>

namespace zelk
{
namespace
{
/** "guiscale" is a percentage; a missing or zero value counts as 100 %. */
constexpr float defaultPercent = 100.0f;
constexpr float percentToScale = 0.01f;

[[nodiscard]] int scaled (int designSize, float scale) noexcept
{
    return static_cast<int> (static_cast<float> (designSize) * scale + 0.5f);
}
} // namespace

ScalablePluginEditor::ScalablePluginEditor (PluginProcessor* processorToUse, std::unique_ptr<juce::AudioProcessorEditor> contentToOwn)
    : juce::AudioProcessorEditor (processorToUse)
    , content (std::move (contentToOwn))
{
    if (content != nullptr)
    {
        designWidth = content->getWidth();
        designHeight = content->getHeight();
    }

    if (processorToUse != nullptr)
        globalParamsTree.setTree (processorToUse->state.getChildWithName (StateIds::globalparams), nullptr);

    // Called at once with the current value: the shell's first size. The host
    // builds the shell on its own thread under the message manager's lock
    // (JUCE's VST3 client on Linux does), and must find the size set when it
    // gets the editor, so the first size is applied at once on any thread.
    globalParamsTree.watchProperty (StateIds::guiscale, [this] (const juce::var& value)
        {
            // Written later on another thread (a processor's start-up under the
            // message lock), the change is applied on the message thread.
            if (! building && ! isOnMessageThread())
            {
                juce::MessageManager::callAsync ([shell = juce::Component::SafePointer<ScalablePluginEditor> (this)]
                    {
                        if (shell != nullptr)
                            shell->guiScaleChanged (shell->globalParamsTree.getTree()[StateIds::guiscale]);
                    });
                return;
            }

            guiScaleChanged (value);
        });

    building = false;

    if (content != nullptr)
        addAndMakeVisible (*content);

    startTimer (settleTimerMs);

    if (fixedSizeApplies())
        setResizable (true, false);
}

ScalablePluginEditor::~ScalablePluginEditor()
{
    stopTimer();
    content.reset();
}

//==============================================================================
bool ScalablePluginEditor::usesFixedSize (juce::AudioProcessor::WrapperType wrapper, juce::PluginHostType::HostType host) noexcept
{
    if (wrapper != juce::AudioProcessor::wrapperType_VST3)
        return false;

    return host == juce::PluginHostType::MagixSamplitude
        || host == juce::PluginHostType::MagixSequoia
        || host == juce::PluginHostType::MergingPyramix;
}

bool ScalablePluginEditor::fixedSizeApplies() const noexcept
{
    return usesFixedSize (juce::PluginHostType::getPluginLoadedAs(), hostType.type);
}

int ScalablePluginEditor::getScaledWidth() const noexcept
{
    return scaled (designWidth, guiScale);
}

int ScalablePluginEditor::getScaledHeight() const noexcept
{
    return scaled (designHeight, guiScale);
}

//==============================================================================
void ScalablePluginEditor::guiScaleChanged (const juce::var& value)
{
    auto percent = static_cast<float> (static_cast<double> (value));

    if (percent == 0.0f || std::isnan (percent))
        percent = defaultPercent;

    auto scale = percent * percentToScale;

    // A value that maps to the current scale changes nothing, not even the host's size.
    if (scale == guiScale)
        return;

    // Written so that anything not inside 25 % .. 800 % (infinity included) gives 100 %.
    if (! (scale >= minScale && scale <= maxScale))
        scale = 1.0f;

    guiScale = scale;
    setBounds (getX(), getY(), getScaledWidth(), getScaledHeight());
}

void ScalablePluginEditor::resized()
{
    // The larger of the two ratios fills the shell (a host's other aspect ratio
    // cuts one edge). A content without size, or a shell without size, keeps scale 1.
    auto k = 1.0f;

    if (designWidth > 0 && designHeight > 0)
    {
        const auto ratio = std::max (static_cast<float> (getHeight()) / static_cast<float> (designHeight),
            static_cast<float> (getWidth()) / static_cast<float> (designWidth));

        if (ratio > 0.0f && std::isfinite (ratio))
            k = ratio;
    }

    if (content != nullptr)
        content->setScaleFactor (k);

    if (auto* lookNFeel = dynamic_cast<LookNFeel*> (&juce::Desktop::getInstance().getDefaultLookAndFeel()))
        lookNFeel->scale = k;

    applyFixedSizeRule();
}

void ScalablePluginEditor::applyFixedSizeRule()
{
    if (! fixedSizeApplies())
        return;

    const auto width = getScaledWidth();
    const auto height = getScaledHeight();
    setResizeLimits (width, height, width, height);

    // Equal limits clear JUCE's host-resizable flag; these hosts need it set.
    setResizable (true, false);
}

int ScalablePluginEditor::getControlParameterIndex (juce::Component& component)
{
    if (content == nullptr)
        return -1;

    return content->getControlParameterIndex (component);
}

void ScalablePluginEditor::timerCallback()
{
    stopTimer();
    setBounds (getX(), getY(), getScaledWidth(), getScaledHeight());
}
} // namespace zelk
