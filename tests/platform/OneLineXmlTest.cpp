// The one-line XML writer beside JUCE's: the same bytes wherever JUCE's own
// writer can be given the tree, the same tree read back wherever it cannot;
// and which trees JUCE's writer can be given at all (tried in a child process
// where it cannot: it crashes).

#include "platform/OneLineXml.h"
#include "platform/BoundedXml.h"
#include "tests/common/AcceptedXml.h"
#include "tests/common/HostileXml.h"
#include "tests/common/XmlTreeText.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
using zelk::platform::oneLineXmlOf;
using zelk::platform::parseBoundedXml;

constexpr zelk::platform::XmlBounds bounds { 1u << 20, 32, 4096 };

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    return parseBoundedXml (text.toRawUTF8(), text.getNumBytesAsUTF8(), bounds);
}

/** Whether JUCE's own one-line writer returns on the element, tried in a
    child process: where it reaches its null line end, the child crashes. */
bool jucesWriterReturnsOn (const juce::XmlElement& element)
{
    const auto child = fork();

    if (child == 0)
    {
        // Killed by the fault itself, without a sanitizer's report of it.
        std::signal (SIGSEGV, SIG_DFL);
        std::signal (SIGBUS, SIG_DFL);
        [[maybe_unused]] const auto text = element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
        _exit (0);
    }

    int status = 0;
    return child > 0 && waitpid (child, &status, 0) == child && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

/** The tree that JUCE's indented form, which it writes for every tree,
    reads back as: the reference for what a one-line form must carry. */
std::string treeOfJucesIndentedForm (const juce::XmlElement& element)
{
    return kestra_test::xmlTreeText (parse (element.toString()).get());
}
} // namespace

TEST (OneLineXml, WritesJucesBytesWhereJuceCanAndTheSameTreeWhereItCannot)
{
    kestra_test::AcceptedXml generator { 41 };
    int sameAsJuce = 0, notByJuce = 0;

    for (int n = 0; n < 3000; ++n)
    {
        const auto text = generator.document();
        const auto tree = parseBoundedXml (text.data(), text.size(), bounds);

        if (tree == nullptr)
            continue;

        SCOPED_TRACE (testing::Message() << "case " << n << ":\n"
                                         << text);
        const auto ours = oneLineXmlOf (*tree);

        EXPECT_EQ (kestra_test::xmlTreeText (parse (ours).get()), treeOfJucesIndentedForm (*tree)) << ours;

        if (! zelk::platform::jucesOneLineWriterCanWrite (*tree))
        {
            // A child process each: the first hundred show the rule exact.
            if (++notByJuce <= 100)
            {
                EXPECT_FALSE (jucesWriterReturnsOn (*tree)) << "JUCE's writer can write it after all";
            }
        }
        else
        {
            EXPECT_EQ (ours, tree->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
            ++sameAsJuce;
        }

        if (testing::Test::HasFailure())
            break;
    }

    // Both kinds come up often.
    EXPECT_GT (sameAsJuce, 500);
    EXPECT_GT (notByJuce, 200);
}

TEST (OneLineXml, WritesTheTreesJucesWriterCrashesOn)
{
    for (const auto& fault : kestra_test::oneLineWriterFaults())
    {
        SCOPED_TRACE (fault.what);
        const auto tree = parse (fault.element);
        ASSERT_NE (tree, nullptr) << "the reader accepts it";
        EXPECT_FALSE (zelk::platform::jucesOneLineWriterCanWrite (*tree));
        EXPECT_FALSE (jucesWriterReturnsOn (*tree)) << "JUCE's writer crashes on it";
        EXPECT_EQ (oneLineXmlOf (*tree), juce::String (fault.value));
    }

    // Escaped as JUCE escapes: line ends stay in text, become references in
    // values; letters beyond ASCII and tabs are references everywhere.
    juce::XmlElement element { "e" };
    element.setAttribute ("v", juce::String (juce::CharPointer_UTF8 ("a\r\nb\t\"<&>'\xc3\xa9")));
    element.addTextElement (juce::String (juce::CharPointer_UTF8 ("x\r\ny\t\"<&>'\xe2\x99\xaa")));
    EXPECT_EQ (oneLineXmlOf (element), "<e v=\"a&#13;&#10;b&#9;&quot;&lt;&amp;&gt;'&#233;\">x\r\ny&#9;&quot;&lt;&amp;&gt;'&#9834;</e>");
    EXPECT_EQ (oneLineXmlOf (element), element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
}
