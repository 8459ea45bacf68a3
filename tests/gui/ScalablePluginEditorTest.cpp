/*
 * Tests a shell editor that wraps a product canvas of fixed design size. The shell sizes itself to
 * that design size times a GUI scale percentage read from the processor's global parameters, and
 * scales the canvas by a transform rather than resizing it. The fixture makes a fresh processor
 * for each test, and `makeShell` hands a new Canvas to the shell while keeping a raw pointer to it
 * in `content`. The tests follow scale changes from the same thread, from another thread and from
 * another instance, and check host-given sizes, sizes pinned for some VST3 hosts, and the
 * parameter query passed on to the content.
 */
#include "EditorBaseTestSupport.h"

#include "framework/gui/LookNFeel.h"
#include "framework/gui/PluginEditor.h"
#include "framework/gui/ScalablePluginEditor.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using editorbasetest::PluginEditorTest;
using editorbasetest::EditorTestProcessor;

/** The product editor's place: a framework editor on the product's canvas. */
class Canvas : public zelk::PluginEditor
{
public:
    // Gives the content a design size and one child tagged with parameter id 5, so the shell's
    // parameter query has something to find.
    Canvas (EditorTestProcessor& p, int width, int height)
        : PluginEditor (p)
    {
        setSize (width, height);
        zelk::setParameterIdProperty (knob, 5);
        addAndMakeVisible (knob);
        knob.setBounds (10, 10, 40, 40);
    }

    juce::Component knob;
};

/** Counts the shell's size changes, as the host would see them. */
struct ResizeCounter : juce::ComponentListener
{
    // Only real size changes count; a move that keeps the size adds nothing, so
    // `setTopLeftPosition` before listening does not skew the count.
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override { resizes += wasResized ? 1 : 0; }
    int resizes = 0;
};

class ScalablePluginEditorTest : public PluginEditorTest
{
protected:
    // The processor lives inside the test, so that its settings reach the
    // disk before the fixture clears the folders (the last instance writes them).
    void SetUp() override
    {
        // The base fixture prepares its folders first, so the processor made after it finds them
        // in place.
        PluginEditorTest::SetUp();
        processorStorage = std::make_unique<EditorTestProcessor>();
    }

    void TearDown() override
    {
        // Reverse order of SetUp: the processor goes first, so the settings it writes on its way
        // out land before the base fixture clears the folders.
        processorStorage.reset();
        PluginEditorTest::TearDown();
    }

    std::unique_ptr<zelk::ScalablePluginEditor> makeShell (int width = 550, int height = 260)
    {
        // The shell takes ownership of the canvas; `content` stays valid only while the returned
        // shell lives, and each call points it at the newest canvas.
        auto canvas = std::make_unique<Canvas> (processor(), width, height);
        content = canvas.get();
        return std::make_unique<zelk::ScalablePluginEditor> (&processor(), std::move (canvas));
    }

    void setGuiScale (const juce::var& value) { processor().globalParams.setProperty (zelk::StateIds::guiscale, value, nullptr); }

    // `mat00` is the transform's horizontal scale; the shell applies one uniform factor, so this
    // one entry is enough.
    [[nodiscard]] static float contentScale (const juce::Component& c) { return c.getTransform().mat00; }

    [[nodiscard]] EditorTestProcessor& processor() const { return *processorStorage; }

    std::unique_ptr<EditorTestProcessor> processorStorage;
    Canvas* content = nullptr;
};

TEST_F (ScalablePluginEditorTest, ShellTakesTheScaledDesignSizeAndScalesItsContent)
{
    struct Case
    {
        juce::var guiScale;
        int width, height;
        float scale;
    };

    // In-range values give round(design × percent / 100) for each side, and the content takes the
    // larger of the two ratios. Zero, negative, NaN, infinite, non-numeric, 20, 1000 and a missing
    // property all fall back to the 550 × 260 design size at scale 1, so the accepted range lies
    // somewhere between 25 and 800 at each end.
    const Case cases[] = {
        { 120.0, 660, 312, 1.2f }, // the default
        { "120", 660, 312, 1.2f }, // as the settings file holds it
        { 85.0, 467, 221, 0.85f }, // 550 x 0.84999996 + 0.5 truncates to 467, not 468
        { 150.0, 825, 390, 1.5f },
        { 25.0, 138, 65, 138.0f / 550.0f }, // the larger ratio: 138/550 beats 65/260
        { 800.0, 4400, 2080, 8.0f },
        { 0.0, 550, 260, 1.0f },
        { "0", 550, 260, 1.0f },
        { "nan", 550, 260, 1.0f },
        { std::numeric_limits<double>::quiet_NaN(), 550, 260, 1.0f },
        { std::numeric_limits<double>::infinity(), 550, 260, 1.0f },
        { "large", 550, 260, 1.0f },
        { 1000.0, 550, 260, 1.0f },
        { "1000", 550, 260, 1.0f },
        { 20.0, 550, 260, 1.0f },
        { -50.0, 550, 260, 1.0f },
        { "-50", 550, 260, 1.0f },
        { juce::var(), 550, 260, 1.0f },
    };

    for (const auto& c : cases)
    {
        // A void var stands for no stored setting, so the property is removed rather than written.
        if (c.guiScale.isVoid())
            processor().globalParams.removeProperty (zelk::StateIds::guiscale, nullptr);
        else
            setGuiScale (c.guiScale);

        // A new shell each round, built after the setting is in place, checks the size chosen at
        // construction; the previous shell and its canvas go at the end of the previous iteration.
        auto shell = makeShell();
        const auto what = c.guiScale.toString();
        EXPECT_EQ (shell->getWidth(), c.width) << what;
        EXPECT_EQ (shell->getHeight(), c.height) << what;
        EXPECT_FLOAT_EQ (contentScale (*content), c.scale) << what;
        // Scaling is done by the transform alone: the canvas keeps its 550 × 260 bounds at every
        // scale.
        EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (0, 0, 550, 260)) << "the content keeps its design size: " << what;
        EXPECT_EQ (content->getParentComponent(), shell.get());
        EXPECT_TRUE (content->isVisible());

        // The one-shot timer applies the same size again.
        EXPECT_EQ (shell->getTimerInterval(), 100);
        // Shrinking the shell by hand and then firing the timer shows the callback restores the
        // scaled size and stops itself, rather than only having been started.
        shell->setSize (300, 300);
        shell->timerCallback();
        EXPECT_FALSE (shell->isTimerRunning());
        EXPECT_EQ (shell->getBounds(), juce::Rectangle<int> (0, 0, c.width, c.height)) << what;
    }
}

// Each change of the stored scale resizes the shell right away, but only when the resulting scale
// differs from the current one; the top-left corner stays where it was.
TEST_F (ScalablePluginEditorTest, ShellFollowsGuiScaleChangesAndIgnoresTheSameScale)
{
    auto shell = makeShell();
    shell->setTopLeftPosition (40, 30);
    ResizeCounter counter;
    shell->addComponentListener (&counter);

    // 85 % gives the content the larger of the two ratios: 221/260 = 0.85.
    setGuiScale (85.0);
    // 550 × 0.85 gives 467 and 260 × 0.85 gives 221, so the height's ratio 221 / 260 = 0.85 is the
    // larger and becomes the content scale.
    EXPECT_EQ (shell->getBounds(), juce::Rectangle<int> (40, 30, 467, 221));
    EXPECT_FLOAT_EQ (contentScale (*content), 0.85f);
    EXPECT_EQ (counter.resizes, 1);

    // The same value again, in another form, changes nothing.
    setGuiScale ("85");
    // Both "85" as text and 85.0 map to the scale already shown, so no resize reaches the
    // listener.
    setGuiScale (85.0);
    EXPECT_EQ (counter.resizes, 1);

    setGuiScale (150.0);
    setGuiScale (150.0);
    EXPECT_EQ (counter.resizes, 2);
    EXPECT_EQ (shell->getBounds(), juce::Rectangle<int> (40, 30, 825, 390));

    // Out of range twice: one return to 100 %, then nothing.
    setGuiScale (1000.0);
    // 1000 and 2000 both fall back to 100 %: the first changes 150 % into 100 % (third resize),
    // the second asks for 100 % again and is ignored.
    setGuiScale (2000.0);
    EXPECT_EQ (counter.resizes, 3);
    EXPECT_EQ (shell->getBounds(), juce::Rectangle<int> (40, 30, 550, 260));

    shell->removeComponentListener (&counter);
}

// When the host imposes a size, the content scale is the larger of width / 550 and height / 260,
// so the content always fills the shell and any overflow is cut off; the shared look-and-feel
// carries the same scale.
TEST_F (ScalablePluginEditorTest, ContentFillsAHostSizeOfAnotherAspectRatioAndTheLookAndFeelLearnsTheScale)
{
    auto shell = makeShell();

    struct Case
    {
        int width, height;
        float scale;
    };

    // 1100 / 550 = 2 beats 390 / 260 = 1.5; 520 / 260 = 2 beats 550 / 550 = 1; 660 × 312 is
    // exactly 1.2 on both sides; 0 × 0 would give a scale of 0, so it is kept at 1.
    const Case cases[] = {
        { 1100, 390, 2.0f }, // wider: the width ratio wins, the bottom is cut
        { 550, 520, 2.0f }, // taller: the height ratio wins
        { 660, 312, 1.2f },
        { 0, 0, 1.0f }, // no size: no scale that would hide the content for good
    };

    for (const auto& c : cases)
    {
        shell->setSize (c.width, c.height);
        EXPECT_FLOAT_EQ (contentScale (*content), c.scale) << c.width << " x " << c.height;
        ASSERT_NE (zelk::PluginEditor::getSharedLookNFeel(), nullptr);
        EXPECT_FLOAT_EQ (zelk::PluginEditor::getSharedLookNFeel()->scale, c.scale);
    }
}

TEST_F (ScalablePluginEditorTest, ScaledContentFillsTheShellEdgeToEdge)
{
    // A canvas that paints its design area: a frame in one colour, the inside in another.
    struct PaintedCanvas : Canvas
    {
        using Canvas::Canvas;
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::darkblue);
            g.setColour (juce::Colours::orange);
            g.fillRect (getLocalBounds().reduced (10));
        }
    };

    setGuiScale (150.0);
    zelk::ScalablePluginEditor shell (&processor(), std::make_unique<PaintedCanvas> (processor(), 550, 260));
    ASSERT_EQ (shell.getBounds(), juce::Rectangle<int> (0, 0, 825, 390));

    // The snapshot is taken at scale 1.0, so each picture pixel is one shell pixel and the probe
    // coordinates below are in shell space.
    const auto picture = shell.createComponentSnapshot (shell.getLocalBounds(), true, 1.0f);

    // Writing the picture is optional and happens only when the environment variable names a
    // folder, leaving a PNG to inspect by eye.
    if (const auto folder = juce::SystemStats::getEnvironmentVariable ("KESTRA_TEST_PICTURES", {}); folder.isNotEmpty())
    {
        const auto file = juce::File (folder).getChildFile ("shell-150.png");
        file.getParentDirectory().createDirectory();
        // JUCE's FileOutputStream appends to an existing file, so the old picture is deleted
        // first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (picture, out);
    }

    // Probes sit one pixel to each side of every frame boundary (15, 810 and 375 at 150 %), so a
    // pixel blended by anti-aliasing is never tested.
    struct Probe
    {
        int x, y;
        juce::Colour colour;
    };

    // The 10-pixel frame is 15 pixels wide at 150 %, on every edge, and the
    // canvas reaches the shell's last row and column.
    const Probe probes[] = {
        { 0, 0, juce::Colours::darkblue },
        { 14, 200, juce::Colours::darkblue },
        { 16, 200, juce::Colours::orange },
        { 400, 14, juce::Colours::darkblue },
        { 400, 16, juce::Colours::orange },
        { 808, 200, juce::Colours::orange },
        { 811, 200, juce::Colours::darkblue },
        { 824, 389, juce::Colours::darkblue },
        { 400, 373, juce::Colours::orange },
        { 400, 376, juce::Colours::darkblue },
    };

    for (const auto& p : probes)
        EXPECT_EQ (picture.getPixelAt (p.x, p.y).getARGB(), p.colour.getARGB()) << p.x << ", " << p.y;
}

// A content size of zero in either direction leaves nothing to divide by, so the shell keeps scale
// 1 and applies no scaling, even with the shell at 400 × 300.
TEST_F (ScalablePluginEditorTest, ContentWithoutSizeKeepsScaleOne)
{
    for (const auto& size : { juce::Point<int> (0, 0), juce::Point<int> (550, 0), juce::Point<int> (0, 260) })
    {
        auto shell = makeShell (size.x, size.y);
        shell->setSize (400, 300);
        EXPECT_FLOAT_EQ (contentScale (*content), 1.0f) << size.toString();
        EXPECT_TRUE (content->getTransform().isOnlyTranslation() || content->getTransform().isIdentity());
    }
}

// The default test setting gives 120 %, which the size arithmetic below relies on.
TEST_F (ScalablePluginEditorTest, ContentChangesItsDesignSize)
{
    auto shell = makeShell();
    ASSERT_FLOAT_EQ (shell->guiScale, 1.2f);

    // As the product editor does when its expert view opens.
    shell->designHeight = 340;
    // Order used by the product editor: set the new design height, resize the canvas, then size
    // the shell from the recomputed scaled size. 550 × 340 at 1.2 gives 660 × 408.
    content->setSize (550, 340);
    shell->setSize (shell->getScaledWidth(), shell->getScaledHeight());
    EXPECT_EQ (shell->getBounds(), juce::Rectangle<int> (0, 0, 660, 408));
    EXPECT_FLOAT_EQ (contentScale (*content), 1.2f);

    // Later scale changes use the new design height: 550 × 340 at 1.5 gives 825 × 510.
    setGuiScale (150.0);
    EXPECT_EQ (shell->getBounds(), juce::Rectangle<int> (0, 0, 825, 510));
}

TEST_F (ScalablePluginEditorTest, HostParameterQueryIsTheContentsAnswer)
{
    auto shell = makeShell();
    // The shell passes the host's question on to its content: the knob tagged with 5 answers 5,
    // and the untagged canvas answers -1.
    EXPECT_EQ (shell->getControlParameterIndex (content->knob), 5);
    EXPECT_EQ (shell->getControlParameterIndex (*content), -1);
}

TEST_F (ScalablePluginEditorTest, FixedSizeRuleNamesThreeHostsOfTheVst3Deliverable)
{
    using Host = juce::PluginHostType;
    using Wrapper = juce::AudioProcessor::WrapperType;

    struct Case
    {
        Wrapper wrapper;
        Host::HostType host;
        bool fixed;
    };

    // Only VST3 with these three hosts pins the size; the same hosts under other wrappers, and
    // other hosts under VST3, do not.
    const Case cases[] = {
        { Wrapper::wrapperType_VST3, Host::MagixSamplitude, true },
        { Wrapper::wrapperType_VST3, Host::MagixSequoia, true },
        { Wrapper::wrapperType_VST3, Host::MergingPyramix, true },
        { Wrapper::wrapperType_VST3, Host::Reaper, false },
        { Wrapper::wrapperType_VST3, Host::UnknownHost, false },
        { Wrapper::wrapperType_AAX, Host::MagixSamplitude, false },
        { Wrapper::wrapperType_AAX, Host::MergingPyramix, false },
        { Wrapper::wrapperType_VST, Host::MagixSequoia, false },
        { Wrapper::wrapperType_Undefined, Host::MagixSamplitude, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (zelk::ScalablePluginEditor::usesFixedSize (c.wrapper, c.host), c.fixed) << (int) c.wrapper << ", " << (int) c.host;
}

TEST_F (ScalablePluginEditorTest, UnderAFixedSizeHostTheScaledDesignSizeIsPinned)
{
    // A static of JUCE's, so the shells below see the VST3 wrapper that the fixed-size rule
    // checks.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_VST3;

    // Elsewhere JUCE's defaults stay: resizable by the host only if asked for.
    {
        auto shell = makeShell();
        // The host type is set on the shell after construction, so the pin takes effect from the
        // next `setSize` on.
        shell->hostType.type = juce::PluginHostType::Reaper;
        shell->setSize (900, 500);
        EXPECT_EQ (shell->getBounds(), juce::Rectangle<int> (0, 0, 900, 500));
        EXPECT_FALSE (shell->isResizable());
    }

    auto shell = makeShell();
    shell->hostType.type = juce::PluginHostType::MagixSamplitude;
    // Under a fixed-size host `setSize` is refused and the shell stays at the scaled design size,
    // 660 × 312 at 120 %.
    shell->setSize (900, 500); // the host tries another size

    EXPECT_EQ (shell->getBounds(), juce::Rectangle<int> (0, 0, 660, 312));
    EXPECT_TRUE (shell->isResizable()) << "reported to the host as resizable";

    // The size is held by a constrainer whose minimum and maximum are equal, not by refusing
    // resizable mode.
    auto* limits = shell->getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 660);
    EXPECT_EQ (limits->getMaximumWidth(), 660);
    EXPECT_EQ (limits->getMinimumHeight(), 312);
    EXPECT_EQ (limits->getMaximumHeight(), 312);

    // The shell is reported as resizable, yet it adds no corner handle the user could drag.
    for (auto* child : shell->getChildren())
        EXPECT_EQ (dynamic_cast<juce::ResizableCornerComponent*> (child), nullptr) << "no corner resizer";

    // A new scale moves the pin.
    setGuiScale (150.0);
    // A new scale moves both the bounds and the constrainer's limits together, to 825 × 390 at 150
    // %.
    EXPECT_EQ (shell->getBounds(), juce::Rectangle<int> (0, 0, 825, 390));
    EXPECT_EQ (shell->getConstrainer()->getMaximumWidth(), 825);
    EXPECT_TRUE (shell->isResizable());
}

TEST_F (ScalablePluginEditorTest, GuiScaleWrittenOnAnotherThreadIsAppliedOnTheMessageThread)
{
    auto shell = makeShell();
    // The change is posted rather than applied: the width stays at 660 until the message loop
    // runs.
    writeOnAnotherThread ([this] { setGuiScale (150.0); });
    EXPECT_EQ (shell->getWidth(), 660);
    runMessageLoop();
    EXPECT_EQ (shell->getWidth(), 825);

    // A shell closed before the posted change arrives is left alone.
    writeOnAnotherThread ([this] { setGuiScale (85.0); });
    // The shell is deleted while its posted change is still queued; the test passes only if that
    // message touches no deleted shell.
    shell.reset();
    runMessageLoop();
}

TEST_F (ScalablePluginEditorTest, TwoInstancesFollowOneGlobalScale)
{
    EditorTestProcessor other;
    // Two processors and two shells share one global scale setting.
    auto shell = makeShell();
    auto otherShell = std::make_unique<zelk::ScalablePluginEditor> (&other, std::make_unique<Canvas> (other, 550, 260));

    setGuiScale (150.0);
    EXPECT_EQ (shell->getWidth(), 825);
    // The instance that wrote the setting changed at once; the other one learns of it only through
    // the settings file, once messages have run.
    runMessageLoop(); // the settings file tells the other instance
    EXPECT_EQ (otherShell->getWidth(), 825);
    // Both shells hold the one shared look-and-feel.
    EXPECT_EQ (zelk::PluginEditor::getSharedLookNFeelUsers(), 2);
}
} // namespace
