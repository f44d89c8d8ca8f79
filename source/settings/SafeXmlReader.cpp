#include "SafeXmlReader.h"

#include "platform/PlatformListing.h"

#include "ground/StrictUtf8.h"

#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tavric
{
namespace
{
    bool isXmlSpace (char c)  { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // JUCE's name characters below 0x80. Above that JUCE asks iswalnum, whose
    // answer depends on the host's locale, so such names are refused.
    bool isNameChar (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == ':' || c == '.';
    }

    bool startsWithIgnoringCase (const char* p, const char* end, std::string_view lowerCaseWord)
    {
        if ((size_t) (end - p) < lowerCaseWord.size())
            return false;

        for (size_t i = 0; i < lowerCaseWord.size(); ++i)
            if (lowerAscii (p[i]) != lowerCaseWord[i])
                return false;

        return true;
    }

    bool startsWith (const char* p, const char* end, std::string_view literal)
    {
        return (size_t) (end - p) >= literal.size() && std::memcmp (p, literal.data(), literal.size()) == 0;
    }

    // Kept even though the structure check refuses every "<!" it does not
    // know: these never belong in our files, not even inside a comment.
    bool containsDeclarations (const char* p, const char* end)
    {
        for (; end - p >= 2; ++p)
            if (p[0] == '<' && p[1] == '!'
                 && (startsWithIgnoringCase (p + 2, end, "doctype") || startsWithIgnoringCase (p + 2, end, "entity")))
                return true;

        return false;
    }

    // XML's characters: no control characters but tab, line feed and carriage
    // return, and neither U+FFFE nor U+FFFF. JUCE writes any other character
    // it holds as a numeric reference, which must read back the same.
    bool isXmlCharacter (uint32_t c)
    {
        return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff)
            || (c >= 0xe000 && c <= 0xfffd) || (c >= 0x10000 && c <= 0x10ffff);
    }

    // On text already known to be strict UTF-8.
    bool containsOnlyXmlCharacters (const char* p, const char* end)
    {
        for (; p < end; ++p)
        {
            const auto c = (unsigned char) *p;

            if (c < 0x20 && ! isXmlCharacter (c))
                return false;

            if (c == 0xef && end - p >= 3 && (unsigned char) p[1] == 0xbf && ((unsigned char) p[2] & 0xfe) == 0xbe)
                return false;
        }

        return true;
    }

    // Walks the text once, without recursion, and accepts only the subset of
    // XML that JUCE's parser reads completely and the way we read it:
    // - an optional "<?xml ...?>" declaration first; no other processing
    //   instruction anywhere (one inside an element hangs JUCE's parser);
    // - comments, and nothing else but white space, around one root element;
    // - names of ASCII name characters, attributes as name="value" or
    //   name='value', every element closed by its own name, bounded depth,
    //   attribute count and number of distinct names;
    // - in values and text only the five predefined entities and numeric
    //   references to XML characters (JUCE would keep an unknown entity's name
    //   as text, or a broken reference's code as a character);
    // - CDATA sections inside elements only.
    class XmlShapeCheck
    {
    public:
        XmlShapeCheck (const char* textStart, const char* textEnd) : p (textStart), end (textEnd) {}

        bool run()
        {
            skipSpaces();

            if (startsWith (p, end, "<?xml") && end - p > 5 && isXmlSpace (p[5]))
            {
                p += 5;

                if (! skipPast ("?>"))
                    return false;
            }

            if (! skipSpacesAndComments())
                return false;

            if (! readElementTree())
                return false;

            return skipSpacesAndComments() && p == end;
        }

    private:
        const char* p;
        const char* const end;
        std::vector<std::string_view> open;
        std::unordered_set<std::string_view> names;

        void skipSpaces()
        {
            while (p < end && isXmlSpace (*p))
                ++p;
        }

        bool skipPast (std::string_view terminator)
        {
            const std::string_view rest (p, (size_t) (end - p));
            const auto found = rest.find (terminator);

            if (found == std::string_view::npos)
                return false;

            p += found + terminator.size();
            return true;
        }

        bool skipComment()
        {
            p += 4;
            const std::string_view rest (p, (size_t) (end - p));
            const auto found = rest.find ("-->");

            if (found == std::string_view::npos)
                return false;

            p += found + 3;
            return true;
        }

        bool skipSpacesAndComments()
        {
            for (;;)
            {
                skipSpaces();

                if (! startsWith (p, end, "<!--"))
                    return true;

                if (! skipComment())
                    return false;
            }
        }

        bool readName (std::string_view& name)
        {
            const auto* start = p;

            while (p < end && isNameChar (*p))
                ++p;

            if (p == start)
                return false;

            name = std::string_view (start, (size_t) (p - start));
            names.insert (name);
            return (int) names.size() <= SafeXmlReader::maximumDistinctNames;
        }

        // Just after the '&'.
        bool readReference()
        {
            for (auto* entity : { "amp;", "lt;", "gt;", "quot;", "apos;" })
            {
                if (startsWith (p, end, entity))
                {
                    p += std::strlen (entity);
                    return true;
                }
            }

            if (p == end || *p != '#')
                return false;

            ++p;
            const bool hex = p < end && *p == 'x';
            p += hex ? 1 : 0;

            // JUCE reads at most 8 hex or 12 decimal digits.
            const int maximumDigits = hex ? 8 : 12;
            uint64_t code = 0;
            int digits = 0;

            for (; p < end && *p != ';'; ++p, ++digits)
            {
                int digit = -1;

                if (*p >= '0' && *p <= '9')
                    digit = *p - '0';
                else if (hex && lowerAscii (*p) >= 'a' && lowerAscii (*p) <= 'f')
                    digit = lowerAscii (*p) - 'a' + 10;

                if (digit < 0 || digits >= maximumDigits)
                    return false;

                code = code * (hex ? 16 : 10) + (uint64_t) digit;
            }

            if (p == end || digits == 0 || ! isXmlCharacter ((uint32_t) juce::jmin<uint64_t> (code, 0xffffffff)))
                return false;

            ++p;
            return true;
        }

        bool readAttributeValue()
        {
            const char quote = *p++;

            while (p < end && *p != quote)
            {
                if (*p == '<')
                    return false;

                if (*p++ == '&' && ! readReference())
                    return false;
            }

            if (p == end)
                return false;

            ++p;
            return true;
        }

        // Just after the '<'; leaves p after the start tag. True in empty
        // when the tag closed itself.
        bool readStartTag (bool& empty)
        {
            std::string_view name;

            if (! readName (name))
                return false;

            for (int numAttributes = 0;; ++numAttributes)
            {
                skipSpaces();

                if (startsWith (p, end, "/>"))
                {
                    p += 2;
                    empty = true;
                    return true;
                }

                if (p < end && *p == '>')
                {
                    ++p;
                    empty = false;

                    if ((int) open.size() >= SafeXmlReader::maximumDepth)
                        return false;

                    open.push_back (name);
                    return true;
                }

                std::string_view attribute;

                if (numAttributes >= SafeXmlReader::maximumAttributesPerElement || ! readName (attribute))
                    return false;

                skipSpaces();

                if (p == end || *p++ != '=')
                    return false;

                skipSpaces();

                if (p == end || (*p != '"' && *p != '\'') || ! readAttributeValue())
                    return false;
            }
        }

        // Just after the "</".
        bool readEndTag()
        {
            const auto* start = p;

            while (p < end && isNameChar (*p))
                ++p;

            if (open.empty() || std::string_view (start, (size_t) (p - start)) != open.back())
                return false;

            open.pop_back();
            skipSpaces();

            if (p == end || *p != '>')
                return false;

            ++p;
            return true;
        }

        bool readElementTree()
        {
            if (p == end || *p != '<')
                return false;

            ++p;
            bool empty = false;

            if (! readStartTag (empty))
                return false;

            while (! open.empty())
            {
                if (p == end)
                    return false;

                if (*p == '&')
                {
                    ++p;

                    if (! readReference())
                        return false;

                    continue;
                }

                if (*p != '<')
                {
                    ++p;
                    continue;
                }

                if (startsWith (p, end, "<!--"))
                {
                    if (! skipComment())
                        return false;
                }
                else if (startsWith (p, end, "<![CDATA["))
                {
                    p += 9;

                    if (! skipPast ("]]>"))
                        return false;
                }
                else if (startsWith (p, end, "</"))
                {
                    p += 2;

                    if (! readEndTag())
                        return false;
                }
                else
                {
                    ++p;

                    if (! readStartTag (empty))
                        return false;
                }
            }

            return true;
        }
    };

    size_t lengthOfByteOrderMark (const char* bytes, size_t numBytes)
    {
        return numBytes >= 3 && (unsigned char) bytes[0] == 0xef && (unsigned char) bytes[1] == 0xbb
                   && (unsigned char) bytes[2] == 0xbf ? 3 : 0;
    }
}

bool SafeXmlReader::isAcceptable (const char* utf8, size_t numBytes)
{
    if (utf8 == nullptr || numBytes == 0 || numBytes > maximumBytes)
        return false;

    const auto* end = utf8 + numBytes;

    return isStrictUtf8 (utf8, numBytes)
        && containsOnlyXmlCharacters (utf8, end)
        && ! containsDeclarations (utf8, end)
        && XmlShapeCheck (utf8, end).run();
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parse (const void* utf8, size_t numBytes)
{
    const auto* text = static_cast<const char*> (utf8);

    if (text == nullptr)
        return nullptr;

    // Stop at an embedded zero, as a text reader would.
    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, numBytes)))
        numBytes = (size_t) (zero - text);

    const auto bom = lengthOfByteOrderMark (text, numBytes);
    text += bom;
    numBytes -= bom;

    if (! isAcceptable (text, numBytes))
        return nullptr;

    return juce::XmlDocument (juce::String::fromUTF8 (text, (int) numBytes)).getDocumentElement();
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parse (const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    return parse (utf8, std::strlen (utf8));
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parseFile (const juce::File& file)
{
    // Opened first, then checked: a pipe swapped in for the file is refused,
    // never waited on. Everything comes from the one file that was opened.
    juce::MemoryBlock data;

    if (! tavric::platform::readPlainFile (file, maximumBytes, data) || data.isEmpty() || data.getSize() > maximumBytes)
        return nullptr;

    return parse (data.getData(), data.getSize());
}
}
