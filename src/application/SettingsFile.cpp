#include "application/SettingsFile.h"

#include <cctype>
#include <limits>

namespace tavrel::SettingsFile
{

namespace
{
    std::unique_ptr<juce::XmlElement> parseSettings()
    {
        const auto file = settingsFile();
        return file.existsAsFile() ? juce::XmlDocument::parse (file) : nullptr;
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
