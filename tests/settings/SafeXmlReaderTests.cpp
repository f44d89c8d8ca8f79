#include "settings/SafeXmlReader.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

using tavric::SafeXmlReader;

TEST (SafeXmlReader, ReadsOrdinaryDocuments)
{
    const auto element = SafeXmlReader::parse (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                                                             "<ROOT a=\"1\" b=\"&amp;&lt;&#65;\"><child/><!-- note --></ROOT>"));
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getTagName(), "ROOT");
    EXPECT_EQ (element->getStringAttribute ("b"), "&<A");
    EXPECT_EQ (element->getNumChildElements(), 1);
}

TEST (SafeXmlReader, RefusesDeclarationsAndMalformedText)
{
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

    for (auto* text : refused)
        EXPECT_EQ (SafeXmlReader::parse (juce::String::fromUTF8 (text)), nullptr) << text;
}

TEST (SafeXmlReader, RefusesInvalidUtf8AndStopsAtAZero)
{
    const char invalid[] = "<r a=\"\xc3\x28\"/>";
    EXPECT_EQ (SafeXmlReader::parse (invalid, sizeof (invalid) - 1), nullptr);

    const char withZero[] = "<r a=\"1\"/>\0garbage<";
    const auto element = SafeXmlReader::parse (withZero, sizeof (withZero) - 1);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getIntAttribute ("a"), 1);
}

TEST (SafeXmlReader, DeepNestingIsRefusedWithoutRecursion)
{
    std::string deep;
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";

    EXPECT_EQ (SafeXmlReader::parse (deep.data(), deep.size()), nullptr);

    std::string allowed;
    for (int i = 0; i < 100; ++i)
        allowed += "<a x=\"&lt;b/>\">";
    for (int i = 0; i < 100; ++i)
        allowed += "</a>";

    EXPECT_NE (SafeXmlReader::parse (allowed.data(), allowed.size()), nullptr);
}

TEST (SafeXmlReader, RefusesOversizedTextAndFiles)
{
    std::string huge = "<r a=\"";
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
    kelvane::testing::writeBytes (file, "\xef\xbb\xbf<r a=\"2\"/>");
    const auto element = SafeXmlReader::parseFile (file);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getIntAttribute ("a"), 2);

    EXPECT_EQ (SafeXmlReader::parseFile (juce::File ("~/missing.xml")), nullptr);
    EXPECT_EQ (SafeXmlReader::parseFile (juce::File ("~")), nullptr);
    file.deleteFile();
}
