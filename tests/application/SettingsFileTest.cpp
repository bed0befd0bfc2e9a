/*
 * Exercises SettingsFile's XML settings file under a per-test home: the default document written
 * on first start, reads and writes of single attributes, and the rule that a file that does not
 * parse, or that the parser must not be given, reads as absent and is never rewritten.
 * FakePlatform supplies the date and records fetched URLs, and each test expects to start with no
 * settings folder. Parameterised tables hold the read rules, the one-attribute writes and the
 * parser's depth and size limits. Two tests start the whole application through
 * MainComponentHarness to show that such a file does not stop it.
 */
#include "application/SettingsFile.h"
#include "jobs/FileState.h"
#include "support/FakePlatform.h"
#include "support/MainComponentHarness.h"
#include "support/NamedPipe.h"

#include <gtest/gtest.h>

#include <functional>

namespace tavrel
{
namespace
{

namespace sf = SettingsFile;

juce::File documents()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

// Makes the folder and puts the text in place unchecked, so tests can plant files SettingsFile
// would never write; on failure the ASSERT inside ends only this helper, not the calling test.
void writeSettings (const juce::String& text)
{
    sf::settingsFolder().createDirectory();
    ASSERT_TRUE (sf::settingsFile().replaceWithText (text));
}

TEST (SettingsFile, FirstStartWritesTheDefaultDocument)
{
    test::FakePlatform platform;
    platform.date = { 2026, 347 };

    ASSERT_FALSE (sf::settingsFolder().exists());
    sf::createDefaultIfMissing();
    ASSERT_TRUE (sf::settingsFile().existsAsFile());
    EXPECT_EQ (sf::settingsFolder(), documents().getChildFile ("Olvenic").getChildFile ("Tavrel"));

    const auto text = sf::settingsFile().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";

    const auto root = juce::XmlDocument::parse (text);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "tavrel_settings");
    // ASSERT rather than EXPECT, because children 0 to 2 are dereferenced below.
    ASSERT_EQ (root->getNumChildElements(), 3);

    const auto* fileSettings = root->getChildElement (0);
    EXPECT_EQ (fileSettings->getTagName(), "file_settings");
    ASSERT_EQ (fileSettings->getNumAttributes(), 2);
    EXPECT_EQ (fileSettings->getAttributeName (0), "last_file_import_directory");
    EXPECT_EQ (fileSettings->getAttributeName (1), "last_file_export_directory");
    EXPECT_EQ (fileSettings->getAttributeValue (0), documents().getFullPathName());
    EXPECT_EQ (fileSettings->getAttributeValue (1), documents().getFullPathName());

    const auto* upgrade = root->getChildElement (1);
    EXPECT_EQ (upgrade->getTagName(), "upgrade_status");
    ASSERT_EQ (upgrade->getNumAttributes(), 1);
    // The default marks the update notice as dismissed on the day before the platform date: day
    // 347 gives the code of day 346.
    EXPECT_EQ (upgrade->getStringAttribute ("last_dismissed"), "2026346");

    const auto* eula = root->getChildElement (2);
    EXPECT_EQ (eula->getTagName(), "eula");
    ASSERT_EQ (eula->getNumAttributes(), 1);
    EXPECT_EQ (eula->getStringAttribute ("user_accepted_agreement"), "0");
}

// Day 0 has no day before it in the same year, so the code becomes the previous year times 1000
// plus 999, not that year's real last day.
TEST (SettingsFile, OnTheFirstOfJanuaryLastDismissedIsThePreviousCodeEndingIn999)
{
    test::FakePlatform platform;
    platform.date = { 2027, 0 };
    sf::createDefaultIfMissing();
    EXPECT_EQ (sf::readInteger (sf::upgradeStatusElement, sf::lastDismissedAttribute), 2026999);
}

TEST (SettingsFile, LongAttributeLinesWrapAfterSixtyCharacters)
{
    test::FakePlatform platform;
    sf::createDefaultIfMissing();
    // The Documents path under a temporary HOME is long enough that the two paths cannot share a line.
    ASSERT_GT (documents().getFullPathName().length(), 30);
    const auto text = sf::settingsFile().loadFileAsString();
    // A closing quote followed by CR LF proves that an attribute value ended a line, and the
    // second check proves that the export attribute never follows the import value on the same
    // line.
    EXPECT_TRUE (text.contains ("\"\r\n")) << text;
    EXPECT_FALSE (text.contains ("\" last_file_export_directory")) << text;
}

TEST (SettingsFile, AnExistingFileIsNeverReplaced)
{
    test::FakePlatform platform;
    sf::createDefaultIfMissing();
    ASSERT_TRUE (sf::writeInteger (sf::eulaElement, sf::userAcceptedAgreementAttribute, 1));
    // A second call with the file present, valid or not, leaves it as it is.
    sf::createDefaultIfMissing();
    EXPECT_EQ (sf::readInteger (sf::eulaElement, sf::userAcceptedAgreementAttribute), 1);

    writeSettings ("not xml at all");
    sf::createDefaultIfMissing();
    EXPECT_EQ (sf::settingsFile().loadFileAsString(), "not xml at all");
}

struct ReadCase
{
    const char* name;
    const char* document;   // nullptr: no file at all
    const char* element;
    const char* attribute;
    // nullopt when there is no file or it does not parse; 0 when it parses but the element, the
    // attribute or a number is missing.
    std::optional<int> expected;
};

class SettingsFileRead : public testing::TestWithParam<ReadCase> {};

TEST_P (SettingsFileRead, FollowsTheReadRules)
{
    const auto& c = GetParam();

    if (c.document != nullptr)
        writeSettings (c.document);

    EXPECT_EQ (sf::readInteger (c.element, c.attribute), c.expected);

    if (c.document != nullptr)
        EXPECT_EQ (sf::settingsFile().loadFileAsString(), c.document) << "a read never changes the file";
}

const char* const wellFormed = "<tavrel_settings><upgrade_status last_dismissed=\"2026100\"/><eula user_accepted_agreement=\"1\"/></tavrel_settings>";

// Read rules the table fixes: the root's tag is not checked, only its direct children are
// searched, and the first match wins. Element names match whatever their case, but attribute names
// match only exactly. The value is read as an integer after leading blanks and a sign and stops at
// the first non-digit, so "2026100x" gives 2026100 and letters alone give 0. A value past the int
// range is clamped to 2147483647.
INSTANTIATE_TEST_SUITE_P (SettingsFile, SettingsFileRead, testing::Values (
    ReadCase { "Plain", wellFormed, "eula", "user_accepted_agreement", 1 },
    ReadCase { "DayCode", wellFormed, "upgrade_status", "last_dismissed", 2026100 },
    ReadCase { "NoFile", nullptr, "eula", "user_accepted_agreement", std::nullopt },
    ReadCase { "EmptyFile", "", "eula", "user_accepted_agreement", std::nullopt },
    ReadCase { "NotXml", "settings? no", "eula", "user_accepted_agreement", std::nullopt },
    ReadCase { "Truncated", "<tavrel_settings><eula user_accepted_agreement=\"1\"", "eula", "user_accepted_agreement", std::nullopt },
    ReadCase { "ElementInCapitals", "<tavrel_settings><EULA user_accepted_agreement=\"1\"/></tavrel_settings>", "eula", "user_accepted_agreement", 1 },
    ReadCase { "AttributeInCapitals", "<tavrel_settings><eula USER_ACCEPTED_AGREEMENT=\"1\"/></tavrel_settings>", "eula", "user_accepted_agreement", 0 },
    ReadCase { "FirstOfTwoElementsWins", "<tavrel_settings><eula user_accepted_agreement=\"2\"/><eula user_accepted_agreement=\"3\"/></tavrel_settings>", "eula", "user_accepted_agreement", 2 },
    ReadCase { "MissingElement", "<tavrel_settings><upgrade_status last_dismissed=\"5\"/></tavrel_settings>", "eula", "user_accepted_agreement", 0 },
    ReadCase { "MissingAttribute", "<tavrel_settings><eula/></tavrel_settings>", "eula", "user_accepted_agreement", 0 },
    ReadCase { "NestedElementIsNotADirectChild", "<tavrel_settings><x><eula user_accepted_agreement=\"1\"/></x></tavrel_settings>", "eula", "user_accepted_agreement", 0 },
    ReadCase { "OtherRootTag", "<something_else><eula user_accepted_agreement=\"1\"/></something_else>", "eula", "user_accepted_agreement", 1 },
    ReadCase { "TrailingLetter", "<r><upgrade_status last_dismissed=\"2026100x\"/></r>", "upgrade_status", "last_dismissed", 2026100 },
    ReadCase { "LettersOnly", "<r><upgrade_status last_dismissed=\"abc\"/></r>", "upgrade_status", "last_dismissed", 0 },
    ReadCase { "LeadingBlanks", "<r><upgrade_status last_dismissed=\"  12\"/></r>", "upgrade_status", "last_dismissed", 12 },
    ReadCase { "Signs", "<r><upgrade_status last_dismissed=\"-7\"/><eula user_accepted_agreement=\"+3\"/></r>", "upgrade_status", "last_dismissed", -7 },
    ReadCase { "Overflow", "<r><upgrade_status last_dismissed=\"99999999999999\"/></r>", "upgrade_status", "last_dismissed", 2147483647 }),
    [] (const auto& info) { return std::string (info.param.name); });

struct WriteCase
{
    const char* element;
    const char* attribute;
    juce::String value;
};

class SettingsFileWrite : public testing::TestWithParam<WriteCase> {};

TEST_P (SettingsFileWrite, ChangesOnlyTheOneAttribute)
{
    test::FakePlatform platform;
    platform.date = { 2026, 10 };
    sf::createDefaultIfMissing();

    const auto& c = GetParam();
    ASSERT_TRUE (sf::writeText (c.element, c.attribute, c.value));

    const juce::String docs = documents().getFullPathName();
    const auto expect = [&] (const char* element, const char* attribute, const juce::String& original)
    {
        // Decides whether this attribute must now hold the written value or still the default it
        // had.
        const bool written = juce::String (element) == c.element && juce::String (attribute) == c.attribute;
        EXPECT_EQ (sf::readText (element, attribute), written ? c.value : original) << element << "/" << attribute;
    };

    expect (sf::fileSettingsElement, sf::importDirectoryAttribute, docs);
    expect (sf::fileSettingsElement, sf::exportDirectoryAttribute, docs);
    // A platform date of day 10 makes the default last_dismissed the code of day 9.
    expect (sf::upgradeStatusElement, sf::lastDismissedAttribute, "2026009");
    expect (sf::eulaElement, sf::userAcceptedAgreementAttribute, "0");

    const auto text = sf::settingsFile().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));

    // The attribute keeps its place among the element's attributes.
    const auto root = juce::XmlDocument::parse (text);
    const auto* element = root->getChildByName (c.element);
    ASSERT_NE (element, nullptr);
    EXPECT_GE (element->getNumAttributes(), 1);
    // Only the import attribute's place is checked: it stays at index 0 of file_settings after
    // being rewritten.
    if (juce::String (c.attribute) == sf::importDirectoryAttribute)
        EXPECT_EQ (element->getAttributeName (0), c.attribute);
}

INSTANTIATE_TEST_SUITE_P (SettingsFile, SettingsFileWrite, testing::Values (
    WriteCase { "file_settings", "last_file_import_directory", "/music/in" },
    WriteCase { "file_settings", "last_file_export_directory", "/music/out" },
    WriteCase { "upgrade_status", "last_dismissed", "2126010" },
    WriteCase { "eula", "user_accepted_agreement", "1" }));

// A writer neither repairs nor creates. An empty file, text that is not XML and a valid file
// lacking the eula element all stay byte for byte, and with no file at all none appears; a missing
// attribute on an existing element is still added, as a later test shows.
TEST (SettingsFile, WritersLeaveBadOrIncompleteFilesUnchanged)
{
    for (const char* document : { "", "not xml", "<tavrel_settings><file_settings/></tavrel_settings>" })
    {
        writeSettings (document);
        EXPECT_FALSE (sf::writeInteger (sf::eulaElement, sf::userAcceptedAgreementAttribute, 1));
        EXPECT_EQ (sf::settingsFile().loadFileAsString(), document);
    }

    sf::settingsFile().deleteFile();
    EXPECT_FALSE (sf::writeInteger (sf::eulaElement, sf::userAcceptedAgreementAttribute, 1));
    EXPECT_FALSE (sf::settingsFile().exists());
}

//==============================================================================
// Files the parser cannot take safely: it recurses once per level of nesting and runs out of
// stack tens of thousands of levels down. They read and write as files that do not parse.

juce::String repeated (const char* text, int times)
{
    return juce::String::repeatedString (text, times);
}

/** The agreement accepted, in an eula element around which the elements nest `depth` levels
    deep in all (the root and the element included). */
juce::String nestedDocument (int depth)
{
    // The root and the eula element make two of the levels, so depth 100 puts 98 x elements inside
    // eula.
    const auto inner = depth - 2;
    return "<tavrel_settings><eula user_accepted_agreement=\"1\">" + repeated ("<x>", inner) + repeated ("</x>", inner)
           + "</eula></tavrel_settings>";
}

/** The same accepted agreement, the file padded with a comment to exactly this many bytes. */
juce::String documentOfSize (int bytes)
{
    const juce::String document = "<tavrel_settings><eula user_accepted_agreement=\"1\"/></tavrel_settings>";
    // The 7 covers "<!--" and "-->"; as every character is ASCII, the length in characters is the
    // length in bytes, so documentOfSize (1 << 20) writes exactly 1048576 bytes.
    return document + "<!--" + repeated ("p", bytes - document.length() - 7) + "-->";
}

// Each document is built only when its case runs, so the large strings of the other cases are
// never made; parsed says whether the accepted agreement must read as 1.
struct UnsafeCase
{
    const char* name;
    std::function<juce::String()> document;
    bool parsed;
};

// Lets gtest name a failing case by its name instead of dumping the object's bytes.
void PrintTo (const UnsafeCase& c, std::ostream* os) { *os << c.name; }

class SettingsFileParserLimits : public testing::TestWithParam<UnsafeCase> {};

TEST_P (SettingsFileParserLimits, AFileTheParserCannotTakeReadsAndWritesAsOneThatDoesNotParse)
{
    const auto& c = GetParam();
    const auto document = c.document();
    writeSettings (document);

    EXPECT_EQ (sf::readInteger (sf::eulaElement, sf::userAcceptedAgreementAttribute), c.parsed ? std::optional (1) : std::nullopt);

    if (! c.parsed)
    {
        EXPECT_FALSE (sf::writeInteger (sf::upgradeStatusElement, sf::lastDismissedAttribute, 2026347));
        // EXPECT_TRUE with == prints only the expression on failure, not the documents, some of
        // which are megabytes long.
        EXPECT_TRUE (sf::settingsFile().loadFileAsString() == document) << "the writer left it unchanged";
    }
}

// Limits the table fixes: 100 levels of nesting parse and 101 do not, unclosed elements count as
// nesting, a file of 1 MiB parses and one byte more does not, and a document type declaration is
// refused. Text inside comments, processing instructions, CDATA and attribute values adds no
// depth, and neither do siblings.
INSTANTIATE_TEST_SUITE_P (SettingsFile, SettingsFileParserLimits, testing::Values (
    UnsafeCase { "NestedAHundredDeep", [] { return nestedDocument (100); }, true },
    UnsafeCase { "NestedOneLevelDeeper", [] { return nestedDocument (101); }, false },
    UnsafeCase { "NestedFiftyThousandDeep", [] { return nestedDocument (50000); }, false },
    UnsafeCase { "TwoHundredThousandUnclosedElements",
                 [] { return "<tavrel_settings><eula user_accepted_agreement=\"1\">" + repeated ("<x>", 200000); }, false },
    // Only elements nest: comments, processing instructions, CDATA and quoted values hold
    // none, and siblings stand side by side.
    UnsafeCase { "MarkupThatHoldsNoElements",
                 [] { return "<tavrel_settings><!--" + repeated ("<x>", 200000) + "--><?note " + repeated ("<x>", 1000) + "?>"
                             + "<eula user_accepted_agreement=\"1\" note=\"" + repeated ("<x>", 1000) + "\"/>"
                             + "<data><![CDATA[" + repeated ("<x>", 1000) + "]]></data>"
                             + repeated ("<x/><y></y>", 10000) + "</tavrel_settings>"; },
                 true },
    UnsafeCase { "ADocumentType",
                 [] { return "<!DOCTYPE tavrel_settings [ <!ENTITY deep \"<x><x></x></x>\"> ]>"
                             "<tavrel_settings><eula user_accepted_agreement=\"1\">&deep;</eula></tavrel_settings>"; },
                 false },
    UnsafeCase { "OneMebibyte", [] { return documentOfSize (1 << 20); }, true },
    UnsafeCase { "OneByteMore", [] { return documentOfSize ((1 << 20) + 1); }, false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (SettingsFile, ADeeplyNestedFileStartsTheApplicationAsOneThatDoesNotParse)
{
    // Fifty thousand levels ended every start with a stack overflow.
    test::FakePlatform platform;
    const auto document = "<tavrel_settings><eula user_accepted_agreement=\"1\">" + repeated ("<x>", 200000);
    writeSettings (document);

    // The full start must go on as if the file did not parse: one update check is fetched and the
    // agreement screen appears, so the acceptance inside the file was not taken, and the file
    // stays as written.
    test::MainComponentHarness h (test::MainComponentHarness::unpacedDevice(), test::MainComponentHarness::StartOverlays::shown);

    EXPECT_EQ (platform.fetchedUrls.size(), 1u) << "the update check runs";
    EXPECT_TRUE (h.find<juce::Component> ("eulaScreen").isVisible()) << "the agreement is asked for";
    EXPECT_TRUE (sf::settingsFile().loadFileAsString() == document);
}

TEST (SettingsFile, APipeInItsPlaceReadsAsAFileThatDoesNotParseAndHoldsNoStart)
{
    // Opened, it would hold every start until some program wrote into it.
    test::FakePlatform platform;
    sf::settingsFolder().createDirectory();
    // Puts a named pipe where the settings file belongs; going by the check below, the watchdog
    // reports whether something opened it and waited for a writer.
    const test::NamedPipe pipe (sf::settingsFile());
    const test::PipeWatchdog watchdog (pipe.file());

    EXPECT_EQ (sf::readInteger (sf::eulaElement, sf::userAcceptedAgreementAttribute), std::nullopt);
    EXPECT_FALSE (sf::writeInteger (sf::eulaElement, sf::userAcceptedAgreementAttribute, 1));

    {
        test::MainComponentHarness h (test::MainComponentHarness::unpacedDevice(), test::MainComponentHarness::StartOverlays::shown);
        EXPECT_EQ (platform.fetchedUrls.size(), 1u) << "the update check runs";
        EXPECT_TRUE (h.find<juce::Component> ("eulaScreen").isVisible()) << "the agreement is asked for";
    }

    EXPECT_FALSE (watchdog.releasedAReader()) << "something opened the pipe and waited for a writer";
    EXPECT_TRUE (FileState::of (sf::settingsFile()).isOtherThanRegularFile()) << "still the pipe: no settings file was written in its place";
}

TEST (SettingsFile, AWriterAddsAMissingAttributeAfterTheOthers)
{
    writeSettings ("<tavrel_settings><upgrade_status other=\"x\"/></tavrel_settings>");
    // The existing attribute keeps index 0, and the new one follows it.
    ASSERT_TRUE (sf::writeInteger (sf::upgradeStatusElement, sf::lastDismissedAttribute, 42));
    const auto root = juce::XmlDocument::parse (sf::settingsFile());
    const auto* e = root->getChildElement (0);
    EXPECT_EQ (e->getAttributeName (0), "other");
    EXPECT_EQ (e->getAttributeName (1), "last_dismissed");
    EXPECT_EQ (e->getAttributeValue (1), "42");
}

TEST (SettingsFile, AFolderThatCannotBeCreatedIsNotAnError)
{
    // Documents is a plain file, so nothing can be created under it.
    ASSERT_TRUE (documents().replaceWithText ("in the way"));
    // With the folder impossible to create, createDefaultIfMissing must return leaving no file and
    // without failing, and reads and writes then act as for a missing file.
    sf::createDefaultIfMissing();
    EXPECT_FALSE (sf::settingsFile().exists());
    EXPECT_EQ (sf::readInteger (sf::eulaElement, sf::userAcceptedAgreementAttribute), std::nullopt);
    EXPECT_FALSE (sf::writeInteger (sf::eulaElement, sf::userAcceptedAgreementAttribute, 1));
}

TEST (SettingsFile, DayCodeIsYearTimesThousandPlusZeroBasedDay)
{
    EXPECT_EQ (sf::dayCode ({ 2026, 31 }), 2026031); // 1 February
    EXPECT_EQ (sf::dayCode ({ 2024, 365 }), 2024365);
    // A default-constructed day gives 1900000, the code of day 0 of the default year.
    EXPECT_EQ (sf::dayCode ({}), 1900000);

    // SystemPlatform's today must count the year and the zero-based day as juce::Time does.
    const auto today = SystemPlatform().today();
    const auto now = juce::Time::getCurrentTime();
    EXPECT_EQ (today.year, now.getYear());
    EXPECT_EQ (today.dayOfYear, now.getDayOfYear()); // both count from 0
}

} // namespace
} // namespace tavrel
