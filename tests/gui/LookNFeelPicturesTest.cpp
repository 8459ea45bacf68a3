// Pictures of JUCE's own widgets, menus and alert windows as the shared
// look-and-feel draws them inside an editor, with probes where the scheme
// gives colours, and of JUCE's own windows outside any editor (the alert
// windows, the file chooser). Set KESTRA_TEST_PICTURES to a folder to keep
// them.

#include "tests/gui/LookNFeelTestSupport.h"

#include "framework/gui/TextInputDialog.h"
#include "tests/common/MessagePump.h"

namespace
{
using lnf_test::EditorHost;
using lnf_test::isWhite;
using lnf_test::keepPicture;
using lnf_test::looksLike;

// Runs pumpMessages so that work posted as messages, such as menus opening, modal windows
// appearing and their callbacks, is done before anything is probed.
void deliverPendingMessages()
{
    kestra_test::pumpMessages (1000);
}

// WCAG contrast of two opaque colours: 1 (none) to 21 (black on white).
double contrast (juce::Colour a, juce::Colour b)
{
    const auto luminance = [] (juce::Colour c) {
        // Each channel is linearised from its 0 to 1 value: divided by 12.92 at or below 0.03928,
        // otherwise raised to 2.4 after the offset. Green weighs most in the sum.
        const auto channel = [] (float v) { return v <= 0.03928f ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel (c.getFloatRed()) + 0.7152 * channel (c.getFloatGreen()) + 0.0722 * channel (c.getFloatBlue());
    };
    const auto la = luminance (a), lb = luminance (b);
    // The lighter luminance always goes on top, so the result is at least 1. Black against white
    // is (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

/** The darkest and the lightest pixel of an area of an image. */
std::pair<juce::Colour, juce::Colour> extremes (const juce::Image& image, juce::Rectangle<int> area)
{
    // The search starts from the opposite ends, so the first pixel replaces both. An area that
    // misses the image entirely returns white and black unchanged.
    juce::Colour darkest = juce::Colours::white, lightest = juce::Colours::black;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // The strict comparisons keep the first of several equally bright pixels in row order.
            if (c.getPerceivedBrightness() < darkest.getPerceivedBrightness())
                darkest = c;
            if (c.getPerceivedBrightness() > lightest.getPerceivedBrightness())
                lightest = c;
        }
    return { darkest, lightest };
}

/** The first shown vertical scroll bar inside `c`, or null. */
juce::ScrollBar* findShownVerticalBar (juce::Component& c)
{
    // The search is depth first: each child is tested before its own children are searched. A
    // hidden bar is skipped, but its children are still searched.
    for (auto* child : c.getChildren())
    {
        if (auto* bar = dynamic_cast<juce::ScrollBar*> (child); bar != nullptr && bar->isVertical() && bar->isVisible())
            return bar;
        if (auto* inner = findShownVerticalBar (*child))
            return inner;
    }
    return nullptr;
}

/** A plain panel in the scheme's "backgroundmiddle", like the product's panels. */
class Panel : public juce::Component
{
public:
    explicit Panel (juce::Colour fill) : colour (fill) {}
    void paint (juce::Graphics& g) override { g.fillAll (colour); }

private:
    juce::Colour colour;
};

class Pictures : public ::testing::Test
{
protected:
    // The editor is sized so that the 520 x 420 panel below covers it.
    Pictures() { host.editor->setSize (520, 420); }

    // The component is built with the given arguments, added to the panel, placed and then kept in
    // owned. The returned reference stays valid while the fixture lives, because the vector holds
    // pointers and only those move when it grows.
    template <typename ComponentType, typename... Args>
    ComponentType& make (juce::Rectangle<int> bounds, Args&&... args)
    {
        auto c = std::make_unique<ComponentType> (std::forward<Args> (args)...);
        auto& ref = *c;
        panel.addAndMakeVisible (ref);
        ref.setBounds (bounds);
        owned.push_back (std::move (c));
        return ref;
    }

    juce::Image snapshot (juce::Component& c, const juce::String& name, float scale = 2.0f)
    {
        // The snapshot includes children, at the given scale, so pixel coordinates are the
        // component's coordinates times the scale.
        auto image = c.createComponentSnapshot (c.getLocalBounds(), true, scale);
        keepPicture (image, name);
        return image;
    }

    // host is declared first, so it exists when panel is initialised from it, and it is destroyed
    // last.
    EditorHost host;
    Panel& panel = host.add (std::make_unique<Panel> (host.scheme ("backgroundmiddle")), { 0, 0, 520, 420 });
    // Declared after panel, so these components are destroyed first, while the panel and the host
    // that holds it still exist.
    std::vector<std::unique_ptr<juce::Component>> owned;
};

TEST_F (Pictures, WidgetsInAnEditor)
{
    auto& normal = make<juce::TextButton> ({ 10, 10, 80, 24 }, "Normal");
    auto& toggled = make<juce::TextButton> ({ 100, 10, 80, 24 }, "Toggled");
    toggled.setToggleState (true, juce::dontSendNotification);
    auto& disabled = make<juce::TextButton> ({ 190, 10, 80, 24 }, "Disabled");
    disabled.setToggleState (true, juce::dontSendNotification);
    disabled.setEnabled (false);
    auto& multiLine = make<juce::TextButton> ({ 280, 4, 110, 36 }, "Two lines\nof fine text");
    auto& ellipsis = make<juce::TextButton> ({ 400, 10, 110, 24 }, "A text far too long for this button");

    const char* group[] = { "S", "non-S", "both" };
    // Three buttons in a row form a connected group. The left one connects only to the right, the
    // middle one to both sides, and the right one only to the left. Only the middle one is toggled
    // on.
    for (int i = 0; i < 3; ++i)
    {
        auto& b = make<juce::TextButton> ({ 10 + 50 * i, 50, 50, 24 }, group[i]);
        b.setConnectedEdges ((i > 0 ? juce::Button::ConnectedOnLeft : 0) | (i < 2 ? juce::Button::ConnectedOnRight : 0));
        b.setToggleState (i == 1, juce::dontSendNotification);
    }

    auto& ticked = make<juce::ToggleButton> ({ 180, 50, 110, 24 }, "Soft filter");
    ticked.setToggleState (true, juce::dontSendNotification);
    make<juce::ToggleButton> ({ 300, 50, 100, 24 }, "Flat");
    auto& tickedOff = make<juce::ToggleButton> ({ 400, 50, 110, 24 }, "Disabled");
    tickedOff.setToggleState (true, juce::dontSendNotification);
    tickedOff.setEnabled (false);

    auto& combo = make<juce::ComboBox> ({ 10, 90, 160, 24 });
    combo.addItem ("Profile one", 1);
    combo.addItem ("Profile two", 2);
    combo.setSelectedId (1, juce::dontSendNotification);
    auto& comboOff = make<juce::ComboBox> ({ 180, 90, 160, 24 });
    comboOff.addItem ("Disabled", 1);
    comboOff.setSelectedId (1, juce::dontSendNotification);
    comboOff.setEnabled (false);

    // The two strings are passed to juce::Label as its component name and its text.
    auto& label = make<juce::Label> ({ 350, 90, 160, 24 }, "label", "Bold label: flat filter");
    label.setFont (juce::Font (14.0f, juce::Font::bold));
    label.setColour (juce::Label::textColourId, host.scheme ("textmain"));

    auto& slider = make<juce::Slider> ({ 10, 125, 240, 24 }, juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
    slider.setRange (0.0, 100.0, 0.1);
    slider.setValue (42.0, juce::dontSendNotification);

    auto& editorField = make<juce::TextEditor> ({ 260, 125, 250, 24 });
    editorField.setText ("Selected text", false);
    editorField.selectAll();

    auto& tabs = make<juce::TabbedButtonBar> ({ 10, 160, 300, 28 }, juce::TabbedButtonBar::TabsAtTop);
    tabs.addTab ("Detection", juce::Colours::lightgrey, -1);
    tabs.addTab ("Profile", juce::Colours::lightgrey, -1);
    tabs.addTab ("Fine tuning", juce::Colours::lightgrey, -1);
    tabs.setCurrentTabIndex (0);

    auto& header = make<juce::TableHeaderComponent> ({ 10, 200, 300, 22 });
    header.addColumn ("Name", 1, 120);
    header.addColumn ("Profile", 2, 90);
    header.addColumn ("Filter", 3, 90);

    auto& bar = make<juce::ScrollBar> ({ 490, 160, 16, 120 }, true);
    bar.setRangeLimits (0.0, 100.0);
    bar.setCurrentRange (20.0, 30.0);

    auto& treeBoxes = make<Panel> ({ 330, 160, 120, 40 }, juce::Colours::white);
    juce::ignoreUnused (treeBoxes);

    const auto image = snapshot (panel, "widgets", 2.0f);
    constexpr float s = 2.0f;
    // Maps a point in panel units to its pixel in the 2x snapshot.
    const auto at = [&] (int x, int y) { return image.getPixelAt ((int) ((float) x * s), (int) ((float) y * s)); };

    const auto selectionMain = host.scheme ("selectionmain");
    // (103, 13) is 3 units inside the toggled button's top left corner at 100, 10, clear of its
    // outline. The other probes keep the same 3-unit inset.
    EXPECT_TRUE (looksLike (at (103, 13), selectionMain)) << "toggled button";
    EXPECT_TRUE (looksLike (at (193, 13), host.scheme ("selectiondisabled"))) << "toggled, disabled";
    EXPECT_TRUE (looksLike (at (62, 53), selectionMain)) << "toggled middle of the group";
    EXPECT_TRUE (looksLike (at (12, 203), host.scheme ("backgroundtop"))) << "table header";
    // Tab positions are relative to the bar, and the bar sits at x 10. So tab x + 12 is 2 units
    // into the tab in panel coordinates, and y 166 is 6 units below the bar's top at 160.
    EXPECT_TRUE (looksLike (at (tabs.getTabButton (0)->getX() + 12, 166), host.scheme ("backgroundtop"))) << "front tab";
    EXPECT_TRUE (looksLike (at (tabs.getTabButton (1)->getX() + 12, 166), host.scheme ("backgroundmiddle"))) << "back tab";
    juce::ignoreUnused (normal, multiLine, ellipsis);
}

TEST_F (Pictures, TabsOnEverySideKeepTheirTextInside)
{
    const struct
    {
        juce::TabbedButtonBar::Orientation orientation;
        juce::Rectangle<int> bounds;
        const char* name;
    } bars[] = {
        { juce::TabbedButtonBar::TabsAtTop, { 10, 10, 300, 28 }, "top" },
        { juce::TabbedButtonBar::TabsAtBottom, { 10, 50, 300, 28 }, "bottom" },
        { juce::TabbedButtonBar::TabsAtLeft, { 330, 10, 28, 300 }, "left" },
        { juce::TabbedButtonBar::TabsAtRight, { 380, 10, 28, 300 }, "right" },
    };

    // The pointers refer to components held in owned, so they stay valid for the whole test.
    std::vector<juce::TabbedButtonBar*> made;
    for (const auto& b : bars)
    {
        auto& tabs = make<juce::TabbedButtonBar> (b.bounds, b.orientation);
        tabs.addTab ("Detection", juce::Colours::lightgrey, -1);
        tabs.addTab ("Fine tuning", juce::Colours::lightgrey, -1);
        // Tab 1 is made current, so each bar has both a front tab and a back tab to check.
        tabs.setCurrentTabIndex (1);
        made.push_back (&tabs);
    }

    const auto image = snapshot (panel, "tabs", 2.0f);

    // Every tab shows dark text on its own fill, inside its own bounds.
    for (size_t i = 0; i < made.size(); ++i)
        for (int t = 0; t < made[i]->getNumTabs(); ++t)
        {
            auto* tab = made[i]->getTabButton (t);
            // The tab's bounds are moved from the bar into the panel, then doubled to match the 2x
            // snapshot. reduced (4) then drops 2 units on every side so that the tab's borders do
            // not count.
            const auto area = (tab->getBoundsInParent() + made[i]->getPosition()) * 2;
            const auto [darkest, lightest] = extremes (image, area.reduced (4));
            EXPECT_GT (contrast (darkest, lightest), 4.5) << bars[i].name << " tab " << t;
        }
}

TEST_F (Pictures, TreeTrianglesContrastWithTheirBackground)
{
    auto& lnf = host.lookNFeel();
    constexpr float scale = 4.0f;
    const auto image = lnf_test::picture ("tree-triangles", 80, 20, scale, [&] (juce::Graphics& g) {
        g.fillAll (juce::Colours::white);
        // The arguments after the colour are isOpen and isMouseOver. Each pair has an open,
        // unhovered triangle followed by a closed, hovered one. The first pair is drawn on white,
        // the second on a dark fill.
        lnf.drawTreeviewPlusMinusBox (g, { 0, 0, 20, 20 }, juce::Colours::white, true, false);
        lnf.drawTreeviewPlusMinusBox (g, { 20, 0, 20, 20 }, juce::Colours::white, false, true);
        g.setColour (juce::Colour (0xff202020));
        g.fillRect (40, 0, 40, 20);
        lnf.drawTreeviewPlusMinusBox (g, { 40, 0, 20, 20 }, juce::Colour (0xff202020), true, false);
        lnf.drawTreeviewPlusMinusBox (g, { 60, 0, 20, 20 }, juce::Colour (0xff202020), false, true);
    });

    // Each triangle is fitted into its area less 2 on the left and a quarter
    // of the height at the top and bottom: 10 x 10 centred on (x + 11, 10).
    // Open points down, closed points right; dark on light, light on dark.
    const auto at = [&] (float x, float y) { return lnf_test::probe (image, scale, x, y); };
    EXPECT_LT (at (7.0f, 6.0f).getBrightness(), 0.8f);     // open: wide at the top
    EXPECT_TRUE (isWhite (at (7.0f, 14.0f)));              // narrow at the bottom
    EXPECT_TRUE (isWhite (at (11.0f, 4.0f)));              // a quarter off the top
    EXPECT_LT (at (27.0f, 14.0f).getBrightness(), 0.8f);   // closed: wide on the left
    EXPECT_TRUE (isWhite (at (35.0f, 14.0f)));             // narrow on the right
    EXPECT_GT (at (47.0f, 6.0f).getBrightness(), 0.3f);
    EXPECT_GT (at (67.0f, 10.0f).getBrightness(), 0.3f);
    EXPECT_GT (at (67.0f, 10.0f).getBrightness(), at (47.0f, 6.0f).getBrightness()); // hovered is stronger
}

TEST_F (Pictures, PopupMenuWithHeaderTicksSeparatorAndSubMenu)
{
    juce::PopupMenu sub;
    sub.addItem (20, "Soft");
    sub.addItem (21, "Hard");

    juce::PopupMenu menu;
    menu.addSectionHeader ("Factory presets");
    menu.addItem (1, "Init", true, true);
    menu.addItem (2, "Fine de-essing");
    menu.addItem (3, "Not available", false);
    menu.addSeparator();
    menu.addSubMenu ("More profiles", sub);
    juce::PopupMenu::Item save ("Save preset");
    save.itemID = 4;
    save.shortcutKeyDescription = "Ctrl+S";
    menu.addItem (save);

    // The menu is shown twice. The first time it opens as a desktop window near screen point 100,
    // 100. The second time it opens as a child of the editor, beside the panel.
    for (const bool insideEditor : { false, true })
    {
        auto options = juce::PopupMenu::Options().withTargetScreenArea ({ 100, 100, 1, 1 });
        if (insideEditor)
            options = juce::PopupMenu::Options().withParentComponent (host.editor.get()).withTargetComponent (&panel);

        // The desktop's component count is taken before the menu is shown. A desktop menu window
        // is then the one added at the end.
        const auto before = juce::Desktop::getInstance().getNumComponents();
        menu.showMenuAsync (options);

        // The menu's window, once it is there (the menu opens from a message).
        juce::Component* window = nullptr;
        // Inside the editor, any child other than the panel is taken as the menu, and the last
        // such child wins. Outside it, the last desktop component is taken once the count has
        // grown. The result is kept in window, which is captured by reference.
        const auto menuWindow = [&]
        {
            if (insideEditor)
            {
                for (auto* child : host.editor->getChildren())
                    if (child != &panel)
                        window = child;
            }
            else if (juce::Desktop::getInstance().getNumComponents() > before)
            {
                window = juce::Desktop::getInstance().getComponent (juce::Desktop::getInstance().getNumComponents() - 1);
            }
            return window != nullptr;
        };
        ASSERT_TRUE (kestra_test::runMessagesUntil (menuWindow));
        // Further messages are delivered after the window appears, before the snapshot is taken.
        deliverPendingMessages();

        const auto image = snapshot (*window, insideEditor ? "popup-menu-in-editor" : "popup-menu", 2.0f);
        // The menu has seven rows: a header, three items, a separator, a submenu and a save item.
        // The window must be taller than 6 × 17 = 102 units.
        EXPECT_GT (window->getHeight(), 6 * 17);

        // Background: the scheme's "popupbackground" (at alpha 252).
        const auto background = host.scheme ("popupbackground");
        // The probe is taken 3 pixels above the bottom edge in the middle column, below the last
        // item.
        EXPECT_TRUE (looksLike (image.getPixelAt (image.getWidth() / 2, image.getHeight() - 3), background));

        // Some text in the scheme's "popuptext" contrasts with it.
        const auto [darkest, lightest] = extremes (image, image.getBounds());
        EXPECT_GT (contrast (darkest, lightest), 7.0);

        // The menu is dismissed and messages are pumped, so that it is gone before the next pass
        // counts desktop components or looks at the editor's children.
        juce::PopupMenu::dismissAllActiveMenus();
        deliverPendingMessages();
    }
}

TEST_F (Pictures, CallOutBoxColours)
{
    auto& lnf = host.lookNFeel();
    juce::Path p;
    p.addRoundedRectangle (4.0f, 4.0f, 92.0f, 52.0f, 6.0f);
    juce::Image cache;
    juce::Label content;
    // The box is built only so that drawCallOutBoxBackground has one to take. Its content and
    // target are not part of the check.
    juce::CallOutBox box (content, { 0, 0, 10, 10 }, nullptr);
    constexpr float scale = 3.0f;

    const auto image = lnf_test::picture ("callout", 100, 60, scale, [&] (juce::Graphics& g) {
        lnf.drawCallOutBoxBackground (box, g, p, cache);
    });

    // At the middle of the rounded rectangle the fill must be this fixed grey. At x 1, outside the
    // path, nothing may be drawn, and the cache image must stay null.
    EXPECT_TRUE (looksLike (lnf_test::probe (image, scale, 50.0f, 30.0f), juce::Colour (0xffe7e7e7)));
    EXPECT_TRUE (isWhite (lnf_test::probe (image, scale, 1.0f, 30.0f)));   // no shadow
    EXPECT_TRUE (cache.isNull());
    // x 4 is the left edge of the path, where a darker outline is expected.
    const auto outline = lnf_test::probe (image, scale, 4.0f, 30.0f);
    EXPECT_LT (outline.getBrightness(), 0.8f);
}

//==============================================================================
// JUCE 7 draws its alert windows itself on Linux, with this look-and-feel,
// whatever the scheme: they must stay readable.
class AlertWindows : public Pictures
{
protected:
    // Only the shared look-and-feel's popup menu and tooltip colours are set here. The dark paper
    // is the popup background at alpha 252. The alert windows below are expected to stay readable
    // under either set.
    void applyScheme (bool dark)
    {
        auto& lnf = host.lookNFeel();
        const auto ink = dark ? juce::Colour (0xffe8e8e8) : juce::Colours::black;
        const auto paper = dark ? juce::Colour (0xff202830) : juce::Colours::white;
        lnf.setColour (juce::PopupMenu::backgroundColourId, paper.withAlpha ((juce::uint8) 252));
        lnf.setColour (juce::PopupMenu::textColourId, ink);
        lnf.setColour (juce::PopupMenu::highlightedTextColourId, ink);
        lnf.setColour (juce::PopupMenu::headerTextColourId, ink);
        lnf.setColour (zelk::LookNFeel::tooltipTextColourId, ink);
        lnf.setColour (zelk::LookNFeel::tooltipBackgroundColourId, paper);
    }

    void expectReadable (juce::AlertWindow& alert, const juce::String& name)
    {
        // Every colour contrast below is measured against the alert window's own background.
        const auto background = alert.findColour (juce::AlertWindow::backgroundColourId);
        EXPECT_GT (contrast (alert.findColour (juce::AlertWindow::textColourId), background), 7.0) << "message";

        for (auto* child : alert.getChildren())
        {
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
            {
                // Button colours may be partly transparent, so each one is composited onto the
                // window's background before measuring. The contrast function assumes opaque
                // colours.
                const auto fill = background.overlaidWith (button->findColour (juce::TextButton::buttonColourId));
                EXPECT_GT (contrast (button->findColour (juce::TextButton::textColourOffId), fill), 7.0)
                    << button->getButtonText();
                // The pressed state is held to the lower ratio of 4.5, while normal button text
                // must pass 7.
                const auto pressed = background.overlaidWith (findSchemeColourOrLookAndFeel (*button));
                EXPECT_GT (contrast (button->findColour (juce::TextButton::textColourOnId), pressed), 4.5)
                    << button->getButtonText() << " pressed";
            }
            if (auto* field = dynamic_cast<juce::TextEditor*> (child))
            {
                EXPECT_GT (contrast (field->findColour (juce::TextEditor::textColourId),
                                     field->findColour (juce::TextEditor::backgroundColourId)), 7.0) << "field";
                // The selection and caret outline colours only need to be visible, so they are
                // checked for not being transparent, not for contrast.
                EXPECT_FALSE (field->findColour (juce::TextEditor::highlightColourId).isTransparent()) << "selection";
                EXPECT_FALSE (field->findColour (juce::TextEditor::focusedOutlineColourId).isTransparent()) << "caret outline";
            }
        }

        const auto image = snapshot (alert, name, 2.0f);
        // reduced (8) keeps the window's edges out. Somewhere inside, the darkest and lightest
        // pixels must still contrast above 7.
        const auto [darkest, lightest] = extremes (image, image.getBounds().reduced (8));
        EXPECT_GT (contrast (darkest, lightest), 7.0) << "picture";
    }

    // Outside any editor there is no scheme: a pressed button takes the
    // look-and-feel's selection colour instead.
    juce::Colour findSchemeColourOrLookAndFeel (juce::Component& c)
    {
        // First this checks that no scheme colour reaches the component. Then it returns the
        // look-and-feel's TextEditor highlight colour, which stands in for the selection colour.
        EXPECT_TRUE (zelk::findSchemeColour (&c, "selectionmain").isTransparent());
        return host.lookNFeel().findColour (juce::TextEditor::highlightColourId);
    }
};

TEST_F (AlertWindows, TheTextInputDialogInBothSchemes)
{
    for (const bool dark : { false, true })
    {
        SCOPED_TRACE (dark ? "dark" : "light");
        // The same test runs with the light and then the dark colours, and SCOPED_TRACE labels any
        // failure with the pass it came from.
        applyScheme (dark);

        bool answered = false;
        zelk::showTextInputDialog ("Add preset to menu.",
                                   "Edit the preset name here. Create preset subfolders by adding path separators "
                                   "(\"Category\\Presetname\").",
                                   "Soft filter", host.editor.get(),
                                   [&] (bool, const juce::String&) { answered = true; });
        deliverPendingMessages();

        // The dialog is found as the modal component once messages have been delivered, and it
        // must be an AlertWindow.
        auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (alert, nullptr);
        expectReadable (*alert, dark ? "alert-text-input-dark" : "alert-text-input");

        // A pressed button shows, though no editor's scheme reaches the window.
        for (auto* child : alert->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
            {
                const auto pressed = lnf_test::picture ("alert-button-pressed", button->getWidth(), button->getHeight(), 1.0f,
                                                           [&] (juce::Graphics& g) {
                                                               // The background is drawn as highlighted and pressed
                                                               // with grey passed in. Its centre must show the
                                                               // fixed colour below rather than that grey.
                                                               host.lookNFeel().drawButtonBackground (g, *button, juce::Colours::grey, true, true);
                                                           });
                EXPECT_TRUE (looksLike (pressed.getPixelAt (button->getWidth() / 2, button->getHeight() / 2),
                                        juce::Colour (0xffffa500)));
            }

        // Closing the dialog and pumping messages delivers its callback, which sets answered.
        alert->exitModalState (0);
        deliverPendingMessages();
        EXPECT_TRUE (answered);
    }
}

TEST_F (AlertWindows, AMessageBoxInBothSchemes)
{
    for (const bool dark : { false, true })
    {
        SCOPED_TRACE (dark ? "dark" : "light");
        applyScheme (dark);

        // The two buttons and the editor as associated component give the message box the same
        // surroundings as the dialog above.
        auto options = juce::MessageBoxOptions()
                           .withIconType (juce::MessageBoxIconType::QuestionIcon)
                           .withTitle ("Replace existing preset?")
                           .withMessage ("\"Soft filter\" already exists in the presets folder. Do you want to overwrite the file?")
                           .withButton (" OK ")
                           .withButton ("Cancel")
                           .withAssociatedComponent (host.editor.get());
        int result = -1;
        juce::AlertWindow::showAsync (options, [&] (int r) { result = r; });
        deliverPendingMessages();

        auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (alert, nullptr);
        expectReadable (*alert, dark ? "alert-message-dark" : "alert-message");

        // Closing with 0 must reach the callback with that same 0, replacing the starting -1.
        alert->exitModalState (0);
        deliverPendingMessages();
        EXPECT_EQ (result, 0);
    }
}

//==============================================================================
// JUCE's own file chooser, used where the desktop offers none, lies outside
// any editor, where no scheme reaches: its list still shows a scroll thumb.
TEST_F (Pictures, TheFileChoosersScrollThumbShowsOutsideAnEditor)
{
    constexpr int numFiles = 60; // far more than the list shows at once

    // A fresh folder name under the temp directory, so that existing files cannot enter the list.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kestra-chooser", "");
    // The guard deletes the folder on every way out of the test, including an ASSERT that returns
    // early.
    const juce::ScopeGuard removeFolder { [&folder]
        { folder.deleteRecursively(); } };
    ASSERT_TRUE (folder.createDirectory());
    for (int i = 0; i < numFiles; ++i)
        ASSERT_TRUE (folder.getChildFile ("Preset " + juce::String (i).paddedLeft ('0', 2) + ".ksrapreset").replaceWithText ("<x/>"));

    // Open mode with file selection, and no filter or preview component.
    juce::FileBrowserComponent chooser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
        folder,
        nullptr,
        nullptr);
    chooser.setSize (400, 300);

    // The list is read on a thread of its own; the bar offers a thumb
    // once it holds every file.
    const auto listFilled = [&chooser]
    {
        const auto* bar = findShownVerticalBar (chooser);
        return bar != nullptr && bar->getMaximumRangeLimit() >= numFiles - 1.0
               && bar->getCurrentRangeSize() < bar->getMaximumRangeLimit();
    };
    ASSERT_TRUE (kestra_test::runMessagesUntil (listFilled)) << "the list filled and offered a scroll thumb";

    auto& bar = *findShownVerticalBar (chooser);
    // A transparent result means no scheme colour is found for the bar, so any thumb it shows
    // comes from the look-and-feel alone.
    EXPECT_TRUE (zelk::findSchemeColour (&bar, "scrollbarinternal").isTransparent()) << "no scheme reaches the chooser";

    const auto image = snapshot (chooser, "file-chooser-outside-editor", 1.0f);
    // The bar's bounds are converted into the chooser's coordinates. The snapshot is at scale 1,
    // so these are also pixel coordinates.
    const auto area = chooser.getLocalArea (&bar, bar.getLocalBounds());
    // Scrolled to the top: the bar's lower end shows the list behind it.
    const auto listBackground = image.getPixelAt (area.getCentreX(), area.getBottom() - 2);
    // Every pixel in the bar whose perceived brightness differs from that reference by more than
    // 0.1 is counted as thumb.
    int thumbPixels = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (std::abs (image.getPixelAt (x, y).getPerceivedBrightness() - listBackground.getPerceivedBrightness()) > 0.1f)
                ++thumbPixels;

    // The thumb covers the list's top fraction of the bar, a few pixels wide.
    EXPECT_GT (thumbPixels, 100) << "the thumb shows against the list";
}
} // namespace
