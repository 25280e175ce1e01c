#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/dom/plugin.h"
#include "core/model/dom/plugin_localization.h"
#include "support/test_support.h"

using namespace tcv;
using dom::plugin::localize_plugin;
using nlohmann::json;

namespace {

class DomPluginLocalization : public ::testing::Test {
protected:
    void SetUp() override
    {
        const json manifest = json::parse(R"({
          "UUID": "com.example.counter", "Name": "Counter", "Author": "Example", "Description": "Counts",
          "URL": "https://example.com", "Version": "1.0", "Category": "Tools",
          "Actions": [
            {"UUID": "com.example.counter.increment", "Name": "Increment", "Tooltip": "Adds one",
             "States": [{"Name": "Zero"}, {"Name": "One"}, {"Name": "Many"}],
             "Encoder": {"TriggerDescription": {"Rotate": "Change", "Push": "Reset"}}},
            {"UUID": "com.example.counter.reset", "Name": "Reset"}
          ]
        })");
        m_plugin = *dom::plugin::pvt::plugin_from_manifest(manifest, m_dir.path(), true);
    }

    void write_locale(const std::filesystem::path &relative, const std::string &text)
    {
        testsupport::write_file(m_dir / relative, text);
    }

    testsupport::TempDir m_dir;
    dom::Plugin m_plugin;
};

const char *const german = R"({
  "Name": "Zähler", "Description": "", "URL": "https://example.de", "Version": "9.9", "Category": "Werkzeuge",
  "com.example.counter.increment": {
    "Name": "Erhöhen", "Tooltip": "Zählt eins dazu",
    "States": [{"Name": "Null"}, {"Image": "x"}],
    "Encoder": {"TriggerDescription": {"Rotate": "Ändern", "Push": "", "Touch": "Tippen"}}
  },
  "Com.Example.Counter.Reset": {"Name": "Zurücksetzen"}
})";

} // namespace

TEST_F(DomPluginLocalization, TakesTextsOfTheLanguage)
{
    write_locale("de.json", german);
    const auto p = localize_plugin(m_plugin, "de");

    EXPECT_EQ(p.locale_file, (m_dir / "de.json").string());
    EXPECT_EQ(p.Name, "Zähler");
    EXPECT_EQ(p.Author, "Example");     // not given
    EXPECT_EQ(p.Description, "Counts"); // given empty
    EXPECT_EQ(p.URL, "https://example.de");
    EXPECT_EQ(p.Version, "1.0");        // never localized
    EXPECT_EQ(p.Category, "Tools");

    const auto &increment = p.Actions[0];
    EXPECT_EQ(increment.Name, "Erhöhen");
    EXPECT_EQ(increment.Tooltip, "Zählt eins dazu");
    EXPECT_EQ(increment.States[0].Name, "Null");
    EXPECT_EQ(increment.States[1].Name, "One"); // the locale state gives no name
    EXPECT_EQ(increment.States[2].Name, "Many");
    using dom::TriggerKind;
    EXPECT_EQ(increment.Encoder->TriggerDescription,
              (std::unordered_map<TriggerKind, std::string>{{TriggerKind::Rotate, "Ändern"}, {TriggerKind::Push, "Reset"}}));

    EXPECT_EQ(p.Actions[1].Name, "Reset"); // a member in mixed case does not match
    EXPECT_EQ(m_plugin.Name, "Counter");   // the input stays as it was
    EXPECT_TRUE(m_plugin.locale_file.empty());
}

TEST_F(DomPluginLocalization, LooksInThePluginFolderBeforeLocales)
{
    write_locale("locales/de.json", R"({"Name": "Aus locales"})");
    auto p = localize_plugin(m_plugin, "de");
    EXPECT_EQ(p.Name, "Aus locales");
    EXPECT_EQ(p.locale_file, (m_dir / "locales" / "de.json").string());

    write_locale("de.json", R"({"Name": "Aus dem Ordner"})");
    p = localize_plugin(m_plugin, "de");
    EXPECT_EQ(p.Name, "Aus dem Ordner");
    EXPECT_EQ(p.locale_file, (m_dir / "de.json").string());
}

TEST_F(DomPluginLocalization, UserLanguageFirstThenEnglish)
{
    write_locale("locales/en.json", R"j({"Name": "Counter (en)", "com.example.counter.reset": {"Tooltip": "Back to zero"}})j");
    // No French file: the record is unchanged, and the caller localizes with "en" as well.
    const auto french = localize_plugin(m_plugin, "fr");
    EXPECT_EQ(french.Name, "Counter");
    EXPECT_TRUE(french.locale_file.empty());
    const auto english = localize_plugin(french, "en");
    EXPECT_EQ(english.Name, "Counter (en)");
    EXPECT_EQ(english.Actions[1].Tooltip, "Back to zero");
}

TEST_F(DomPluginLocalization, UnreadableFilesLeaveTheRecordUnchanged)
{
    write_locale("de.json", R"({"Name": "Kaputt",)");
    auto p = localize_plugin(m_plugin, "de");
    EXPECT_EQ(p.Name, "Counter");
    EXPECT_TRUE(p.locale_file.empty());

    std::filesystem::create_directories(m_dir / "it.json"); // exists, but is a folder
    p = localize_plugin(m_plugin, "it");
    EXPECT_EQ(p.Name, "Counter");
    EXPECT_TRUE(p.locale_file.empty());

    // A JSON array reads as all defaults: nothing changes but the file is recorded.
    write_locale("es.json", R"(["Contador"])");
    p = localize_plugin(m_plugin, "es");
    EXPECT_EQ(p.Name, "Counter");
    EXPECT_EQ(p.Actions[0].Name, "Increment");
    EXPECT_EQ(p.locale_file, (m_dir / "es.json").string());
}
