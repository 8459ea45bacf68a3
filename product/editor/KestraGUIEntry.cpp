// Installs Kestra's editor into the processor while the module loads. Linked
// into the deliverables as an object file of its own, so that it is part of
// every plug-in binary even though nothing refers to it by name.

#include "product/editor/KestraGUI.h"

#include "product/processor/KestraAudioProcessor.h"

namespace
{
[[maybe_unused]] const bool editorInstalled = []
{
    KestraAudioProcessor::setEditorFactory (&KestraGUI::createPluginEditor);
    return true;
}();
} // namespace
