// Named resource files of actions through the shared resource store, and the image files of states
// and dial displays.

#include <gtest/gtest.h>

#include "action_test_support.h"
#include "actions/core/action0.h"
#include "core/model/resources/resources.h"

using namespace actiontest;

namespace {

class ActionResources : public ::testing::Test {
protected:
    ActionResources()
    {
        m_store = std::make_shared<tcv::resources::Resources>();
        m_store->set_path(m_dir / "store");
        fs::create_directories(m_dir / "store");
        m_store->load();
        m_action = std::make_unique<TCVAction0>(definition("com.example.sound", {"A", "B"}),
                                                stored("com.example.sound", 2), false);
        m_action->setResourceStore(m_store);
        m_action->setAddress(address_at(1, 2));
        m_log.take();
    }

    fs::path file(const std::string &name)
    {
        testsupport::write_file(m_dir / name, "data of " + name);
        return m_dir / name;
    }

    std::string where() const { return "[" + tcv::to_string(m_action->address()) + "]"; }

    testsupport::TempDir m_dir;
    ActionLog m_log;
    std::shared_ptr<tcv::resources::Resources> m_store;
    std::unique_ptr<TCVAction0> m_action;
};

} // namespace

TEST_F(ActionResources, NamesMapToFilesThroughTheStore)
{
    const fs::path sound = file("sound.wav");
    const fs::path cover = file("cover.png");
    ASSERT_TRUE(m_action->setResources({{"file", sound}, {"cover", cover}}));
    EXPECT_EQ(m_action->getResources(), (TCVAction0::ResourceMap{{"file", sound}, {"cover", cover}}));
    EXPECT_EQ(m_action->getResource("file"), sound);

    // The same file is known under the same id.
    const uuids::uuid first = m_action->action().Resources.at("file");
    ASSERT_TRUE(m_action->setResource("again", sound));
    EXPECT_EQ(m_action->action().Resources.at("again"), first);

    ASSERT_TRUE(m_action->setResources({}));
    EXPECT_TRUE(m_action->action().Resources.empty());
    EXPECT_TRUE(m_log.take().empty());
}

TEST_F(ActionResources, FailedLinkLeavesTheNamesAsTheyWere)
{
    const fs::path sound = file("sound.wav");
    ASSERT_TRUE(m_action->setResource("file", sound));
    const auto before = m_action->action().Resources;

    EXPECT_FALSE(m_action->setResources({{"file", "relative/other.wav"}}));
    EXPECT_EQ(m_action->action().Resources, before);
    EXPECT_FALSE(m_action->setResource("cover", "relative.png"));
    EXPECT_EQ(m_action->action().Resources, before);
    EXPECT_EQ(m_log.take(), (std::vector<ActionLog::Record>{
                                {"error", where() + ": linking resource failed: relative/other.wav"},
                                {"error", where() + ": linking resource failed: relative.png"}}));
}

TEST_F(ActionResources, UnknownIdsAreLeftOutOrReported)
{
    const uuids::uuid gone = uuids::random_uuid();
    auto record = stored("com.example.sound");
    record.Resources = {{"file", gone}};
    TCVAction0 action(definition("com.example.sound"), record, false);
    action.setResourceStore(m_store);
    action.setAddress(address_at(1, 2));

    EXPECT_TRUE(action.getResources().empty());
    EXPECT_EQ(action.getResource("file"), fs::path());
    EXPECT_EQ(action.getResource("none"), fs::path());
    EXPECT_EQ(action.getResource(""), fs::path());
    EXPECT_EQ(m_log.take(), (std::vector<ActionLog::Record>{
                                {"warning", where() + ": resource not found: 'file' -> " + uuids::to_string(gone)},
                                {"trace", where() + ": resource not assigned: 'none'"},
                                {"trace", where() + ": invalid resource name: (empty)"}}));
}

TEST_F(ActionResources, UnsettingForgetsTheNameAndKeepsTheFile)
{
    const fs::path sound = file("sound.wav");
    ASSERT_TRUE(m_action->setResource("file", sound));
    const uuids::uuid linked = m_action->action().Resources.at("file");
    m_log.take();

    EXPECT_TRUE(m_action->unsetResource("file"));
    EXPECT_FALSE(m_action->unsetResource("file"));
    EXPECT_FALSE(m_action->unsetResource(""));
    EXPECT_TRUE(fs::exists(sound));
    EXPECT_EQ(m_store->find(linked), sound);
    EXPECT_EQ(m_log.take(), (std::vector<ActionLog::Record>{{"trace", where() + ": unset resource: 'file'"},
                                                            {"trace", where() + ": resource not found: 'file'"},
                                                            {"trace", where() + ": invalid resource name: (empty)"}}));
}

TEST_F(ActionResources, ReleasedStoreIsReportedAndChangesNothing)
{
    ASSERT_TRUE(m_action->setResource("file", file("sound.wav")));
    m_store.reset();
    m_log.take();

    EXPECT_TRUE(m_action->getResources().empty());
    EXPECT_FALSE(m_action->setResource("cover", m_dir / "sound.wav"));
    EXPECT_FALSE(m_action->setResources({}));
    EXPECT_EQ(m_action->getResource("file"), fs::path());
    EXPECT_EQ(m_action->action().Resources.size(), 1U);
    const ActionLog::Record expired{"warning", where() + ": resource store expired"};
    EXPECT_EQ(m_log.take(), (std::vector<ActionLog::Record>(4, expired)));
}

TEST(ActionImages, ResolvingPrefersTheRichestExistingFile)
{
    testsupport::TempDir dir;
    const auto base = [&](const std::string &name, std::vector<std::string> suffixes) {
        for (const auto &suffix : suffixes)
            testsupport::write_file(dir / (name + suffix), "x");
        return (dir / name).string();
    };
    const std::string all = base("all", {".gif", ".svg", "@2x.png", ".png"});
    const std::string pngs = base("pngs", {"@2x.png", ".png"});
    const std::string gif = base("gif", {".gif"});

    EXPECT_EQ(TCVAction0::resolveImagePath(all, true, true), all + ".gif");
    EXPECT_EQ(TCVAction0::resolveImagePath(all, true, false), all + ".svg");
    EXPECT_EQ(TCVAction0::resolveImagePath(pngs, true, false), pngs + "@2x.png");
    EXPECT_EQ(TCVAction0::resolveImagePath(pngs, false, true), pngs + ".png");
    EXPECT_EQ(TCVAction0::resolveImagePath(gif, true, false), "");
    EXPECT_EQ(TCVAction0::resolveImagePath(gif, false, true), gif + ".gif");
    EXPECT_EQ(TCVAction0::resolveImagePath("", true, true), "");
}

TEST(ActionImages, ReplacedStateImageIsDeletedOnlyWhenThePageOwnsIt)
{
    testsupport::TempDir dir;
    FakeHost host;
    ScopedHost installed(host);
    const fs::path own = dir / "Images/own.png";
    const fs::path users = dir / "Pictures/mine.png";
    const fs::path replacement = dir / "Images/new.png";
    for (const auto &path : {own, users, replacement})
        testsupport::write_file(path, "png");
    host.owned_files = {own, replacement};

    auto record = stored("com.example.key", 2);
    record.States[0].Image = own.string();
    record.States[1].Image = users.string();
    TCVAction0 action(definition("com.example.key", {"a", "b"}), record, false);
    std::vector<int> modes;
    QObject::connect(&action, &TCVAction0::iconChanged, [&](int mode) { modes.push_back(mode); });

    EXPECT_EQ(action.stateImagePath(0), own.string());
    EXPECT_TRUE(action.setStateImage(0, own)); // the same path keeps its file
    EXPECT_TRUE(fs::exists(own));
    EXPECT_TRUE(action.setStateImage(0, replacement));
    EXPECT_FALSE(fs::exists(own));
    EXPECT_EQ(action.action().States[0].Image, replacement.string());

    // A file the page does not own survives, even when the image is reset.
    EXPECT_TRUE(action.setStateImage(1, ""));
    EXPECT_TRUE(fs::exists(users));
    EXPECT_EQ(action.action().States[1].Image, "");
    EXPECT_EQ(action.stateImagePath(1), "");

    EXPECT_FALSE(action.setStateImage(2, replacement));
    EXPECT_FALSE(action.setStateImage(-1, replacement));
    EXPECT_EQ(modes, (std::vector<int>{17, 17, 17}));
}

TEST(ActionImages, StateImagePathNeedsAnExistingFile)
{
    auto record = stored("com.example.key");
    record.States[0].Image = "/nonexistent/image.png";
    const TCVAction0 action(definition("com.example.key"), record, false);
    EXPECT_EQ(action.stateImagePath(0), "");
    EXPECT_EQ(action.stateImagePath(1), "");
}

TEST(ActionImages, DialIconAndBackgroundMakeTheDialBlock)
{
    testsupport::TempDir dir;
    FakeHost host;
    ScopedHost installed(host);
    const fs::path oldIcon = dir / "Images/icon.png";
    testsupport::write_file(oldIcon, "png");
    host.owned_files = {oldIcon};

    TCVAction0 action(definition("com.example.dial"), stored("com.example.dial"), false);
    int emitted = 0;
    QObject::connect(&action, &TCVAction0::iconChanged, [&](int mode) { emitted += mode == 17; });

    EXPECT_TRUE(action.setEncoderBackground(dir / "bg.png"));
    ASSERT_TRUE(action.action().Encoder);
    EXPECT_EQ(action.action().Encoder->background, (dir / "bg.png").string());
    EXPECT_EQ(action.action().Encoder->Icon, "");
    EXPECT_FALSE(action.action().Encoder->IconVisible);

    EXPECT_TRUE(action.setEncoderIcon(oldIcon));
    EXPECT_TRUE(action.setEncoderIcon(dir / "Images/other.png"));
    EXPECT_FALSE(fs::exists(oldIcon));
    EXPECT_EQ(action.dialIcon(true), (dir / "Images/other.png").string());
    EXPECT_EQ(action.dialBackground(), (dir / "bg.png").string());
    EXPECT_EQ(emitted, 3);
}

TEST(ActionImages, MultiActionImageFallsBackToStateZero)
{
    testsupport::TempDir dir;
    testsupport::write_file(dir / "zero.png", "png");
    testsupport::write_file(dir / "step.svg", "svg");
    auto def = definition("com.example.multi", {"a", "b", "c"});
    def.States[0].Image = (dir / "zero").string();
    def.States[2].MultiActionImage = (dir / "step").string();
    def.States[2].Image = (dir / "unused").string();
    const TCVAction0 action(def, stored("com.example.multi"), false);

    EXPECT_EQ(action.multiActionImagePath(0, false), (dir / "zero.png").string());
    EXPECT_EQ(action.multiActionImagePath(1, true), (dir / "zero.png").string());
    EXPECT_EQ(action.multiActionImagePath(2, false), (dir / "step.svg").string());
    EXPECT_EQ(action.multiActionImagePath(3, false), "");
}

TEST(ActionImages, PluginImagesComeFromTheDeclaringPluginFolder)
{
    testsupport::TempDir dir;
    tcv::plugins::Storage plugins(tcv::plugins::HostVersions{"12.0.0", "6.10.0"});
    load_plugin(plugins, dir / "user", true, plugin_manifest("com.example.pics", {"com.example.pics.show"}));
    ASSERT_NE(plugins.find_action("com.example.pics.show", true), nullptr);
    testsupport::write_file(dir / "user/com.example.pics.taPlugin/images/key@2x.png", "png");

    FakeHost host;
    ScopedHost installed(host);
    const TCVAction0 declared(definition("com.example.pics.show"), stored("com.example.pics.show"), false);
    const TCVAction0 other(definition("com.example.elsewhere"), stored("com.example.elsewhere"), false);

    EXPECT_EQ(declared.pluginImagePath("images/key", true, false), ""); // no plug-in store yet
    host.plugins = &plugins;
    const std::string found = declared.pluginImagePath("images/key", true, false);
    EXPECT_TRUE(found.ends_with("com.example.pics.taPlugin/images/key@2x.png")) << found;
    EXPECT_EQ(declared.pluginImagePath("images/key", false, false), "");
    EXPECT_EQ(other.pluginImagePath("images/key", true, false), "");
}
