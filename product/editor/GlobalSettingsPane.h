#pragma once

#include "framework/gui/PluginComponent.h"
#include "product/editor/CachedImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace zelk
{
class PluginEditor;

/** The about pane that the product editor shows over its blocker: the
    product's name and version, a notice line with the year, two credit
    lines, the build information and three buttons that open web pages in
    the desktop's browser (the maker's update check, the maker's and the
    design firm's home pages). It holds no settings of its own. A click on
    the pane outside its buttons closes it.

    Owned by the editor for the editor's whole life and made a child only
    while it shows. Message thread. */
class GlobalSettingsPane : public juce::Component
    , public PluginComponent
    , public juce::Button::Listener
{
public:
    /** `productEditor` is the editor whose scheme and build it shows (not owned). */
    explicit GlobalSettingsPane (PluginEditor* productEditor);
    ~GlobalSettingsPane() override;

    /** Removes the pane from its parent first, then the product editor's
        blocker (when the pane sits in a product editor). Safe to call from
        the blocker's own click: nothing is touched after the blocker goes. */
    void close();

    // juce::Component
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    /** Keeps the overlay over the whole editor and the pane centred when the
        editor changes its height (the expert view, switched in any instance). */
    void parentSizeChanged() override;

    // juce::Button::Listener
    void buttonClicked (juce::Button* button) override;

    /** The web pages of the three buttons. The update check carries the
        version as its query key "v". */
    [[nodiscard]] static juce::String getUpdatePageAddress();
    static constexpr const char* makerSiteAddress = "https://www.varnholt-audio.com/";
    static constexpr const char* firmSiteAddress = "https://www.orlen-studio.com/";

    /** Logical size of the pane, pixels. */
    static constexpr int paneWidth = 200;
    static constexpr int paneHeight = 235;

    std::unique_ptr<juce::Label> titleLabel;
    std::unique_ptr<juce::Label> noticeLabel; ///< the notice line with the year the pane was built
    std::unique_ptr<juce::Label> conceptLabel;
    std::unique_ptr<juce::Label> dspLabel;
    std::unique_ptr<juce::Label> buildInfoLabel;
    std::unique_ptr<juce::TextButton> updateButton;
    std::unique_ptr<juce::TextButton> makerSiteButton;
    std::unique_ptr<juce::TextButton> firmSiteButton;

private:
    std::unique_ptr<juce::Label> makeLabel (const juce::String& text, juce::Font font, juce::Justification justification,
        const juce::Identifier& colourId);
    std::unique_ptr<juce::TextButton> makeButton (const juce::String& text, const juce::String& tooltip);

    CachedImage cache; // the rounded panel with its shadow

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalSettingsPane)
};
} // namespace zelk
