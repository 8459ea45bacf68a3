// Markup where it does not belong, in the two files that the plug-in reads as
// it loads: its own state chunk and the settings file as it writes them, with
// fragments of markup put in at random places. Each read must return (within
// a deadline, so that a parser that loops fails here instead of holding the
// run), whether it reads the file or refuses it; and what it read, the
// plug-in writes so that it reads back with the same values.

#include "ProcessorTestSupport.h"

#include "framework/state/GlobalSettings.h"
#include "framework/state/StateChunk.h"
#include "tests/common/FileBytes.h"
#include "tests/common/ReadsBack.h"
#include "tests/common/ReturnsInTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
struct MarkedUpFile
{
    bool isSettings = false;
    std::string bytes;
};

/** What a hand, a broken editor or a hostile project puts into XML. */
const std::vector<std::string>& fragments()
{
    static const auto all = []
    {
        const std::vector<std::vector<std::string>> kinds {
            { "<?p?>", "<?p x?>", "<?xml version=\"1.0\"?>", "<?", "?>" }, // instructions, declarations
            { "<!-- c -->", "<!--", "-->", "<![CDATA[ <x> ]]>", "<![CDATA[", "]]>" }, // comments, CDATA
            { "&amp;", "&lt;", "&#65;", "&#x42;", "&x;", "&#;", "&#x;", "&", ";" }, // references
            { "<", ">", "</", "/>", "<a>", "</a>", "<a/>", "=", "\"", "'", " ", "x", "\r\n" }, // tags astray
            { "<!DOCTYPE r>", "<!", "\xc2\xa0", "\xc3\xa9", "\xc2\x85" }, // a document type, letters beyond ASCII
        };

        std::vector<std::string> joined;
        for (const auto& kind : kinds)
            joined.insert (joined.end(), kind.begin(), kind.end());
        return joined;
    }();

    return all;
}

/** Each base with one to three fragments put in at random places. */
std::vector<MarkedUpFile> markedUpFiles (const std::string& state, const std::string& settings, int count)
{
    std::mt19937 random (29);
    std::vector<MarkedUpFile> files;
    files.reserve ((std::size_t) count);

    for (int n = 0; n < count; ++n)
    {
        const bool isSettings = (n % 2) != 0;
        auto bytes = isSettings ? settings : state;

        for (auto k = std::uniform_int_distribution<int> (1, 3) (random); --k >= 0;)
        {
            const auto& fragment = fragments()[std::uniform_int_distribution<std::size_t> (0, fragments().size() - 1) (random)];
            bytes.insert (std::uniform_int_distribution<std::size_t> (0, bytes.size()) (random), fragment);
        }

        files.push_back ({ isSettings, std::move (bytes) });
    }

    return files;
}

void removeSettingsFolderContent (const juce::File& location)
{
    for (const auto& earlier : location.getParentDirectory().findChildFiles (juce::File::findFiles, false))
        earlier.deleteFile();
}

std::string textOf (const juce::MemoryBlock& block)
{
    return { static_cast<const char*> (block.getData()), block.getSize() };
}
} // namespace

TEST (KestraFilesFromOutside, MarkupFragmentsAnywhereInAStateOrSettingsFileReturn)
{
    const auto location = zelk::getSettingsFileLocation();
    location.getParentDirectory().deleteRecursively();

    // The files as the plug-in writes them: its state, and the settings file
    // that the last instance writes as it goes, here with a value that is
    // XML, which the file holds as an element.
    std::string state;
    {
        auto processor = processor_test::makeProcessor (false);
        juce::MemoryBlock chunk;
        processor->getStateInformation (chunk);
        state = textOf (chunk);
    }
    {
        auto file = zelk::getSettingsFile();
        file->setValue ("scheme", R"(<scheme name="x"><colour id="1" value="ff00ff00"/></scheme>)");
        ASSERT_TRUE (file->save());
    }
    const auto settings = kestra_test::bytesOf (location);
    ASSERT_NE (settings.find ("<scheme name"), std::string::npos);
    ASSERT_EQ (state.rfind ("<?xml", 0), 0u);
    ASSERT_NE (settings.find ("<PROPERTIES>"), std::string::npos);

    const auto files = std::make_shared<const std::vector<MarkedUpFile>> (markedUpFiles (state, settings, 4000));
    const auto reached = std::make_shared<std::atomic<std::size_t>> (0);
    const auto read = std::make_shared<std::vector<std::size_t>>();

    const bool returned = kestra_test::returnsWithin (kestra_test::hangDeadline, [files, reached, read, location]
        {
            for (std::size_t i = 0; i < files->size(); ++i)
            {
                reached->store (i);
                const auto& file = (*files)[i];

                if (! file.isSettings)
                {
                    if (zelk::readStateChunk (file.bytes.data(), file.bytes.size()).isValid())
                        read->push_back (i);
                    continue;
                }

                // The settings file as the plug-in reads it: checked, then
                // read by JUCE when the check passes, else kept aside.
                removeSettingsFolderContent (location);

                if (! location.replaceWithData (file.bytes.data(), file.bytes.size()))
                    return;

                if (zelk::getSettingsFile()->getAllProperties().size() > 0)
                    read->push_back (i);
            } });

    ASSERT_TRUE (returned) << "a read did not return: case " << reached->load() << ", "
                           << ((*files)[reached->load()].isSettings ? "settings" : "state") << ":\n"
                           << (*files)[reached->load()].bytes;
    EXPECT_EQ (reached->load(), files->size() - 1) << "every case was read";

    // The fragments reach the paths that read as well as those that refuse.
    EXPECT_GT (read->size(), 200u);
    EXPECT_LT (read->size(), 3800u);

    // What was read, the plug-in writes so that it reads back: a state in
    // an instance that has loaded every one before it, and the settings file.
    auto loader = processor_test::makeProcessor (false);
    const auto makeInstance = []
    { return processor_test::makeProcessor (false); };

    for (const auto i : *read)
    {
        const auto& file = (*files)[i];
        SCOPED_TRACE (testing::Message() << "case " << i << ":\n"
                                         << file.bytes);

        if (file.isSettings)
        {
            removeSettingsFolderContent (location);
            ASSERT_TRUE (location.replaceWithData (file.bytes.data(), file.bytes.size()));
            kestra_test::expectSettingsReadBack();
        }
        else
        {
            loader->setStateInformation (file.bytes.data(), (int) file.bytes.size());
            kestra_test::expectStateReadsBack (*loader, makeInstance);
        }

        if (testing::Test::HasFailure())
            break;
    }

    location.getParentDirectory().deleteRecursively();
}
