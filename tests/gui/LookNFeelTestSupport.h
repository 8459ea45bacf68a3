#pragma once

// An editor on a small framework processor, so that widgets placed inside it
// find the default colour scheme, and the shared look-and-feel that the
// editor installs. Pictures go to the folder named by KESTRA_TEST_PICTURES.

#include "framework/gui/LookNFeel.h"
#include "framework/gui/PluginEditor.h"

#include "tests/gui/DrawingPictures.h"
#include "tests/processorbase/BaseTestProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace lnf_test
{
using kestra_test::keepPicture;
using kestra_test::looksLike;
using kestra_test::paintPicture;
using kestra_test::probe;

class EditorHost
{
public:
    EditorHost()
    {
        editor = std::make_unique<zelk::PluginEditor> (processor);
        editor->setSize (400, 300);
    }

    ~EditorHost()
    {
        for (auto& c : children)
            c.reset();
        editor.reset();
    }

    zelk::LookNFeel& lookNFeel() const
    {
        auto* shared = zelk::PluginEditor::getSharedLookNFeel();
        EXPECT_NE (shared, nullptr);
        return *shared;
    }

    /** Puts `component` inside the editor at `bounds`; the host keeps it. */
    template <typename ComponentType>
    ComponentType& add (std::unique_ptr<ComponentType> component, juce::Rectangle<int> bounds)
    {
        auto& c = *component;
        editor->addAndMakeVisible (c);
        c.setBounds (bounds);
        children.push_back (std::move (component));
        return c;
    }

    juce::Colour scheme (const char* id) const { return editor->getColour (id); }

    basetest::BaseTestProcessor processor;
    std::unique_ptr<zelk::PluginEditor> editor;

private:
    std::vector<std::unique_ptr<juce::Component>> children;
};

/** Paints `paint` into a white picture of width x height units at `scale`
    pixels per unit, keeps it as <name>.png and returns it. */
inline juce::Image picture (const juce::String& name, int width, int height, float scale,
                            const std::function<void (juce::Graphics&)>& paint)
{
    auto image = paintPicture (juce::roundToInt ((float) width * scale), juce::roundToInt ((float) height * scale),
                               scale, paint);
    keepPicture (image, name);
    return image;
}

inline bool isWhite (juce::Colour c)
{
    return c.getRed() > 245 && c.getGreen() > 245 && c.getBlue() > 245;
}
} // namespace lnf_test
