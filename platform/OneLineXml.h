#pragma once

#include <juce_core/juce_core.h>

namespace zelk::platform
{
/** An element as one line of XML, without a declaration: the text of JUCE's
    one-line form (XmlElement::toString with singleLine and withoutHeader),
    which is what a settings file's entry holding an element has as its value.

    JUCE 7.0.5 cannot be given every tree for that form: it writes a child
    element that follows text as if line ends were on, and there takes the
    null line end of the one-line form for text. An element after text that
    holds an element, or ends with one, or whose attributes pass the line
    wrap length, makes it read through a null pointer and crash the host; a
    settings file holding such a value (whether as an element, or as text
    that reads as one) comes from outside like any other. So no tree from
    outside is written that way: this writes the form as JUCE means it, with
    no line ends, no indentation and no wrapped attributes, and escapes text
    and attribute values exactly as JUCE does (so the result is ASCII). On
    every tree that JUCE writes without that fault, these are JUCE's bytes.

    Recurses once per level: for trees within the bounded reader's depth
    (platform/BoundedXml.h). Any thread. */
[[nodiscard]] juce::String oneLineXmlOf (const juce::XmlElement& element);

/** Whether JUCE 7.0.5's own one-line writer writes the element without
    reaching the null line end (see above): a value that JUCE's properties
    file, or an earlier version of the plug-in, can read back as an element.
    Same recursion and threads as oneLineXmlOf. */
[[nodiscard]] bool jucesOneLineWriterCanWrite (const juce::XmlElement& element);
} // namespace zelk::platform
