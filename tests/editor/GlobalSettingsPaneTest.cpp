// The about overlay as a user meets it: the blocker over the whole editor,
// the pane centred on it with its texts, fonts and buttons, the web pages the
// buttons open, and the clicks that close it.

#include "tests/editor/KestraGUIFixture.h"

#include "framework/gui/ColourIds.h"
#include "framework/gui/ColourScheme.h"
#include "platform/DesktopOpener.h"
#include "product/editor/GUIBlocker.h"
#include "product/editor/GlobalSettingsPane.h"

#include <vector>

namespace kestra_test
{
namespace
{
namespace colours = zelk::ColourIds;

// The fixture swaps the desktop opener for a recorder, so pages the pane's buttons open are
// collected in opened instead of reaching a browser.
class AboutOverlay : public KestraGUIFixture
{
protected:
    AboutOverlay()
    {
        // Installed before any test body runs, so every opening lands in opened in call order;
        // returning true reports the opening as succeeded.
        zelk::platform::setDesktopOpenerForTesting ([this] (const juce::String& target) {
            opened.push_back (target);
            return true;
        });
    }

    ~AboutOverlay() override
    {
        // The editor closes while the recorder is still installed; clearing the opener afterwards
        // leaves no hook that captures this fixture once it is gone.
        close();
        zelk::platform::setDesktopOpenerForTesting ({});
    }

    /** Opens the editor and clicks the product title. */
    zelk::GlobalSettingsPane& showAbout()
    {
        auto& editor = open();
        // Calls the title button's handler directly instead of dispatching a mouse click, and the
        // tests read the pane's bounds right after this returns.
        editor.aboutButton->onClick();
        return *editor.aboutPane;
    }

    [[nodiscard]] bool aboutShowing()
    {
        auto& editor = gui();
        // Closing destroys the blocker and detaches the pane, so the overlay counts as showing
        // only while all three checks hold.
        return editor.overlayBlocker != nullptr && editor.aboutPane->getParentComponent() == &editor && editor.aboutPane->isVisible();
    }

    // Targets handed to the desktop opener, in the order they were asked for.
    std::vector<juce::String> opened;
};

TEST_F (AboutOverlay, BlockerCoversTheEditorAndThePaneSitsCentred)
{
    auto& pane = showAbout();
    auto& editor = gui();
    ASSERT_NE (editor.overlayBlocker, nullptr);
    // In the normal view the blocker matches the editor's 550 by 260 canvas.
    EXPECT_EQ (editor.overlayBlocker->getBounds(), juce::Rectangle<int> (0, 0, 550, 260));
    // Centred: x is (550 - 200) / 2 = 175, and y is (260 - 235) / 2 = 12.5, which lands on 13.
    EXPECT_EQ (pane.getBounds(), juce::Rectangle<int> (175, 13, 200, 235));
    EXPECT_FALSE (pane.isOpaque());

    // Above every control (the tooltip window aside), the pane above the blocker.
    const auto blockerIndex = editor.getIndexOfChildComponent (editor.overlayBlocker.get());
    // A child's index is its z-order, so a higher index draws above a lower one.
    EXPECT_GT (editor.getIndexOfChildComponent (&pane), blockerIndex);
    for (auto* child : editor.getChildren())
    {
        // The tooltip window is skipped because it is allowed to sit above the overlay.
        if (child != &pane && child != editor.overlayBlocker.get() && dynamic_cast<juce::TooltipWindow*> (child) == nullptr)
        {
            EXPECT_LT (editor.getIndexOfChildComponent (child), blockerIndex) << child->getName();
        }
    }

    // The blocker's dimming: black at alpha 63.
    juce::Image dim (juce::Image::ARGB, 4, 4, true);
    {
        // The Graphics lives only in this block, so it is gone before the pixels are read.
        juce::Graphics g (dim);
        editor.overlayBlocker->paint (g);
    }
    // 0x3F is the alpha of 63 and the colour channels are all zero.
    EXPECT_EQ (dim.getPixelAt (1, 1).getARGB(), 0x3F000000u);
}

TEST_F (AboutOverlay, ExpertViewPutsThePaneLower)
{
    // Expert settings are set before the pane is shown, so the first layout already uses the
    // taller canvas.
    globals().setProperty (ProductStateIds::expertsettings, true, nullptr);
    auto& pane = showAbout();
    EXPECT_EQ (gui().overlayBlocker->getBounds(), juce::Rectangle<int> (0, 0, 550, 340));
    // With a height of 340, y is (340 - 235) / 2 = 52.5, which lands on 53; x stays 175.
    EXPECT_EQ (pane.getBounds(), juce::Rectangle<int> (175, 53, 200, 235));

    // Closed in another instance while the pane shows: the overlay follows.
    globals().setProperty (ProductStateIds::expertsettings, false, nullptr);
    // The property change alone moves the blocker and the pane, with no reopening.
    EXPECT_EQ (gui().overlayBlocker->getBounds(), juce::Rectangle<int> (0, 0, 550, 260));
    EXPECT_EQ (pane.getBounds(), juce::Rectangle<int> (175, 13, 200, 235));
}

TEST_F (AboutOverlay, PaneShowsItsTextsAndButtonsAtTheirPlaces)
{
    auto& pane = showAbout();
    auto& editor = gui();

    struct Child
    {
        const char* what;
        juce::Component* component;
        juce::Rectangle<int> bounds;
    };
    // Each row carries a name so that a failed check says which child broke.
    const Child children[] = {
        { "title", pane.titleLabel.get(), { 0, 18, 200, 25 } },
        { "notice", pane.noticeLabel.get(), { 0, 41, 200, 20 } },
        { "concept", pane.conceptLabel.get(), { 0, 65, 200, 35 } },
        { "design firm's site", pane.firmSiteButton.get(), { 39, 95, 122, 18 } },
        { "dsp", pane.dspLabel.get(), { 0, 120, 200, 35 } },
        { "maker's site", pane.makerSiteButton.get(), { 50, 150, 100, 18 } },
        { "build", pane.buildInfoLabel.get(), { 0, 180, 200, 20 } },
        { "update", pane.updateButton.get(), { 57, 193, 86, 18 } },
    };
    for (const auto& c : children)
    {
        ASSERT_NE (c.component, nullptr) << c.what;
        EXPECT_EQ (c.component->getBounds(), c.bounds) << c.what;
        EXPECT_TRUE (c.component->isVisible()) << c.what;
    }

    EXPECT_EQ (pane.titleLabel->getText(), "Kestra 1.1.3");
    EXPECT_EQ (pane.titleLabel->getName(), "titleLabel");
    // The notice is checked only for the current year, so this test does not go stale in a later
    // year.
    EXPECT_TRUE (pane.noticeLabel->getText().contains (juce::String (juce::Time::getCurrentTime().getYear())));
    EXPECT_TRUE (pane.conceptLabel->getText().startsWith ("concept & design\n"));
    EXPECT_TRUE (pane.dspLabel->getText().startsWith ("dsp & programming\n"));
    EXPECT_EQ (pane.buildInfoLabel->getText(), editor.getBuildInfoText());
    EXPECT_TRUE (pane.buildInfoLabel->getText().isNotEmpty());

    struct Font
    {
        juce::Label* label;
        float height;
        bool bold;
        juce::Justification justification;
        const juce::Identifier& colour;
    };
    const Font fonts[] = {
        { pane.titleLabel.get(), 18.0f, true, juce::Justification::centred, colours::buttoncontent },
        { pane.noticeLabel.get(), 14.0f, false, juce::Justification::centredTop, colours::texttitle },
        { pane.conceptLabel.get(), 14.0f, false, juce::Justification::centredTop, colours::texttitle },
        { pane.dspLabel.get(), 14.0f, false, juce::Justification::centredTop, colours::texttitle },
        { pane.buildInfoLabel.get(), 11.0f, false, juce::Justification::centredTop, colours::texttitle },
    };
    for (const auto& f : fonts)
    {
        const auto& text = f.label->getText();
        EXPECT_FLOAT_EQ (f.label->getFont().getHeight(), f.height) << text;
        EXPECT_EQ (f.label->getFont().isBold(), f.bold) << text;
        EXPECT_EQ (f.label->getJustificationType(), f.justification) << text;
        EXPECT_EQ (f.label->findColour (juce::Label::textColourId), editor.getColour (f.colour)) << text;
        EXPECT_FALSE (f.label->isEditable()) << text;
        // Both flags start as true, so the check still fails if getInterceptsMouseClicks left them
        // unchanged.
        bool self = true, inner = true;
        f.label->getInterceptsMouseClicks (self, inner);
        // Labels take no clicks, which is what lets a click on the pane's text reach the pane's
        // own mouseUp later on.
        EXPECT_FALSE (self || inner) << text;
    }

    struct Button
    {
        juce::TextButton* button;
        const char* text;
        juce::String tooltip;
    };
    // Each site button's tooltip wraps its address in double asterisks; the update button instead
    // has a plain sentence.
    const Button buttons[] = {
        { pane.updateButton.get(), "update check..", "Check online for updates." },
        { pane.makerSiteButton.get(), "Varnholt website..", juce::String ("Click to browse to **") + zelk::GlobalSettingsPane::makerSiteAddress + "**." },
        { pane.firmSiteButton.get(), "Orlen website..", juce::String ("Click to browse to **") + zelk::GlobalSettingsPane::firmSiteAddress + "**." },
    };
    for (const auto& b : buttons)
    {
        EXPECT_EQ (b.button->getButtonText(), b.text);
        EXPECT_EQ (b.button->getTooltip(), b.tooltip) << b.text;
        EXPECT_EQ (b.button->findColour (juce::TextButton::buttonColourId), editor.getColour (colours::foreground_panel)) << b.text;
        EXPECT_EQ (b.button->findColour (juce::TextButton::buttonOnColourId), editor.getColour (colours::highlight)) << b.text;
        EXPECT_EQ (b.button->findColour (juce::TextButton::textColourOffId), editor.getColour (colours::labeltext)) << b.text;
        EXPECT_EQ (b.button->findColour (juce::TextButton::textColourOnId), editor.getColour (colours::labeltext)) << b.text;
    }
}

TEST_F (AboutOverlay, ButtonsOpenTheirPagesAndLeaveThePaneOpen)
{
    auto& pane = showAbout();
    // The update page address ends in the same version as the title shows.
    EXPECT_TRUE (zelk::GlobalSettingsPane::getUpdatePageAddress().endsWith ("?v=1.1.3"));

    pane.updateButton->triggerClick();
    pane.makerSiteButton->triggerClick();
    pane.firmSiteButton->triggerClick();
    // triggerClick only posts the click, so nothing is opened until the posted calls run.
    runPostedCalls(); // a button's click arrives as a posted command

    const std::vector<juce::String> expected { zelk::GlobalSettingsPane::getUpdatePageAddress(),
        zelk::GlobalSettingsPane::makerSiteAddress, zelk::GlobalSettingsPane::firmSiteAddress };
    // One page per click, in the order the buttons were clicked.
    EXPECT_EQ (opened, expected);
    EXPECT_TRUE (aboutShowing());
}

TEST_F (AboutOverlay, ClickOnTheBlockerOrThePaneClosesItAndItShowsAgain)
{
    auto& pane = showAbout();
    auto& editor = gui();

    // Released on the blocker: its own handler runs while the blocker goes.
    auto* blocker = editor.overlayBlocker.get();
    // The point (20, 240) lies outside the pane's x span of 175 to 375, so the release lands on
    // the blocker alone.
    blocker->mouseUp (mouseEvent (*blocker, { 20.0f, 240.0f }));
    // The blocker is destroyed from inside its own mouseUp; this test also checks that the handler
    // survives that.
    EXPECT_EQ (editor.overlayBlocker, nullptr);
    EXPECT_EQ (pane.getParentComponent(), nullptr);

    // Shown again from the menu's about item or the title: same pane.
    editor.showGlobalSettings();
    EXPECT_TRUE (aboutShowing());
    // Showing again reuses the same pane object rather than building a new one.
    EXPECT_EQ (editor.aboutPane.get(), &pane);
    // The reused pane is placed again at the normal-view spot.
    EXPECT_EQ (pane.getBounds(), juce::Rectangle<int> (175, 13, 200, 235));

    // A click on the pane's texts reaches the pane (the labels take none).
    const auto onTitle = pane.titleLabel->getBounds().getCentre().toFloat();
    // Because the labels take no clicks, hit-testing the title's centre yields the pane itself.
    EXPECT_EQ (pane.getComponentAt (onTitle.roundToInt()), &pane);
    pane.mouseUp (mouseEvent (pane, onTitle));
    EXPECT_FALSE (aboutShowing());
    EXPECT_EQ (editor.overlayBlocker, nullptr);

    // Showing twice keeps one blocker.
    editor.showGlobalSettings();
    // A second show while the overlay is already up must not stack another blocker.
    editor.showGlobalSettings();
    int blockers = 0;
    for (auto* child : editor.getChildren())
        blockers += dynamic_cast<zelk::GUIBlocker*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (blockers, 1);
}

TEST_F (AboutOverlay, PaneOutsideTheProductEditorOnlyRemovesItself)
{
    juce::Component parent;
    // The pane is built with a null argument and placed under a plain component instead of the
    // product editor.
    zelk::GlobalSettingsPane pane (nullptr);
    parent.addAndMakeVisible (pane);
    // A click on the pane detaches it from its plain parent.
    pane.mouseUp (mouseEvent (pane, { 10.0f, 10.0f }));
    EXPECT_EQ (pane.getParentComponent(), nullptr);
}

TEST_F (AboutOverlay, PictureOfTheOverlay)
{
    auto& pane = showAbout();
    auto& editor = gui();
    // The editor is painted at twice its size, so every logical coordinate below is doubled.
    const auto picture = paintComponent (editor, 2.0f);
    // These pictures are saved for looking at by eye; the checks below read only the editor
    // picture.
    writePicture (picture, "about-overlay", 1);
    writePicture (paintComponent (pane, 2.0f, juce::Colours::white), "about-pane", 1);

    const auto panel = editor.getColour (colours::background_panel);
    // The dimmed colour is the panel colour with the blocker's fill laid over it.
    const auto dimmed = panel.overlaidWith (juce::Colour (zelk::GUIBlocker::fillColour));

    // The pane's fill, beside its texts, and the dimmed editor around it (a
    // corner of the panel's own background, clear of every control).
    EXPECT_COLOUR_NEAR (picture.getPixelAt ((175 + 10) * 2, (13 + 110) * 2), panel, 2);
    // The logical point (5, 252) maps to the device pixel (10, 504).
    EXPECT_COLOUR_NEAR (picture.getPixelAt (5 * 2, 252 * 2), dimmed, 2);
    // The shadow below the pane's bottom edge is darker than the dimmed panel.
    const auto belowPane = picture.getPixelAt ((175 + 100) * 2, (13 + 235 - 3) * 2 + 1);
    // The pixel is tested only for being darker than the panel, not for an exact colour.
    EXPECT_LT (belowPane.getBrightness(), panel.getBrightness());
}

TEST_F (AboutOverlay, ColourSchemeRebuildKeepsTheOverlayOpen)
{
    showAbout();
    // An unknown scheme name still causes a rebuild; the rebuild arrives as a posted call, so the
    // posted calls run before the overlay is checked.
    globals().setProperty (zelk::StateIds::guicolorscheme, "nonexistent scheme", nullptr);
    runPostedCalls();
    EXPECT_TRUE (aboutShowing());
    // After the rebuild the blocker still covers the 550 by 260 canvas.
    EXPECT_EQ (gui().overlayBlocker->getBounds(), juce::Rectangle<int> (0, 0, 550, 260));
    // The property is written again and its posted rebuild is run before the fixture tears down.
    globals().setProperty (zelk::StateIds::guicolorscheme, "", nullptr);
    runPostedCalls();
}
} // namespace
} // namespace kestra_test
