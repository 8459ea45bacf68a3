/*
 * Tests how the product colour scheme is set up and layered. The set-up replaces the framework's
 * default colour ids with the product's own. A scheme file loaded afterwards overrides colours by
 * id, and an id missing from the file keeps the set-up's value. makePropertyValue is checked to
 * write through an undo manager. Each test gets a temporary folder that SetUp creates and TearDown
 * deletes; writeScheme puts a named XML file there, and a ColourScheme built on that folder loads
 * it by the same name.
 */
#include "product/editor/KestraColourScheme.h"

#include "tests/editor/EditorTestSupport.h"

#include "framework/gui/ColourIds.h"
#include "product/processor/ProductStateIds.h"

namespace
{
using namespace zelk;

// An id paired with the ARGB value the scheme is expected to give for it.
struct ExpectedColour
{
    const char* id;
    juce::uint32 argb; // the published Okhsl conversion in double precision
};

// clang-format off
const ExpectedColour productColours[] {
    { "background_display",       0xff2b3a44u }, { "background_panel",         0xffc7c7c7u },
    { "foreground_panel",         0xfff0f1f0u }, { "bg_expertdrawer",          0xff939393u },
    { "buttoncontent",            0xff223039u }, { "texttitle",                0xff223039u },
    { "labeltext",                0xff223039u }, { "mixer_db_labels",          0xff556e80u },
    { "highlight",                0xfff78b48u }, { "signal_s",                 0xfff37344u },
    { "signalover_s",             0xffb95531u }, { "signal_nos",               0xff1894a3u },
    { "signalover_nos",           0xff247782u }, { "signalunder",              0xff5b7688u },
    { "tooltiptext",              0xff223039u }, { "tooltipbackground",        0xffffe8beu },
    { "slider_handle_brightness", 0xfff0f1f0u }, { "slider_handle_expert",     0xffc8cac7u },
    { "srange_max_line",          0xfff37344u }, { "signal_s_smax",            0xffdc5b28u },
    { "signal_s_smax_over",       0xff9c4526u }, { "srange_min_line",          0xff2fcfe3u },
    { "signal_s_smin",            0xff21b7cau }, { "signal_s_smin_over",       0xff2a8591u },
    { "signal_s_under",           0xff6b889cu },
};
// clang-format on

class KestraColourSchemeTest : public ::testing::Test
{
protected:
    // createTempFile supplies a fresh path that does not exist yet; SetUp turns it into a
    // directory.
    juce::File folder = juce::File::createTempFile ("schemes");
    void SetUp() override { folder.createDirectory(); }
    void TearDown() override { folder.deleteRecursively(); }

    void writeScheme (const juce::String& name, const juce::String& entries)
    {
        // The file is named after the scheme plus ".xml", so loadScheme with that name finds it.
        folder.getChildFile (name + ".xml").replaceWithText ("<colorscheme>" + entries + "</colorscheme>");
    }
};

TEST_F (KestraColourSchemeTest, SetUpHoldsExactlyTheProductColours)
{
    ColourScheme scheme (folder);
    setupKestraColourScheme (scheme);

    for (const auto& c : productColours)
    {
        SCOPED_TRACE (c.id);
        // One step per channel: the scheme converts in single precision.
        EXPECT_COLOUR_NEAR (scheme.getColour (juce::Identifier (c.id)), juce::Colour (c.argb), 1);
    }
    // This colour is checked exactly as well as within the tolerance.
    EXPECT_EQ (scheme.getColour (ColourIds::tooltipbackground).getARGB(), 0xFFFFE8BEu);

    // Only the product's ids: the framework's defaults are gone.
    EXPECT_EQ (getProductColours().size() + 1, std::size (productColours));
    for (const auto* id : { "selectionmain", "popupbackground", "handle", "textmain", "selectiondisabled", "widgetrail" })
        EXPECT_EQ (scheme.getColour (juce::Identifier (id)).getARGB(), 0u) << id;
}

TEST_F (KestraColourSchemeTest, SchemeFileLaidOverTheProductColours)
{
    // As the product editor does it: the scheme file, the set-up, the file again.
    writeScheme ("night", R"(<color id="highlight" r="10" g="20" b="30" a="255"/>)"
                          R"(<color id="selectionmain" ok_h="68" ok_s="100" ok_l="76" a="255"/>)"
                          R"(<color id="labeltext" r="1" g="2" b="3"/>)");
    ColourScheme scheme (folder);
    // The file is loaded before the set-up, then loaded again after it, so the file's colours end
    // up on top.
    ASSERT_TRUE (scheme.loadScheme ("night"));
    setupKestraColourScheme (scheme);
    ASSERT_TRUE (scheme.loadScheme ("night"));

    // r 10, g 20 and b 30 at alpha 255 pack to 0xFF0A141E.
    EXPECT_EQ (scheme.getColour (ColourIds::highlight).getARGB(), 0xFF0A141Eu);
    EXPECT_EQ (scheme.getColour (ColourIds::selectionmain).getARGB(), 0xFFFFA52Au); // a framework id comes back
    // With no "a" attribute the alpha is 0, so 1, 2, 3 packs to 0x00010203.
    EXPECT_EQ (scheme.getColour (ColourIds::labeltext).getARGB(), 0x00010203u); // no "a": invisible
    EXPECT_COLOUR_NEAR (scheme.getColour (ColourIds::signal_s), juce::Colour (0xfff37344u), 1); // untouched
    // This framework id is absent from the file, so after the set-up it still reads 0.
    EXPECT_EQ (scheme.getColour (ColourIds::popupbackground).getARGB(), 0u);
}

TEST_F (KestraColourSchemeTest, PropertyValueWritesWithUndo)
{
    juce::UndoManager undo;
    juce::ValueTree params ("params");
    params.setProperty (ProductStateIds::solo_nons, 0.0, nullptr);

    // The value writes through the given undo manager, so each setValue becomes an undoable step.
    auto value = makePropertyValue (params, ProductStateIds::solo_nons, &undo);
    value.setValue (1.0);
    EXPECT_EQ (static_cast<double> (params[ProductStateIds::solo_nons]), 1.0);

    // A single undo restores the tree, and the value bound to that property reads the restored
    // number.
    undo.undo();
    EXPECT_EQ (static_cast<double> (params[ProductStateIds::solo_nons]), 0.0);
    EXPECT_EQ (static_cast<double> (value.getValue()), 0.0);
}
} // namespace
