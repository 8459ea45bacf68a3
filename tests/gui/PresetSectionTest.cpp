// The preset strip: its children's places, stepping through the preset files
// (the processor loads each one and names it), renaming, and the description
// editor.

#include "processorbase/BaseTestProcessor.h"

#include "framework/gui/ColourIds.h"
#include "framework/gui/ColourScheme.h"
#include "framework/gui/PluginEditor.h"
#include "framework/gui/PresetInfoEditor.h"
#include "framework/gui/PresetSection.h"
#include "framework/state/DataFolder.h"
#include "framework/state/StateIds.h"

#include "tests/common/MessagePump.h"
#include "tests/common/TestPictures.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace
{
namespace ids = zelk::StateIds;

// A real editor around the processor, with the strip placed inside it at 10, 10. The two colours
// set here are the ones the paint check reads back.
struct SectionFixture
{
    SectionFixture()
    {
        editor = std::make_unique<zelk::PluginEditor> (processor);
        editor->colourScheme->setColour (zelk::ColourIds::presetbackground, juce::Colour (0xff303840));
        editor->colourScheme->setColour (zelk::ColourIds::presettext, juce::Colour (0xffe0e0e0));
        editor->setSize (550, 260);
        section = std::make_unique<zelk::PresetSection> (editor.get());
        editor->addAndMakeVisible (*section);
        section->setTopLeftPosition (10, 10);
    }

    ~SectionFixture()
    {
        // The section is built with the editor's pointer, so it is destroyed first.
        section = nullptr;
        editor = nullptr;
        // presets is the real presets folder, shared between tests. Everything but Init.ksrapreset
        // is removed, and the stepping test counts on Init being there.
        for (const auto& entry : presets.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            if (entry.getFileName() != "Init.ksrapreset")
                entry.deleteRecursively();
    }

    // A real preset file of the current state, written by the processor.
    void write (const juce::String& relativeName)
    {
        const auto file = presets.getChildFile (relativeName + ".ksrapreset");
        // The parent is created first, because an export into a missing folder fails.
        file.getParentDirectory().createDirectory();
        processor.sendGuiEvent (ids::exportprogram, file.getFullPathName());
        ASSERT_TRUE (file.existsAsFile()) << relativeName;
    }

    juce::String progname() const { return processor.params[ids::progname].toString(); }

    basetest::BaseTestProcessor processor;
    juce::File presets = zelk::getPresetsFolder();
    std::unique_ptr<zelk::PluginEditor> editor;
    std::unique_ptr<zelk::PresetSection> section;
};

TEST (PresetSection, ChildrenSitAtTheirPlaces)
{
    SectionFixture f;
    auto& s = *f.section;
    EXPECT_EQ (s.getBounds().getWidth(), 280);
    EXPECT_EQ (s.getBounds().getHeight(), 20);

    // The info label covers the description button almost exactly and is painted over it.
    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] = {
        { &s.descriptionButton, { 1, 0, 15, 20 } },
        { &s.infoLabel, { 1, 0, 16, 20 } },
        { &s.nameLabel, { 16, 1, 230, 18 } },
        { &s.nextButton, { 262, 0, 16, 20 } },
        { &s.prevButton, { 246, 0, 16, 20 } },
    };
    for (const auto& [child, bounds] : expected)
        EXPECT_EQ (child->getBounds(), bounds) << child->getName();

    EXPECT_EQ (s.infoLabel.getText(), "i");
    bool clicks = true, childClicks = true;
    s.infoLabel.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks) << "clicks reach the button below";

    // The image starts fully transparent, so a zero alpha at the corner shows that nothing was
    // painted there.
    juce::Image image (juce::Image::ARGB, 280, 20, true);
    {
        juce::Graphics g (image);
        s.paintEntireComponent (g, true);
    }
    EXPECT_EQ (image.getPixelAt (140, 1), juce::Colour (0xff303840)) << "the rounded bar";
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "its rounded corner";
    kestra_test::keepPicture (image.rescaled (840, 60), "PresetSection");
}

TEST (PresetSection, StepsThroughTheFolderOrTheWholeTreeAndWraps)
{
    SectionFixture f;
    for (const auto* name : { "Alpha", "bass", "Vocals\\Soft", "Vocals\\Hard" })
        f.write (juce::String (name).replaceCharacter ('\\', '/'));

    struct Step
    {
        bool cycleAll;
        bool forward;
        const char* from;
        const char* to;
    };
    // Within a folder the order is Init, Alpha, bass, and stepping wraps from bass back to Init.
    // Across the tree it is Vocals\\Hard, Vocals\\Soft, Init, Alpha, bass, and it wraps from bass
    // to Vocals\\Hard.
    const Step steps[] = {
        // Within the folder: Init, Alpha, bass.
        { false, true, "Alpha", "bass" },
        { false, true, "bass", "Init" },
        { false, false, "Init", "bass" },
        { false, true, "Vocals\\Hard", "Vocals\\Soft" },
        { false, true, "Vocals\\Soft", "Vocals\\Hard" },
        { false, true, "ALPHA", "bass" }, // a name that differs only in case finds its file
        // Across the tree in menu order: the subfolders' files first.
        { true, true, "bass", "Vocals\\Hard" },
        { true, false, "Vocals\\Hard", "bass" },
        { true, true, "Vocals\\Soft", "Init" },
        { true, false, "Init", "Vocals\\Soft" },
    };
    for (const auto& step : steps)
    {
        // The cycle flag is set for each step, so steps of both modes can mix in one table.
        f.processor.globalParams.setProperty (ids::cycleallpresets, step.cycleAll, nullptr);
        f.processor.params.setProperty (ids::progname, step.from, nullptr);
        f.section->stepPreset (step.forward);
        EXPECT_EQ (f.progname(), step.to) << step.from << (step.forward ? " next" : " previous");
    }

    // A name without a file, or a folder with one file, steps nowhere.
    f.processor.globalParams.setProperty (ids::cycleallpresets, false, nullptr);
    // The processor's event count shows whether either step below sent a load.
    const auto handled = f.processor.handledEvents.size();
    f.processor.params.setProperty (ids::progname, "Deleted", nullptr);
    f.section->stepPreset (true);
    f.write ("Lonely/One");
    f.processor.params.setProperty (ids::progname, "Lonely\\One", nullptr);
    f.section->stepPreset (true);
    EXPECT_EQ (f.processor.handledEvents.size(), handled + 1) << "only the export above";
    EXPECT_EQ (f.progname(), "Lonely\\One");
}

TEST (PresetSection, RenamingAndTheDescriptionWriteTheStateWithUndo)
{
    SectionFixture f;
    f.processor.params.setProperty (ids::progname, "Init", nullptr);
    f.processor.undoManager.clearUndoHistory();
    EXPECT_EQ (f.section->nameLabel.getText(), "Init");

    // With a synchronous notification the rename happens inside setText, as one undoable step.
    f.section->nameLabel.setText ("My Take", juce::sendNotificationSync);
    EXPECT_EQ (f.progname(), "My Take") << "the name is renamed, no file";
    EXPECT_TRUE (f.processor.undoManager.undo());
    EXPECT_EQ (f.progname(), "Init");

    // The description editor writes into the same params and undo manager as the processor.
    zelk::PresetInfoEditor info (f.processor.params, &f.processor.undoManager);
    EXPECT_EQ (info.getWidth(), 300);
    EXPECT_EQ (info.getHeight(), 180);
    info.textEditor.setText ("Bright vocal chain", true);
    kestra_test::pumpMessages(); // the editor reports changes asynchronously
    EXPECT_EQ (f.processor.params[ids::presetdesc].toString(), "Bright vocal chain");
    EXPECT_EQ (f.section->descriptionButton.getTooltip(), "Bright vocal chain") << "the button's tooltip follows";
    EXPECT_TRUE (f.processor.undoManager.canUndo());
}
} // namespace
