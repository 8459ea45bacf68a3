// Every tree that the bounded reader accepts, where a file from outside can
// hold it, written back: the settings file (a value held as an element, or as
// text that reads as XML) and the registry store (an element of its own among
// the values). The trees are those that JUCE's one-line writer crashed on and
// the reader's random table; nothing may crash, and what is written reads
// back as it was read.

#include "BaseTestProcessor.h"

#include "platform/BoundedXml.h"
#include "platform/RegistryStore.h"
#include "tests/common/AcceptedXml.h"
#include "tests/common/FileBytes.h"
#include "tests/common/HostileXml.h"
#include "tests/common/ReadsBack.h"
#include "tests/common/XmlTreeText.h"

#include <string>
#include <vector>

using namespace basetest;

namespace
{
/** A tree that the reader accepts, as the text of its element. */
struct AcceptedTree
{
    std::string what;
    std::string element;
};

/** The trees JUCE's writer crashed on, then those of the reader's random
    table that a settings value can hold (as an element two levels down). */
std::vector<AcceptedTree> acceptedTrees (int generated)
{
    std::vector<AcceptedTree> trees;

    for (const auto& fault : kestra_test::oneLineWriterFaults())
        trees.push_back ({ fault.what, fault.element });

    constexpr zelk::platform::XmlBounds valueBounds { 256u << 10, 30, 4000 };
    kestra_test::AcceptedXml generator { 17 };

    for (int n = 0; (int) trees.size() < generated + (int) kestra_test::oneLineWriterFaults().size(); ++n)
    {
        const auto text = generator.document();

        // As JUCE's indented form, which it writes for any tree.
        if (const auto tree = zelk::platform::parseBoundedXml (text.data(), text.size(), valueBounds))
            trees.push_back ({ "random case " + std::to_string (n), tree->toString (juce::XmlElement::TextFormat().withoutHeader()).toStdString() });
    }

    return trees;
}

void put (const juce::File& file, const std::string& text)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
}

/** The escaped form of a text in an attribute value. */
std::string asAttributeValue (const juce::String& text)
{
    return text.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;").replace ("\"", "&quot;").toStdString();
}

/** Bounds that every tree here is within. */
constexpr zelk::platform::XmlBounds readerBounds { 1u << 20, 32, 4096 };

std::unique_ptr<juce::XmlElement> parse (const juce::String& xml)
{
    return zelk::platform::parseBoundedXml (xml.toRawUTF8(), xml.getNumBytesAsUTF8(), readerBounds);
}

std::string treeTextOf (const juce::String& xml)
{
    return kestra_test::xmlTreeText (parse (xml).get());
}
} // namespace

TEST_F (ProcessorBaseTest, EveryAcceptedTreeIsWrittenBackInTheSettingsFile)
{
    const auto location = zelk::getSettingsFileLocation();

    for (const auto& tree : acceptedTrees (300))
    {
        SCOPED_TRACE (tree.what + ":\n" + tree.element);

        // Held as an element, the value is the element's text on one line.
        clearUserFolders();
        put (location, kestra_test::xmlDeclaration + R"(<PROPERTIES><VALUE name="guiscale" val="150"/><VALUE name="odd">)" + tree.element + "</VALUE></PROPERTIES>");
        juce::String value;
        {
            const auto file = zelk::getSettingsFile();
            ASSERT_TRUE (file->savesToLocation()) << "read";
            value = file->getValue ("odd");
            EXPECT_EQ (treeTextOf (value), treeTextOf (tree.element)) << value;
        }
        kestra_test::expectSettingsReadBack();

        // Held as text that reads as XML: a save stores it as the element it
        // reads as where JUCE's writer can write that element and it reads
        // back as the same text, else as text.
        clearUserFolders();
        put (location, kestra_test::xmlDeclaration + R"(<PROPERTIES><VALUE name="guiscale" val="150"/><VALUE name="odd" val=")" + asAttributeValue (value) + R"("/></PROPERTIES>)");
        {
            BaseTestProcessor proc;
            EXPECT_EQ (proc.globalParams["odd"].toString(), value);
            proc.globalParams.setProperty (zelk::StateIds::tooltips, false, nullptr); // saved as the instance goes
        }
        {
            const auto file = zelk::getSettingsFile();
            EXPECT_EQ (file->getValue ("odd"), value);
            EXPECT_EQ (file->getValue ("guiscale"), "150");
            EXPECT_EQ (file->getValue ("tooltips"), "0");
        }
        kestra_test::expectSettingsReadBack();

        if (testing::Test::HasFailure())
            break;
    }
}

TEST_F (ProcessorBaseTest, EveryAcceptedTreeIsWrittenBackInTheRegistryStore)
{
    using zelk::platform::RegistryStore;
    const auto store = RegistryStore::getStoreFile();
    const juce::String dataPath = "HKEY_CURRENT_USER\\Software\\Varnholt\\Kestra\\DataPath";
    const juce::String other = "HKEY_CURRENT_USER\\Software\\Varnholt\\Kestra\\Other";

    for (const auto& tree : acceptedTrees (300))
    {
        SCOPED_TRACE (tree.what + ":\n" + tree.element);
        clearUserFolders();
        // Inside an element of its own: a foreign element named "value" in
        // any case would be taken for a value.
        put (store, kestra_test::xmlDeclaration + "<registry><kept>" + tree.element + R"(</kept><value path="HKEY_CURRENT_USER\Software\Varnholt\Kestra\DataPath" data="/some/where"/></registry>)");
        const auto before = treeTextOf (store.loadFileAsString());

        // A value as an element of its own, and a value whose text is that element.
        ASSERT_TRUE (RegistryStore::setValue (other, tree.element));
        EXPECT_EQ (RegistryStore::getValue (dataPath), "/some/where");
        EXPECT_EQ (RegistryStore::getValue (other), juce::String (tree.element));

        // What the store held of its own stays as it was read.
        const auto after = parse (store.loadFileAsString());
        ASSERT_NE (after, nullptr) << "the written store is read";
        after->removeChildElement (after->getChildByAttribute ("path", other), true);
        EXPECT_EQ (kestra_test::xmlTreeText (after.get()), before);

        if (testing::Test::HasFailure())
            break;
    }

    // A store within its bound that JUCE would write past it (each letter
    // beyond ASCII as a reference of six bytes): written, it would be
    // refused at the next look-up, and its values with it.
    clearUserFolders();
    const auto letters = juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")), 300000);
    put (store, kestra_test::xmlDeclaration + "<registry><kept note=\"" + letters.toStdString() + R"("/><value path="HKEY_CURRENT_USER\Software\Varnholt\Kestra\DataPath" data="/some/where"/></registry>)");
    const auto bytes = kestra_test::bytesOf (store);
    EXPECT_FALSE (RegistryStore::setValue (other, "x"));
    EXPECT_TRUE (kestra_test::bytesOf (store) == bytes) << "left byte for byte";
    EXPECT_EQ (RegistryStore::getValue (dataPath), "/some/where");
}
