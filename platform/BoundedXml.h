#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace zelk::platform
{
/** The one way the plug-ins read XML that comes from outside: the state
    chunk, the settings file, the registry store and the colour schemes.

    JUCE's parser recurses once per nesting level without a limit, expands the
    entities of a document type declaration without a limit, and, given a
    file, opens whatever file a declaration names; it steps back without end
    over an instruction inside an element that text follows, asks the host's
    locale where a name with letters beyond ASCII ends, reads characters
    written in overlong UTF-8 forms as the markup they stand for, and appends
    each reference of an attribute value to the whole value, which costs time
    by the square of their number. So these files are not given to it: the
    plug-in's own reader (BoundedXmlParser) builds the very tree that JUCE's
    parser builds, in one pass and in time and memory in proportion to the
    text, and checks the text as it goes: its size, its nesting depth and its
    number of elements, attributes and CDATA sections stay within the bounds
    of its kind, tags are well formed with ASCII names, references are closed
    by ';', an instruction inside an element is followed by the next tag, and
    any "<!" other than a comment or a CDATA section (a document type
    declaration, say) is refused. Nothing is read from any other file. Any
    thread. */

/** What one kind of file may hold; anything beyond is refused whole. */
struct XmlBounds
{
    std::size_t maxBytes = 0; // the largest text read, in bytes (of a file: its size on disk)
    int maxDepth = 0; // element nesting, the root element being level 1
    int maxItems = 0; // elements, attributes and CDATA sections, counted together
};

/** The document element of XML text (UTF-8, or UTF-16 with its byte-order
    mark), or null when the text breaks a bound or does not parse. Blank text
    between elements is left out. */
[[nodiscard]] std::unique_ptr<juce::XmlElement> parseBoundedXml (const void* data, std::size_t numBytes, const XmlBounds& bounds);

/** What reading an XML file came to: nothing there; something there that
    could not be opened or read now (failed: out of descriptors or memory, an
    I/O error, no permission), so that what it holds is not known; something
    there whose content was refused (no regular file, over a bound, not XML);
    or read. The file is left as it lies. Only a refused file is known not to
    be one of ours: a reader may set that one aside, never a failed one. */
struct XmlFileReading
{
    enum class Outcome
    {
        absent,
        failed,
        refused,
        read
    };

    Outcome outcome = Outcome::absent;
    std::unique_ptr<juce::XmlElement> root; // only when read

    /** When read: the bytes are UTF-8 (or UTF-16 with its mark) as they lie,
        as JUCE writes its files. Other bytes are read as Windows-1252 here,
        which a reader of JUCE's own files may refuse. */
    bool isUnicodeText = false;
};

/** What reading a file's bytes came to: nothing there, something there that
    could not be opened or read now (failed), something there that was
    refused (no regular file, over the bound), or read. */
struct FileReading
{
    using Outcome = XmlFileReading::Outcome;

    Outcome outcome = Outcome::absent;
    std::vector<char> bytes; // only when read; empty for an empty file
};

/** Reads a whole file of at most maxBytes, for every reader of files from
    outside (the XML files below, the preset files). It is opened without
    blocking, so that a pipe in its place cannot hold the caller, and read only
    when it is a regular file (no device, however linked) whose size is within
    the bound. The buffer is sized from that size, and no more than maxBytes + 1
    bytes are ever read: a file that grows past the bound meanwhile is
    refused. */
[[nodiscard]] FileReading readBoundedFile (const juce::File& file, std::size_t maxBytes);

/** Reads the file through readBoundedFile with bounds.maxBytes, and its text
    as parseBoundedXml reads text. */
[[nodiscard]] XmlFileReading readBoundedXmlFile (const juce::File& file, const XmlBounds& bounds);
} // namespace zelk::platform
