#include "SafeXmlReader.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace tavric
{
namespace
{
    bool startsWith (const char* p, const char* end, const char* literal)
    {
        const auto length = std::strlen (literal);
        return (size_t) (end - p) >= length && std::memcmp (p, literal, length) == 0;
    }

    // Just past the terminator, or nullptr when there is none.
    const char* skipPast (const char* p, const char* end, const char* terminator)
    {
        const auto length = std::strlen (terminator);

        for (; p + length <= end; ++p)
            if (std::memcmp (p, terminator, length) == 0)
                return p + length;

        return nullptr;
    }

    bool containsDeclarations (const char* p, const char* end)
    {
        // Case-insensitive on purpose: no variant of these has a place in our files.
        for (; p + 2 <= end; ++p)
        {
            if (p[0] != '<' || p[1] != '!')
                continue;

            const auto rest = juce::String (juce::CharPointer_UTF8 (p + 2),
                                            juce::CharPointer_UTF8 (p + 2 + juce::jmin<size_t> (7, (size_t) (end - p - 2))));

            if (rest.startsWithIgnoreCase ("DOCTYPE") || rest.startsWithIgnoreCase ("ENTITY"))
                return true;
        }

        return false;
    }

    bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // The framework's parser is lenient (it accepts unclosed and mismatched
    // tags) and recurses once per nesting level. This walks the tag structure
    // first: one root element, every tag closed by its own name, nothing but
    // comments and processing instructions around the root, and a bounded depth.
    bool hasSoundStructure (const char* p, const char* end, int maximumDepth)
    {
        std::vector<std::string_view> open;
        bool rootSeen = false;

        while (p < end)
        {
            if (*p != '<')
            {
                if (open.empty() && ! isSpace (*p))
                    return false;

                ++p;
                continue;
            }

            if (startsWith (p, end, "<!--"))
            {
                if ((p = skipPast (p + 4, end, "-->")) == nullptr)
                    return false;
                continue;
            }

            if (startsWith (p, end, "<?"))
            {
                if ((p = skipPast (p + 2, end, "?>")) == nullptr)
                    return false;
                continue;
            }

            if (startsWith (p, end, "<![CDATA["))
            {
                if (open.empty() || (p = skipPast (p + 9, end, "]]>")) == nullptr)
                    return false;
                continue;
            }

            const bool closing = p + 1 < end && p[1] == '/';
            const char* nameStart = p + (closing ? 2 : 1);
            const char* nameEnd = nameStart;

            while (nameEnd < end && ! isSpace (*nameEnd) && *nameEnd != '/' && *nameEnd != '>')
                ++nameEnd;

            if (nameEnd == nameStart)
                return false;

            // Find the end of the tag, stepping over quoted attribute values.
            char quote = 0;
            const char* q = nameEnd;

            for (; q < end; ++q)
            {
                if (*q == '<')
                    return false; // not even inside a value

                if (quote != 0)
                {
                    if (*q == quote)
                        quote = 0;
                }
                else if (*q == '"' || *q == '\'')
                {
                    quote = *q;
                }
                else if (*q == '>')
                {
                    break;
                }
            }

            if (q == end)
                return false;

            const std::string_view name (nameStart, (size_t) (nameEnd - nameStart));

            if (closing)
            {
                if (open.empty() || open.back() != name)
                    return false;

                open.pop_back();
            }
            else if (q[-1] != '/')
            {
                if (open.empty() && rootSeen)
                    return false;

                if ((int) open.size() >= maximumDepth)
                    return false;

                open.push_back (name);
                rootSeen = true;
            }
            else
            {
                if (open.empty() && rootSeen)
                    return false;

                rootSeen = true;
            }

            p = q + 1;
        }

        return rootSeen && open.empty();
    }
}

bool SafeXmlReader::isAcceptable (const char* utf8, size_t numBytes)
{
    if (utf8 == nullptr || numBytes == 0 || numBytes > maximumBytes)
        return false;

    const auto* end = utf8 + numBytes;
    return ! containsDeclarations (utf8, end) && hasSoundStructure (utf8, end, maximumDepth);
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parse (const void* utf8, size_t numBytes)
{
    const auto* text = static_cast<const char*> (utf8);

    // Stop at an embedded zero, as a text reader would.
    if (text != nullptr)
        if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, numBytes)))
            numBytes = (size_t) (zero - text);

    if (! isAcceptable (text, numBytes) || ! juce::CharPointer_UTF8::isValidString (text, (int) numBytes))
        return nullptr;

    const auto asString = juce::String::fromUTF8 (text, (int) numBytes);
    return juce::XmlDocument (asString).getDocumentElement();
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parse (const juce::String& text)
{
    const auto utf8 = text.toRawUTF8();
    return parse (utf8, std::strlen (utf8));
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parseFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return nullptr;

    const auto size = file.getSize();

    if (size <= 0 || size > (juce::int64) maximumBytes)
        return nullptr;

    juce::MemoryBlock data;

    if (! file.loadFileAsData (data) || data.getSize() > maximumBytes)
        return nullptr;

    // Text files may begin with a UTF-8 byte order mark.
    const auto* bytes = static_cast<const char*> (data.getData());
    size_t numBytes = data.getSize();

    if (numBytes >= 3 && (unsigned char) bytes[0] == 0xef && (unsigned char) bytes[1] == 0xbb && (unsigned char) bytes[2] == 0xbf)
    {
        bytes += 3;
        numBytes -= 3;
    }

    return parse (bytes, numBytes);
}
}
