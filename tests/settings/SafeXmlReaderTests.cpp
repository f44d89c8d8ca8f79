/*
 * Tests SafeXmlReader by parsing juce::Strings, byte buffers and files, and checking which inputs
 * give an element and which give nullptr. Accepted documents are checked for tag, attributes and
 * child count, then written back with JUCE's toString, parsed again and compared with
 * sameElements. Refused inputs cover entity declarations, malformed markup, unknown entities, bad
 * character references, invalid UTF-8, deep nesting, size and name limits, and text that stops
 * inside a declaration. Byte inputs go through parseBytes so that only the given length is
 * readable. The last test runs parse on four threads at once.
 */
#include "settings/SafeXmlReader.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using tavric::SafeXmlReader;

namespace
{
    // Passes a pointer and a length rather than a juce::String, so the reader is bounded by the
    // size given and no terminating zero follows the text.
    std::unique_ptr<juce::XmlElement> parseBytes (const std::string& bytes)
    {
        // An exact-size copy, so that a read past the end is one the address sanitizer sees.
        const auto copy = std::make_unique<char[]> (bytes.size());
        std::copy (bytes.begin(), bytes.end(), copy.get());
        // The copy is freed when this returns, so the element handed back must not point into it.
        return SafeXmlReader::parse (copy.get(), bytes.size());
    }

    // Joins count copies of piece; a count of zero or less gives an empty string.
    std::string repeated (const std::string& piece, int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += piece;
        return text;
    }

    // Element names and attributes, recursively: what the product reads.
    bool sameElements (const juce::XmlElement& a, const juce::XmlElement& b)
    {
        // Compares the tag and attribute count first, then each attribute by index, so the same
        // attributes in a different order count as different.
        if (a.getTagName() != b.getTagName() || a.getNumAttributes() != b.getNumAttributes())
            return false;

        for (int i = 0; i < a.getNumAttributes(); ++i)
            if (a.getAttributeName (i) != b.getAttributeName (i) || a.getAttributeValue (i) != b.getAttributeValue (i))
                return false;

        const auto* childA = a.getFirstChildElement();
        const auto* childB = b.getFirstChildElement();

        // Walks both child lists in step and skips text elements on each side, so only child
        // elements and their order are compared.
        for (;; childA = childA->getNextElement(), childB = childB->getNextElement())
        {
            while (childA != nullptr && childA->isTextElement())  childA = childA->getNextElement();
            while (childB != nullptr && childB->isTextElement())  childB = childB->getNextElement();

            // Both null means both lists ended together; only one null means one tree has an extra
            // child element, which gives false.
            if (childA == nullptr || childB == nullptr)
                return childA == childB;

            if (! sameElements (*childA, *childB))
                return false;
        }
    }
}

TEST (SafeXmlReader, ReadsOrdinaryDocuments)
{
    const auto element = SafeXmlReader::parse (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                                                             "<ROOT a=\"1\" b=\"&amp;&lt;&#65;\"><child/><!-- note --></ROOT>"));
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getTagName(), "ROOT");
    // The references &amp;, &lt; and &#65; decode to '&', '<' and 'A'.
    EXPECT_EQ (element->getStringAttribute ("b"), "&<A");
    // The comment after <child/> is not a child element, so the count is one.
    EXPECT_EQ (element->getNumChildElements(), 1);
}

TEST (SafeXmlReader, RefusesDeclarationsAndMalformedText)
{
    // All must give nullptr: entities defined in a DTD, a lower-case doctype, an entity
    // declaration inside an element, unclosed or mismatched tags, a second root, text after the
    // root, an unterminated comment or CDATA section, a raw '<' in a value, empty input and text
    // without markup.
    const char* refused[] = {
        "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><r x=\"&b;\"/>",
        "<?xml version=\"1.0\"?>\n<!doctype r><r/>",
        "<r><!ENTITY x \"y\"></r>",
        "<r a=\"1\">",
        "<r a=\"1\"",
        "<r></s>",
        "<r/><s/>",
        "<r/>trailing",
        "<r><!-- open comment </r>",
        "<r><![CDATA[ open </r>",
        "<r a=\"<\"/>",
        "",
        "plain text",
    };

    // fromUTF8 builds a juce::String, so these cases use the String overload of parse; the
    // streamed text names a failing case.
    for (auto* text : refused)
        EXPECT_EQ (SafeXmlReader::parse (juce::String::fromUTF8 (text)), nullptr) << text;
}

TEST (SafeXmlReader, RefusesInvalidUtf8AndStopsAtAZero)
{
    const char invalid[] = "<r a=\"\xc3\x28\"/>";
    // Subtracting one from sizeof drops the literal's terminating zero, so the length covers only
    // the text.
    EXPECT_EQ (SafeXmlReader::parse (invalid, sizeof (invalid) - 1), nullptr);

    const char withZero[] = "<r a=\"1\"/>\0garbage<";
    // The length includes the zero byte and the bytes after it, yet the element before the zero is
    // returned, so anything after a zero byte is ignored rather than refused.
    const auto element = SafeXmlReader::parse (withZero, sizeof (withZero) - 1);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getIntAttribute ("a"), 1);
}

TEST (SafeXmlReader, DeepNestingIsRefusedWithoutRecursion)
{
    std::string deep;
    // Two hundred thousand opening tags, none closed: deep enough that a parser recursing once per
    // level could exhaust the stack.
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";

    EXPECT_EQ (SafeXmlReader::parse (deep.data(), deep.size()), nullptr);

    std::string allowed;
    // A hundred levels, each carrying an escaped '<' and a raw "/>" inside a quoted value, must
    // parse: that depth is allowed, and markup-like text in quotes opens no tags.
    for (int i = 0; i < 100; ++i)
        allowed += "<a x=\"&lt;b/>\">";
    for (int i = 0; i < 100; ++i)
        allowed += "</a>";

    EXPECT_NE (SafeXmlReader::parse (allowed.data(), allowed.size()), nullptr);
}

TEST (SafeXmlReader, RefusesOversizedTextAndFiles)
{
    std::string huge = "<r a=\"";
    // The attribute value alone is maximumBytes long, so with the markup around it the text is
    // over the limit, both in memory and as a file for parseFile.
    huge.append (SafeXmlReader::maximumBytes, 'x');
    huge += "\"/>";
    EXPECT_EQ (SafeXmlReader::parse (huge.data(), huge.size()), nullptr);

    const auto file = juce::File ("~/huge.xml");
    kelvane::testing::writeBytes (file, huge);
    EXPECT_EQ (SafeXmlReader::parseFile (file), nullptr);
    file.deleteFile();
}

TEST (SafeXmlReader, ReadsFilesWithAByteOrderMark)
{
    const auto file = juce::File ("~/bom.xml");
    // A UTF-8 byte order mark before the root is skipped by parseFile.
    kelvane::testing::writeBytes (file, "\xef\xbb\xbf<r a=\"2\"/>");
    const auto element = SafeXmlReader::parseFile (file);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getIntAttribute ("a"), 2);

    // A missing file and a directory both give nullptr.
    EXPECT_EQ (SafeXmlReader::parseFile (juce::File ("~/missing.xml")), nullptr);
    EXPECT_EQ (SafeXmlReader::parseFile (juce::File ("~")), nullptr);
    // Not reached if the ASSERT_NE above fails, since that returns from the test and leaves the
    // file behind.
    file.deleteFile();
}

// Input cut off just after '<' or part of a "<!" keyword must be refused from the given bytes
// alone, since parseBytes leaves nothing readable beyond them.
TEST (SafeXmlReader, NeverReadsPastTheEndOfItsText)
{
    // Each ends in the first bytes of a declaration.
    for (auto* text : { "<r/><!", "<r/><", "<r/><!D", "<r/><!doctyp", "<r a=\"1\"/><!ENTIT", "<" })
        EXPECT_EQ (parseBytes (text), nullptr) << text;
}

TEST (SafeXmlReader, RefusesWhatJucesParserCannotFinishOrReadsDifferently)
{
    // Every case must give nullptr, each group being named by its comment.
    const char* refused[] = {
        // Processing instructions other than the leading declaration (one
        // inside an element followed by text makes JUCE's parser spin).
        "<r><?\?>x</r>",
        "<r><?p?>x</r>",
        "<r> <?p?> &amp;</r>",
        "<r><?p?><a/></r>",
        "<?p?><r/>",
        "<r/><?p?>",
        "<!-- c --><?xml version=\"1.0\"?><r/>",
        "<?xml-stylesheet href=\"a\"?><r/>",
        "<?xml version=\"1.0\"?><?xml version=\"1.0\"?><r/>",
        "<r <?p?> a=\"1\"/>",
        // Markup JUCE would skip, guess at or take apart.
        "<r a=b/>",
        "<r a/>",
        "<r a =/>",
        "<r <!-- c --> a=\"1\"/>",
        "< r/>",
        "<r><!foo/></r>",
        "<r></r >x",
        "<r></>",
        "<r></ r>",
        "<r></r x>",
        "<r\xc3\xa9/>",
        "<r \xc3\xa9=\"1\"/>",
        "<r a\xc3\xa9=\"1\"/>",
        "<r a=\"1\" b=\"2\" ! />",
        // Entities JUCE does not know, or references it reads wrongly.
        "<r a=\"&foo;\"/>",
        "<r a=\"&AMP;\"/>",
        "<r a=\"&amp\"/>",
        "<r a=\"&\"/>",
        "<r>&<a/>;</r>",
        "<r a=\"&#;\"/>",
        "<r a=\"&#x;\"/>",
        "<r a=\"&#0;\"/>",
        "<r a=\"&#1;\"/>",
        "<r a=\"&#xD800;\"/>",
        "<r a=\"&#xFFFF;\"/>",
        "<r a=\"&#x110000;\"/>",
        "<r a=\"&#xFFFFFFFF;\"/>",
        "<r a=\"&#x000000041;\"/>",
        "<r a=\"&#0000000000065;\"/>",
        "<r a=\"&#1a;\"/>",
        "<r a=\"&#X41;\"/>",
        "<r a=\"&#x41\"/>",
        // Characters XML does not have.
        "<r a=\"\x01\"/>",
        "<r>\x1f</r>",
        "<r a=\"\xef\xbf\xbe\"/>",
        "<r a=\"\xef\xbf\xbf\"/>",
        "<r><![CDATA[\x0b]]></r>",
        "<![CDATA[x]]><r/>",
    };

    for (auto* text : refused)
        EXPECT_EQ (parseBytes (text), nullptr) << text;
}

TEST (SafeXmlReader, ReadsTheSubsetTheProductWritesAndMore)
{
    // A null attribute skips the value check, but the round trip still runs.
    struct Case { const char* text; const char* attribute; const char* value; };
    // Among these: a duplicate attribute keeps its first value, attributes need no space between
    // them, whitespace is allowed around '=' and before "/>", and a space is allowed before '>' in
    // a closing tag.
    const Case accepted[] = {
        { "\xef\xbb\xbf<r a=\"1\"/>", "a", "1" },
        { "  \r\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- c --><r a='x\"y'/>\r\n<!-- d -->", "a", "x\"y" },
        { "<r a=\"&amp;&lt;&gt;&quot;&apos;\"/>", "a", "&<>\"'" },
        { "<r a=\"&#65;&#x42;&#x0043;&#233;&#x1F600;\"/>", "a", "ABC\xc3\xa9\xf0\x9f\x98\x80" },
        { "<r a = \"1\"\tb=\"2\"\r\n/>", "b", "2" },
        { "<r a=\"1\"b=\"2\"/>", "b", "2" },
        { "<r a=\"x\" a=\"y\"/>", "a", "x" },
        { "<r a=\"\xe2\x82\xac \xf4\x8f\xbf\xbf\"/>", "a", "\xe2\x82\xac \xf4\x8f\xbf\xbf" },
        { "<r a=\"tab\tline\nreturn\r\"/>", "a", "tab\tline\nreturn\r" },
        { "<r><a>text &amp; more</a><![CDATA[<raw> & ]]><!-- <c> --><b/></r >", nullptr, nullptr },
        { "<Kelvane_SETTINGS Mix=\"0.5\" Param24dBOct=\"1.0\" x-y.z:w=\"\"/>", "Param24dBOct", "1.0" },
    };

    for (const auto& c : accepted)
    {
        const auto element = parseBytes (c.text);
        ASSERT_NE (element, nullptr) << c.text;

        if (c.attribute != nullptr)
        {
            // The expected value is built with fromUTF8, so multi-byte values compare as
            // characters.
            EXPECT_EQ (element->getStringAttribute (c.attribute), juce::String::fromUTF8 (c.value)) << c.text;
        }

        // Whatever it reads, JUCE writes back as text it reads again the same way.
        const auto written = element->toString();
        const auto again = SafeXmlReader::parse (written);
        ASSERT_NE (again, nullptr) << written;
        // Only elements and attributes are compared, so text nodes that JUCE's formatting adds or
        // drops do not matter.
        EXPECT_TRUE (sameElements (*element, *again)) << written;
    }
}

TEST (SafeXmlReader, RefusesStrayOverlongAndOutOfRangeUtf8)
{
    const char* refused[] = {
        "<r a=\"\xc0\xaf\"/>",                 // overlong '/'
        "<r a=\"\xc1\xbf\"/>",
        "<r a=\"\xe0\x80\xaf\"/>",
        "<r a=\"\xf0\x80\x80\xaf\"/>",
        "<\xc1\xb2/>",                         // overlong 'r' in a tag
        "<r a=\"\xed\xa0\x80\"/>",             // surrogate
        "<r a=\"\xed\xbf\xbf\"/>",
        "<r a=\"\xf4\x90\x80\x80\"/>",         // past U+10FFFF
        "<r a=\"\xf5\x80\x80\x80\"/>",
        "<r a=\"\xf8\x88\x80\x80\x80\"/>",
        "<r a=\"\x80\"/>",                     // stray continuation
        "<r a=\"\xc3\"/>",                     // cut short
        "<r a=\"\xe2\x82\"/>",
        "<r a=\"\xf0\x9f\x98\"/>",
        "<r a=\"\xe2\x28\xa1\"/>",
        "<r a=\"\xfe\xff\"/>",
    };

    // A failing case prints as hex, since its bytes would not show as text.
    for (auto* text : refused)
        EXPECT_EQ (parseBytes (text), nullptr) << juce::String::toHexString (text, (int) std::strlen (text));

    // The shortest forms at the edges of each length.
    for (auto* text : { "<r a=\"\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbd\xf0\x90\x80\x80\xf4\x8f\xbf\xbf\"/>" })
        EXPECT_NE (parseBytes (text), nullptr);
}

TEST (SafeXmlReader, CapsAttributesPerElementAndDistinctNames)
{
    // Builds one <r> element with numAttributes attributes, named a0, a1 and so on when distinct,
    // otherwise all named a0.
    const auto element = [] (int numAttributes, bool distinct)
    {
        std::string text = "<r";
        for (int i = 0; i < numAttributes; ++i)
            text += " a" + std::to_string (distinct ? i : 0) + "=\"1\"";
        return text + "/>";
    };

    // Repeated names are held only to maximumAttributesPerElement: the cap itself passes, one more
    // fails.
    EXPECT_NE (parseBytes (element (SafeXmlReader::maximumAttributesPerElement, false)), nullptr);
    EXPECT_EQ (parseBytes (element (SafeXmlReader::maximumAttributesPerElement + 1, false)), nullptr);
    // Distinct names meet a lower limit: maximumDistinctNames minus one names pass,
    // maximumDistinctNames fail.
    EXPECT_NE (parseBytes (element (SafeXmlReader::maximumDistinctNames - 1, true)), nullptr);
    EXPECT_EQ (parseBytes (element (SafeXmlReader::maximumDistinctNames, true)), nullptr);

    // Names count across the document, not per element: JUCE interns them all.
    std::string children = "<r>";
    for (int i = 0; i < SafeXmlReader::maximumDistinctNames; ++i)
        children += "<c" + std::to_string (i) + "/>";
    EXPECT_EQ (parseBytes (children + "</r>"), nullptr);

    // Many elements and attributes under few names are fine.
    EXPECT_NE (parseBytes ("<r>" + repeated ("<Preset path=\"a/b.qzp\"/>", 50000) + "</r>"), nullptr);
}

// Four threads each make 500 good and 500 refused parses; any wrong result adds to failures, so
// one call must leave nothing that changes another's result.
TEST (SafeXmlReader, ManyThreadsReadAtOnce)
{
    const std::string settings = "<Kelvane_SETTINGS Mix=\"0.25\" Input=\"0.5\"><PresetMetadata rating=\"3\"/></Kelvane_SETTINGS>";
    std::atomic<int> failures { 0 };
    std::vector<std::thread> threads;

    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&, t]
        {
            for (int i = 0; i < 500; ++i)
            {
                const auto good = SafeXmlReader::parse (settings.data(), settings.size());
                // A different tag per thread and iteration, followed by the processing instruction
                // and text that must be refused.
                const auto bad = parseBytes ("<r" + std::to_string (t * 1000 + i) + "><?p?>x</r>");

                // failures is atomic, so increments from the four threads are not lost.
                if (good == nullptr || good->getDoubleAttribute ("Mix") != 0.25 || bad != nullptr)
                    ++failures;
            }
        });

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (failures.load(), 0);
}
