#include "application/SettingsFile.h"

#include "jobs/FileState.h"

#include <cctype>
#include <cstring>
#include <limits>

namespace tavrel::SettingsFile
{

namespace
{
    // The file the application writes holds four values and nests two levels deep. The
    // framework's parser recurses once per level and runs out of stack some tens of thousands
    // of levels down, so a file it cannot take safely is not parsed at all: it reads as a file
    // that does not parse, and every reader and writer falls back as for one.
    constexpr juce::int64 maximumFileBytes = 1 << 20;
    constexpr int maximumDepth = 100;

    bool startsWith (const char* text, const char* prefix)
    {
        return std::strncmp (text, prefix, std::strlen (prefix)) == 0;
    }

    /** Just past the first `terminator` from `text` on, or the end of the text. */
    const char* past (const char* text, const char* terminator)
    {
        const auto* found = std::strstr (text, terminator);
        return found != nullptr ? found + std::strlen (terminator) : text + std::strlen (text);
    }

    /** Just past a start tag whose name begins at `text`: at its first '>' outside a quoted
        attribute value. Tells whether the tag closes itself ("/>"). */
    const char* pastStartTag (const char* text, bool& closesItself)
    {
        for (char quote = 0; *text != 0; ++text)
        {
            if (quote != 0)
                quote = (*text == quote) ? 0 : quote;
            else if (*text == '"' || *text == '\'')
                quote = *text;
            else if (*text == '>')
                break;
        }

        closesItself = *text == '>' && text[-1] == '/';
        return *text != 0 ? text + 1 : text;
    }

    /** Whether the parser takes the text without running out of stack: its elements, read as
        the parser reads them (comments, processing instructions, CDATA and quoted values hold
        none), nest no deeper than maximumDepth, and it declares no document type, whose
        entities the parser reads as elements wherever they are used (from this file or another
        it names), so that their depth cannot be told before parsing. */
    bool parserTakesSafely (const char* text)
    {
        int depth = 0;

        while (*text != 0)
        {
            if (*text != '<')
                ++text;
            else if (startsWith (text, "<!DOCTYPE"))
                return false;
            else if (startsWith (text, "<!--"))
                text = past (text + 4, "-->");
            else if (startsWith (text, "<?"))
                text = past (text + 2, "?>");
            else if (startsWith (text, "<![CDATA["))
                text = past (text + 9, "]]>");
            else if (startsWith (text, "</"))
            {
                --depth;
                text = past (text + 2, ">");
            }
            else
            {
                if (++depth > maximumDepth)
                    return false;

                bool closesItself = false;
                text = pastStartTag (text + 1, closesItself);
                depth -= closesItself ? 1 : 0;
            }
        }

        return true;
    }

    std::unique_ptr<juce::XmlElement> parseSettings()
    {
        const auto file = settingsFile();

        // A pipe in the file's place would hold every start until some program wrote into it.
        const auto state = FileState::of (file);

        if (! state.isRegularFile() || state.size > maximumFileBytes)
            return nullptr;

        if (! parserTakesSafely (file.loadFileAsString().toRawUTF8()))
            return nullptr;

        return juce::XmlDocument::parse (file);
    }

    // getChildByName also ignores case but asserts when the case differs.
    juce::XmlElement* findElement (juce::XmlElement& root, const juce::String& name)
    {
        for (auto* child : root.getChildIterator())
            if (child->getTagName().equalsIgnoreCase (name))
                return child;

        return nullptr;
    }

    bool writeDocument (const juce::XmlElement& root)
    {
        // The framework's default text format: XML declaration (UTF-8), attributes wrapped at
        // 60 characters, CR LF line ends.
        return root.writeTo (settingsFile(), juce::XmlElement::TextFormat());
    }
}

juce::File settingsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Olvenic/Tavrel");
}

juce::File settingsFile()
{
    return settingsFolder().getChildFile ("settings.xml");
}

juce::File fileAtAbsolutePath (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

int dayCode (const LocalDate& date) noexcept
{
    return date.year * 1000 + date.dayOfYear;
}

int todayDayCode()
{
    return dayCode (Platform::current().today());
}

void createDefaultIfMissing()
{
    const auto folder = settingsFolder();

    if (! folder.isDirectory() && ! folder.createDirectory())
        return;

    if (settingsFile().exists())
        return;

    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName();

    juce::XmlElement root ("tavrel_settings");
    auto* fileSettings = root.createNewChildElement (fileSettingsElement);
    fileSettings->setAttribute (importDirectoryAttribute, documents);
    fileSettings->setAttribute (exportDirectoryAttribute, documents);
    // One day before today, so the update check runs on the first day.
    root.createNewChildElement (upgradeStatusElement)->setAttribute (lastDismissedAttribute, todayDayCode() - 1);
    root.createNewChildElement (eulaElement)->setAttribute (userAcceptedAgreementAttribute, 0);
    writeDocument (root);
}

std::optional<juce::String> readText (const juce::String& element, const juce::String& attribute)
{
    const auto root = parseSettings();

    if (root == nullptr)
        return std::nullopt;

    if (auto* e = findElement (*root, element))
        return e->getStringAttribute (attribute);

    return juce::String();
}

std::optional<int> readInteger (const juce::String& element, const juce::String& attribute)
{
    if (const auto text = readText (element, attribute))
        return parseLeadingInteger (*text);

    return std::nullopt;
}

bool writeText (const juce::String& element, const juce::String& attribute, const juce::String& value)
{
    const auto root = parseSettings();

    if (root == nullptr)
        return false;

    auto* e = findElement (*root, element);

    if (e == nullptr)
        return false;

    e->setAttribute (attribute, value);
    return writeDocument (*root);
}

bool writeInteger (const juce::String& element, const juce::String& attribute, int value)
{
    return writeText (element, attribute, juce::String (value));
}

int parseLeadingInteger (const juce::String& text) noexcept
{
    auto p = text.getCharPointer();

    while (*p != 0 && *p < 128 && std::isspace ((int) *p))
        ++p;

    bool negative = false;

    if (*p == '+' || *p == '-')
    {
        negative = (*p == '-');
        ++p;
    }

    long long magnitude = 0;
    constexpr long long limit = (long long) std::numeric_limits<int>::max() + 1;

    for (; *p >= '0' && *p <= '9'; ++p)
        magnitude = std::min (limit, magnitude * 10 + (*p - '0'));

    const long long result = negative ? -magnitude : std::min (magnitude, limit - 1);
    return (int) std::max<long long> (result, std::numeric_limits<int>::min());
}

} // namespace tavrel::SettingsFile
