#include "framework/state/StateChunk.h"

#include "framework/state/LeftoverSweep.h"
#include "framework/state/StateIds.h"
#include "platform/BoundedXml.h"
#include "platform/SafeFileWrite.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace zelk
{
namespace
{
constexpr std::size_t xmlSignatureLength = 5; // "<?xml"
constexpr int maxNumericTextLength = 63; // longer texts are never numbers
constexpr const char* numericCharacters = "0123456789,. +-e";
constexpr const char* base64AttributePrefix = "base64:"; // JUCE's form of a binary value in XML
// The characters that JUCE's base64 reader takes, each for six bits.
constexpr juce::juce_wchar firstBase64Character = '+';
constexpr juce::juce_wchar lastBase64Character = 'z';
constexpr std::size_t bitsPerBase64Character = 6;

const juce::Identifier valranges { "valranges" };
const juce::Identifier stringtables { "stringtables" };

//==============================================================================
// Names: node types and property names must survive a trip through XML. Both
// readers accept the same plain ASCII names, so whatever one reads the XML
// writer can write and the XML reader can read back.
bool isNameStart (unsigned char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

bool isNameCharacter (unsigned char c) noexcept
{
    return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool isStateName (const char* text, std::size_t length) noexcept
{
    if (length == 0 || ! isNameStart ((unsigned char) text[0]))
        return false;

    for (std::size_t i = 1; i < length; ++i)
        if (! isNameCharacter ((unsigned char) text[i]))
            return false;

    return true;
}

bool isStateName (const juce::String& name)
{
    const auto utf8 = name.toRawUTF8();
    return isStateName (utf8, std::strlen (utf8));
}

//==============================================================================
/** JUCE's binary tree stream, read with every count checked against the bytes
    that are left and the nesting depth checked against maxStateDepth. JUCE's
    own reader trusts the counts (a corrupt chunk can make it reserve gigabytes)
    and recurses without a limit. */
class BoundedTreeReader
{
public:
    BoundedTreeReader (const unsigned char* dataToRead, std::size_t numBytes) noexcept
        : data (dataToRead), size (numBytes)
    {
    }

    /** The tree at the current position, or an invalid tree when anything in
        it breaks the format or a bound. */
    juce::ValueTree readTree (int level)
    {
        if (level > maxStateDepth || ! takeItem())
            return {};

        juce::String type;
        if (! readName (type))
            return {};

        juce::ValueTree tree { juce::Identifier (type) };

        int numProperties = 0;
        if (! readCount (numProperties))
            return {};

        for (int i = 0; i < numProperties; ++i)
        {
            juce::String name;
            juce::var value;
            bool keep = false;

            if (! takeItem() || ! readName (name) || ! readValue (value, keep))
                return {};

            if (keep)
                tree.setProperty (juce::Identifier (name), value, nullptr);
        }

        int numChildren = 0;
        if (! readCount (numChildren))
            return {};

        for (int i = 0; i < numChildren; ++i)
        {
            auto child = readTree (level + 1);

            if (! child.isValid())
                return {};

            tree.appendChild (child, nullptr);
        }

        return tree;
    }

private:
    // JUCE's value markers (juce_Variant.cpp).
    enum Marker : unsigned char
    {
        markerInt = 1,
        markerBoolTrue = 2,
        markerBoolFalse = 3,
        markerDouble = 4,
        markerString = 5,
        markerInt64 = 6,
        markerArray = 7,
        markerBinary = 8
    };

    [[nodiscard]] std::size_t bytesLeft() const noexcept { return size - position; }

    /** Counts one node or property against maxStateItems. */
    bool takeItem() noexcept { return itemsLeft-- > 0; }

    bool readCompressedInt (int& result) noexcept
    {
        if (bytesLeft() < 1)
            return false;

        const auto sizeByte = data[position++];
        const auto numBytes = (std::size_t) (sizeByte & 0x7f);

        if (numBytes > 4 || numBytes > bytesLeft())
            return false;

        juce::uint32 magnitude = 0;
        for (std::size_t i = 0; i < numBytes; ++i)
            magnitude |= (juce::uint32) data[position + i] << (8 * i);

        position += numBytes;

        if (magnitude > (juce::uint32) std::numeric_limits<int>::max())
            return false;

        result = (sizeByte & 0x80) != 0 ? -(int) magnitude : (int) magnitude;
        return true;
    }

    /** A count of items that each take at least one byte. */
    bool readCount (int& count) noexcept
    {
        return readCompressedInt (count) && count >= 0 && (std::size_t) count <= bytesLeft();
    }

    /** A zero-terminated name. */
    bool readName (juce::String& name)
    {
        const auto* start = reinterpret_cast<const char*> (data + position);
        const auto* terminator = static_cast<const char*> (std::memchr (start, 0, bytesLeft()));

        if (terminator == nullptr)
            return false;

        const auto length = (std::size_t) (terminator - start);

        if (! isStateName (start, length))
            return false;

        name = juce::String (start, length);
        position += length + 1;
        return true;
    }

    template <typename IntType>
    IntType readLittleEndian (std::size_t at) const noexcept
    {
        juce::uint64 bits = 0;
        for (std::size_t i = 0; i < sizeof (IntType); ++i)
            bits |= (juce::uint64) data[at + i] << (8 * i);
        return (IntType) bits;
    }

    /** One value; keep is false for values a state does not hold (nothing, a
        list, an unknown kind, a non-finite number), which are skipped. */
    bool readValue (juce::var& value, bool& keep)
    {
        int numBytes = 0;
        if (! readCompressedInt (numBytes) || numBytes < 0 || (std::size_t) numBytes > bytesLeft())
            return false;

        keep = false;

        if (numBytes == 0)
            return true;

        const auto start = position;
        const auto payload = start + 1;
        const auto payloadSize = (std::size_t) numBytes - 1;
        position = start + (std::size_t) numBytes; // the value's bytes are consumed whatever they hold

        switch (data[start])
        {
            case markerInt:
                if (payloadSize != sizeof (juce::int32))
                    return false;
                value = (int) readLittleEndian<juce::int32> (payload);
                keep = true;
                return true;

            case markerInt64:
                if (payloadSize != sizeof (juce::int64))
                    return false;
                value = readLittleEndian<juce::int64> (payload);
                keep = true;
                return true;

            case markerBoolTrue:
            case markerBoolFalse:
                if (payloadSize != 0)
                    return false;
                value = data[start] == markerBoolTrue;
                keep = true;
                return true;

            case markerDouble:
            {
                if (payloadSize != sizeof (double))
                    return false;
                const auto bits = readLittleEndian<juce::uint64> (payload);
                double number = 0.0;
                std::memcpy (&number, &bits, sizeof (number));
                value = number;
                keep = std::isfinite (number);
                return true;
            }

            case markerString:
            {
                const auto* text = reinterpret_cast<const char*> (data + payload);
                const auto* terminator = static_cast<const char*> (std::memchr (text, 0, payloadSize));
                const auto length = terminator != nullptr ? (std::size_t) (terminator - text) : payloadSize;

                if (! juce::CharPointer_UTF8::isValidString (text, (int) length))
                    return false;

                value = juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + length));
                keep = true;
                return true;
            }

            case markerBinary:
                value = juce::MemoryBlock (data + payload, payloadSize);
                keep = true;
                return true;

            case markerArray: // lists have no place in a state (nor in its XML form)
            default:
                return true;
        }
    }

    const unsigned char* data;
    std::size_t size;
    std::size_t position = 0;
    int itemsLeft = maxStateItems;
};

//==============================================================================
/** The XML declaration of a state as the writer writes it: plain ASCII, and
    UTF-8 or no encoding named (a declaration naming another would be read
    wrongly, for the text is always taken as UTF-8). */
bool hasStateDeclaration (const char* text, std::size_t size)
{
    const auto headerEnd = std::string_view (text, size).find ("?>");

    if (headerEnd == std::string_view::npos)
        return false;

    for (std::size_t i = 0; i < headerEnd; ++i)
        if ((unsigned char) text[i] >= 0x80 || text[i] == 0)
            return false;

    const auto encoding = juce::String (text, headerEnd)
                              .fromFirstOccurrenceOf ("encoding", false, true)
                              .fromFirstOccurrenceOf ("=", false, false)
                              .trim()
                              .unquoted()
                              .trim();
    return encoding.isEmpty() || encoding.startsWithIgnoreCase ("utf-");
}

/** What a "base64:" value came to. */
enum class BinaryValue
{
    notBinary, // no size at all: JUCE's reader takes it as text, and so does this one
    refused,
    read
};

/** A binary value in JUCE's form: its size in bytes in decimal digits, a '.',
    then six bits to a character. JUCE's reader allocates whatever size the
    text states, before it looks at a single character: "500000000." alone
    asks for half a gigabyte, a negative size for all there is, and a size
    the characters do not fill comes back as zeros that the next save writes
    out in full, past what a state may hold. So the size must be plain
    digits, within the state's bound, and carried by the characters that
    follow, all checked before anything is allocated; then JUCE's reader
    decodes the block as it always has. Its rules: every character from '+'
    to 'z' carries six bits (those outside its alphabet as zeros), any other
    is skipped, and bits beyond the size are dropped. */
BinaryValue readBinaryValue (const juce::String& text, juce::MemoryBlock& block)
{
    const auto dot = text.indexOfChar ('.');

    if (dot < 0)
        return BinaryValue::notBinary;

    if (dot == 0)
        return BinaryValue::refused;

    std::size_t claimedBytes = 0;
    auto character = text.getCharPointer();

    for (int i = 0; i < dot; ++i)
    {
        const auto c = character.getAndAdvance();

        if (c < '0' || c > '9')
            return BinaryValue::refused;

        claimedBytes = claimedBytes * 10 + (std::size_t) (c - '0');

        if (claimedBytes > maxStateBytes)
            return BinaryValue::refused;
    }

    ++character; // the dot
    std::size_t carriedBits = 0;

    for (auto c = character.getAndAdvance(); c != 0; c = character.getAndAdvance())
        if (c >= firstBase64Character && c <= lastBase64Character)
            carriedBits += bitsPerBase64Character;

    if (claimedBytes * 8 > carriedBits)
        return BinaryValue::refused;

    if (! block.fromBase64Encoding (text))
        return BinaryValue::refused;

    return BinaryValue::read;
}

/** The tree of a parsed element; text elements have no place in a tree and are
    skipped. A name that the state's own names could not hold (the binary
    reader's rule) refuses the whole tree, and so does a binary value that
    does not hold what it claims. */
juce::ValueTree treeFromXml (const juce::XmlElement& element, int level)
{
    if (level > maxStateDepth || ! isStateName (element.getTagName()))
        return {};

    juce::ValueTree tree { juce::Identifier (element.getTagName()) };

    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        const auto name = element.getAttributeName (i);
        const auto& value = element.getAttributeValue (i);

        if (name.startsWith (base64AttributePrefix))
        {
            const auto binaryName = name.substring ((int) std::strlen (base64AttributePrefix));

            if (isStateName (binaryName))
            {
                juce::MemoryBlock block;

                switch (readBinaryValue (value, block))
                {
                    case BinaryValue::read:
                        tree.setProperty (juce::Identifier (binaryName), std::move (block), nullptr);
                        continue;
                    case BinaryValue::refused:
                        return {};
                    case BinaryValue::notBinary:
                        break;
                }
            }
        }

        if (! isStateName (name))
            return {};

        tree.setProperty (juce::Identifier (name), value, nullptr);
    }

    for (auto* child : element.getChildIterator())
    {
        if (child->isTextElement())
            continue;

        auto childTree = treeFromXml (*child, level + 1);

        if (! childTree.isValid())
            return {};

        tree.appendChild (childTree, nullptr);
    }

    return tree;
}

juce::ValueTree readXmlChunk (const void* data, std::size_t numBytes)
{
    if (! hasStateDeclaration (static_cast<const char*> (data), numBytes))
        return {};

    if (auto xml = platform::parseBoundedXml (data, numBytes, { maxStateBytes, maxStateDepth, maxStateItems }))
        return treeFromXml (*xml, 1);

    return {};
}

//==============================================================================
bool looksNumeric (const juce::String& text)
{
    const auto length = text.length();
    return length >= 1 && length <= maxNumericTextLength && text.containsOnly (numericCharacters);
}

/** The number a numeric-looking text stands for, or void when it is not finite. */
juce::var numberFromText (const juce::String& text)
{
    if (! text.containsAnyOf (".,e"))
    {
        // Whole numbers beyond the int range keep their value (JUCE's int
        // reading would wrap them): a 64-bit int while that holds them exactly.
        constexpr int maxExactDigits = 18;

        if (text.retainCharacters ("0123456789").length() <= maxExactDigits)
        {
            const auto wide = text.getLargeIntValue();

            if (wide >= std::numeric_limits<int>::min() && wide <= std::numeric_limits<int>::max())
                return (int) wide;

            return wide;
        }
    }

    const auto number = text.getDoubleValue();
    return std::isfinite (number) ? juce::var (number) : juce::var();
}

template <typename Visitor>
void visitNodes (juce::ValueTree tree, Visitor&& visitor)
{
    visitor (tree);

    for (auto child : tree)
        visitNodes (child, visitor);
}

bool isFreeText (const juce::Identifier& property) noexcept
{
    return property == StateIds::progname
           || property == StateIds::presetdesc
           || property == StateIds::guicolorscheme
           || property == StateIds::lastexportfolder
           || property == StateIds::filepath;
}

void convertNumericStringsOfNode (juce::ValueTree& node)
{
    for (int i = node.getNumProperties(); --i >= 0;)
    {
        const auto name = node.getPropertyName (i);
        const auto& value = node[name];

        if (! value.isString() || isFreeText (name))
            continue;

        const auto text = value.toString();

        if (! looksNumeric (text))
            continue;

        const auto number = numberFromText (text);

        if (number.isVoid())
            node.removeProperty (name, nullptr);
        else
            node.setProperty (name, number, nullptr);
    }
}

void removeNonFiniteValuesOfNode (juce::ValueTree& node)
{
    for (int i = node.getNumProperties(); --i >= 0;)
    {
        const auto name = node.getPropertyName (i);
        const auto& value = node[name];

        const bool nonFinite = value.isDouble()
                                   ? ! std::isfinite ((double) value)
                                   : value.isString() && ! isFreeText (name) && ! std::isfinite (value.toString().getDoubleValue());

        if (nonFinite)
            node.removeProperty (name, nullptr);
    }
}
} // namespace

//==============================================================================
juce::ValueTree readStateChunk (const void* data, std::size_t numBytes) noexcept
{
    if (data == nullptr || numBytes == 0 || numBytes > maxStateBytes)
        return {};

    try
    {
        if (numBytes >= xmlSignatureLength && std::memcmp (data, "<?xml", xmlSignatureLength) == 0)
            return readXmlChunk (data, numBytes);

        return BoundedTreeReader (static_cast<const unsigned char*> (data), numBytes).readTree (1);
    }
    catch (const std::bad_alloc&)
    {
        // Bounded input cannot ask for more than a few times its size; this
        // is only a host whose memory has run out, and the state is refused.
    }
    catch (const std::length_error&)
    {
    }

    return {};
}

void writeStateChunk (const juce::ValueTree& state, bool asXml, juce::MemoryBlock& destination)
{
    destination.reset();
    juce::MemoryOutputStream out (destination, false);

    if (! asXml)
    {
        state.writeToStream (out);
        return;
    }

    if (auto xml = state.createXml())
        xml->writeTo (out, juce::XmlElement::TextFormat());
}

juce::Result writeStateFile (const juce::File& file, const juce::MemoryBlock& chunk)
{
    return platform::writeFileSafely (file, chunk.getData(), chunk.getSize());
}

juce::Result writeExportFile (const juce::File& file, const juce::MemoryBlock& chunk)
{
    return platform::writeFileSafely (file, chunk.getData(), chunk.getSize(), LeftoverSweep::getNoteFolder());
}

void setStateRootProperties (juce::ValueTree& state)
{
    state.setProperty (StateIds::magic, stateMagic, nullptr);
    state.setProperty (StateIds::version, stateFormatVersion, nullptr);
    state.setProperty (StateIds::pluginversion, statePluginVersion, nullptr);
}

bool checkStateMagic (const juce::ValueTree& tree)
{
    return tree.hasProperty (StateIds::magic) && tree[StateIds::magic].toString() == stateMagic;
}

namespace
{
[[nodiscard]] bool isTransientType (const juce::Identifier& type)
{
    for (const auto* transient : { &valranges, &stringtables, &StateIds::guievents, &StateIds::globalparams, &StateIds::vd })
        if (type == *transient)
            return true;

    return false;
}

void copyPropertiesAndChildren (const juce::ValueTree& source, juce::ValueTree& destination)
{
    for (int i = 0; i < source.getNumProperties(); ++i)
    {
        const auto name = source.getPropertyName (i);
        if (name != StateIds::vd && name != StateIds::presetundotimestamp)
            destination.setProperty (name, source[name], nullptr);
    }

    for (const auto& child : source)
    {
        if (isTransientType (child.getType()))
            continue;

        juce::ValueTree copy (child.getType());
        copyPropertiesAndChildren (child, copy);
        destination.appendChild (copy, nullptr);
    }
}
} // namespace

void removeTransientState (juce::ValueTree& state)
{
    for (const auto* type : { &valranges, &stringtables, &StateIds::guievents, &StateIds::globalparams, &StateIds::vd })
        removeChildrenOfType (state, *type, nullptr);

    removePropertyRecursively (state, StateIds::vd, nullptr);
    removePropertyRecursively (state, StateIds::presetundotimestamp, nullptr);
}

juce::ValueTree copyWithoutTransientState (const juce::ValueTree& state)
{
    if (! state.isValid())
        return {};

    if (isTransientType (state.getType()))
        return juce::ValueTree (state.getType());

    juce::ValueTree copy (state.getType());
    copyPropertiesAndChildren (state, copy);
    return copy;
}

void mergeStateTree (juce::ValueTree& destination, const juce::ValueTree& source, juce::UndoManager* undoManager)
{
    if (! destination.isValid() || ! source.isValid() || destination.getType() != source.getType())
        return;

    for (int i = 0; i < source.getNumProperties(); ++i)
    {
        const auto name = source.getPropertyName (i);
        destination.setProperty (name, source[name], undoManager);
    }

    // The destination's children by type, in order, so that a source child is
    // found as the same occurrence of its type without a scan per child.
    std::map<juce::Identifier, std::vector<juce::ValueTree>> destinationChildren;
    for (auto child : destination)
        destinationChildren[child.getType()].push_back (child);

    std::map<juce::Identifier, std::size_t> occurrences;

    for (const auto& sourceChild : source)
    {
        const auto type = sourceChild.getType();
        const auto occurrence = occurrences[type]++;
        auto& candidates = destinationChildren[type];

        if (occurrence >= candidates.size())
        {
            // Occurrences run in order, so the missing one is the next of its type.
            juce::ValueTree added { type };
            added.copyPropertiesFrom (sourceChild, nullptr);
            destination.appendChild (added, undoManager);
            candidates.push_back (added);
        }

        mergeStateTree (candidates[occurrence], sourceChild, undoManager);
    }
}

void removeStateNotLaidOver (juce::ValueTree& destination, const juce::ValueTree& saved, const juce::ValueTree& source, juce::UndoManager* undoManager)
{
    if (! destination.isValid() || ! saved.isValid() || ! source.isValid() || destination.getType() != source.getType())
        return;

    for (int i = saved.getNumProperties(); --i >= 0;)
        if (const auto name = saved.getPropertyName (i); ! source.hasProperty (name))
            destination.removeProperty (name, undoManager);

    // The same pairing by type and occurrence as the merge's. The saved copy
    // leaves out whole children of the transient types only, so each of its
    // children is the same occurrence of its type in the destination.
    std::map<juce::Identifier, std::vector<juce::ValueTree>> destinationChildren, sourceChildren;
    for (auto child : destination)
        destinationChildren[child.getType()].push_back (child);
    for (auto child : source)
        sourceChildren[child.getType()].push_back (child);

    std::map<juce::Identifier, std::size_t> occurrences;
    std::vector<juce::ValueTree> notLaidOver;

    for (const auto& savedChild : saved)
    {
        const auto type = savedChild.getType();
        const auto occurrence = occurrences[type]++;
        const auto& inDestination = destinationChildren[type];

        if (occurrence >= inDestination.size())
            continue;

        auto child = inDestination[occurrence];
        const auto& inSource = sourceChildren[type];

        if (occurrence < inSource.size())
            removeStateNotLaidOver (child, savedChild, inSource[occurrence], undoManager);
        else
            notLaidOver.push_back (child);
    }

    // Removed once all are paired: a removal renumbers the later ones.
    for (auto& child : notLaidOver)
        destination.removeChild (child, undoManager);
}

void removeChildrenOfType (juce::ValueTree tree, const juce::Identifier& type, juce::UndoManager* undoManager)
{
    if (! tree.isValid())
        return;

    if (tree.getType() == type)
    {
        auto parent = tree.getParent();

        if (parent.isValid())
            parent.removeChild (tree, undoManager);

        return;
    }

    for (int i = tree.getNumChildren(); --i >= 0;)
        removeChildrenOfType (tree.getChild (i), type, undoManager);
}

void removePropertyRecursively (juce::ValueTree tree, const juce::Identifier& property, juce::UndoManager* undoManager)
{
    if (! tree.isValid())
        return;

    tree.removeProperty (property, undoManager);

    for (auto child : tree)
        removePropertyRecursively (child, property, undoManager);
}

bool isFreeTextProperty (const juce::Identifier& property) noexcept
{
    return isFreeText (property);
}

void convertNumericStrings (juce::ValueTree tree)
{
    if (tree.isValid())
        visitNodes (tree, convertNumericStringsOfNode);
}

void removeNonFiniteValues (juce::ValueTree tree)
{
    if (tree.isValid())
        visitNodes (tree, removeNonFiniteValuesOfNode);
}
} // namespace zelk
