#include <utility>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QThreadPool>

#include "actions/core/action0.h"
#include "core/base/util/temp_paths.h"
#include "core/engine/icons/icon_images.h"
#include "core_queries_support.h"
#include "support/test_support.h"

namespace {

using namespace cqtest;

// A two-state action placed on the first page, as the user interface hands it to the core, which
// prepares pictures in a temporary folder of the test's own.
class CoreImages : public CoreFixture {
protected:
    std::shared_ptr<TCVAction0> action;
    fs::path images_folder;
    fs::path temp;
    fs::path previous_temp;

    void SetUp() override
    {
        CoreFixture::SetUp();
        temp = dir / "tmp";
        fs::create_directories(temp);
        previous_temp = std::exchange(tcv::temp_folder_override, temp);
        auto record = make_action("com.example.pair");
        record.States.resize(2);
        action = std::make_shared<TCVAction0>(record, record, false);
        action->setAddress(at(lib.page0, tcv::Controller::Keypad, 4, 0));
        images_folder = fs::path(core->page_path(lib.page0)) / "Images";
    }

    fs::path picture(const std::string &name, QColor color, QSize size = {40, 40})
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(color);
        const fs::path file = dir / name;
        EXPECT_TRUE(image.save(QString::fromStdString(file.string())));
        return file;
    }

    void TearDown() override
    {
        QThreadPool::globalInstance()->waitForDone();
        tcv::temp_folder_override = previous_temp;
        CoreFixture::TearDown();
    }

    fs::path state_image(int state) const { return action->stateImagePath(state); }

    // Three 30-pixel frames (red, green, blue), written byte by byte so that no imaging module is
    // needed: every two pixels a clear code keeps the LZW codes at three bits.
    fs::path spinning_gif()
    {
        const fs::path gif = dir / "spin.gif";
        const auto made = testsupport::run_python(R"(
import sys, struct
side = 30
def lzw(pixels):
    codes = []
    for i in range(0, len(pixels), 2):
        codes.append(4)
        codes.extend(pixels[i:i + 2])
    codes.append(5)
    out, acc, bits = bytearray(), 0, 0
    for c in codes:
        acc |= c << bits
        bits += 3
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    if bits:
        out.append(acc & 0xFF)
    data = bytearray([2])
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        data += bytes([len(chunk)]) + chunk
    return data + b"\x00"
gif = bytearray(b"GIF89a" + struct.pack("<HHBBB", side, side, 0xF1, 0, 0))
gif += bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0])
gif += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
for colour in (0, 1, 2):
    gif += b"\x21\xF9\x04\x04" + struct.pack("<H", 8) + b"\x00\x00"
    gif += b"\x2C" + struct.pack("<HHHHB", 0, 0, side, side, 0)
    gif += lzw([colour] * (side * side))
gif += b"\x3B"
open(sys.argv[1], "wb").write(gif)
)",
                                                  {gif.string()});
        EXPECT_EQ(made.exit_code, 0) << made.err;
        return gif;
    }

    // The picture in the file, whatever its name says it holds.
    static QImage read_image(const fs::path &file)
    {
        QImageReader reader(QString::fromStdString(file.string()));
        reader.setDecideFormatFromContent(true);
        return reader.read();
    }

    // Runs the event loop until the action asks for a redraw after the given count of them.
    bool redrawn_after(std::size_t count)
    {
        return testsupport::wait_until([&] { return redraws.size() > count; });
    }

    // Settings stores and redraw requests of the action, counted.
    int settings_stored = 0;
    std::vector<int> redraws;
    void count_signals()
    {
        QObject::connect(action.get(), &TCVAction0::actionChanged, [this] { ++settings_stored; });
        QObject::connect(action.get(), &TCVAction0::iconChanged, [this](int mode) { redraws.push_back(mode); });
    }
};

TEST_F(CoreImages, CustomIconIsStoredForThePageAndDerivesTheSecondStateUnlessItIsTheUsers)
{
    count_signals();
    ASSERT_TRUE(core->set_custom_icon(action, 0, picture("red.png", Qt::red)));
    EXPECT_EQ(state_image(0).parent_path(), images_folder);
    EXPECT_EQ(QImage(QString::fromStdString(state_image(0).string())).size(), QSize(72, 72));
    const fs::path derived = state_image(1);
    ASSERT_FALSE(derived.empty());
    EXPECT_EQ(derived.parent_path(), images_folder);
    EXPECT_TRUE(tcv::is_auto_generated_image(derived));
    EXPECT_EQ(settings_stored, 1);

    // A new first image replaces a generated second one...
    ASSERT_TRUE(core->set_custom_icon(action, 0, picture("green.png", Qt::green)));
    EXPECT_NE(state_image(1), derived);
    EXPECT_TRUE(tcv::is_auto_generated_image(state_image(1)));

    // ...but never the user's own.
    ASSERT_TRUE(core->set_custom_icon(action, 1, picture("blue.png", Qt::blue)));
    const fs::path users = state_image(1);
    EXPECT_FALSE(tcv::is_auto_generated_image(users));
    ASSERT_TRUE(core->set_custom_icon(action, 0, picture("white.png", Qt::white)));
    EXPECT_EQ(state_image(1), users);
}

TEST_F(CoreImages, ResettingTheFirstStateResetsOnlyAGeneratedSecondState)
{
    ASSERT_TRUE(core->set_custom_icon(action, 0, picture("red.png", Qt::red)));
    core->reset_action_image(action, 0);
    EXPECT_TRUE(state_image(0).empty());
    EXPECT_TRUE(state_image(1).empty());

    ASSERT_TRUE(core->set_custom_icon(action, 0, picture("red.png", Qt::red)));
    ASSERT_TRUE(core->set_custom_icon(action, 1, picture("blue.png", Qt::blue)));
    core->reset_action_image(action, 0);
    EXPECT_TRUE(state_image(0).empty());
    EXPECT_FALSE(state_image(1).empty());
}

TEST_F(CoreImages, GeneratedImageOfAStateIsMarked)
{
    ASSERT_TRUE(core->set_action_image(action, 1, picture("gen.png", Qt::yellow)));
    EXPECT_EQ(state_image(1).parent_path(), images_folder);
    EXPECT_TRUE(tcv::is_auto_generated_image(state_image(1)));
    // No third state: refused before anything reaches the page's folder.
    const auto files_before = std::distance(fs::directory_iterator(images_folder), fs::directory_iterator());
    EXPECT_FALSE(core->set_action_image(action, 2, picture("gen.png", Qt::yellow)));
    EXPECT_FALSE(core->set_custom_icon(action, -1, picture("gen.png", Qt::yellow)));
    EXPECT_EQ(std::distance(fs::directory_iterator(images_folder), fs::directory_iterator()), files_before);
}

TEST_F(CoreImages, UnreadablePicturesAreRefusedAndTheActionKeepsItsImages)
{
    ASSERT_TRUE(core->set_custom_icon(action, 0, picture("red.png", Qt::red)));
    const fs::path kept = state_image(0);
    const fs::path garbage = dir / "garbage.png";
    testsupport::write_file(garbage, "not a picture");

    EXPECT_FALSE(core->set_custom_icon(action, 0, garbage));
    EXPECT_FALSE(core->set_custom_icon(action, 0, dir / "missing.png"));
    EXPECT_FALSE(core->set_action_image(action, 0, garbage));
    EXPECT_EQ(state_image(0), kept);

    QBuffer junk;
    junk.setData("junk");
    EXPECT_FALSE(core->set_feedback_background(action, &junk, {100, 50}));
    EXPECT_FALSE(core->set_feedback_icon(action, nullptr, {48, 48}));
    EXPECT_FALSE(core->set_custom_icon(nullptr, 0, garbage));
}

TEST_F(CoreImages, FeedbackBackgroundAndIconAreFittedStoredAndReset)
{
    QImage wide(200, 50, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    wide.save(&stream, "PNG");
    stream.seek(0);

    count_signals();
    ASSERT_TRUE(core->set_feedback_background(action, &stream, {100, 50}));
    const fs::path background = action->action().Encoder->background;
    EXPECT_EQ(background.parent_path(), images_folder);
    EXPECT_EQ(QImage(QString::fromStdString(background.string())).size(), QSize(100, 50));
    stream.seek(0);
    ASSERT_TRUE(core->set_feedback_icon(action, &stream, {48, 48}));
    EXPECT_EQ(fs::path(action->action().Encoder->Icon).parent_path(), images_folder);
    EXPECT_EQ(settings_stored, 2);

    core->reset_feedback_background(action);
    core->reset_feedback_icon(action);
    EXPECT_TRUE(action->action().Encoder->background.empty());
    EXPECT_TRUE(action->action().Encoder->Icon.empty());
    EXPECT_EQ(settings_stored, 4);
}

TEST_F(CoreImages, AnimatedIconShowsItsFirstFrameThenBecomesTheAnimationInPlace)
{
    const fs::path gif = spinning_gif();
    count_signals();
    ASSERT_TRUE(core->set_custom_icon(action, 0, gif));
    const fs::path still = state_image(0);
    ASSERT_EQ(still.parent_path(), images_folder);
    EXPECT_EQ(still.extension(), ".webp");
    EXPECT_EQ(settings_stored, 1);
    // Until the event loop turns, the file is the still of the first frame.
    const QImage shown = read_image(still);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::red));
    const auto before = redraws.size();

    // The conversion runs off this thread; its result arrives through the event loop.
    ASSERT_TRUE(redrawn_after(before));
    EXPECT_EQ(state_image(0), still);
    QFile converted(QString::fromStdString(still.string()));
    ASSERT_TRUE(converted.open(QIODevice::ReadOnly));
    const QByteArray head = converted.read(16);
    EXPECT_TRUE(head.startsWith("RIFF") && head.mid(8, 4) == "WEBP") << head.toHex().toStdString();
    EXPECT_EQ(redraws.back(), 17);
    // Nothing prepared on the way is left in the temporary folder.
    EXPECT_TRUE(fs::is_empty(temp));
}

// A conversion cut off half-way leaves a broken file: the still stays in its place.
TEST_F(CoreImages, AnimationThatArrivesBrokenLeavesTheStillInPlace)
{
    const fs::path gif = spinning_gif();
    count_signals();
    ASSERT_TRUE(core->set_custom_icon(action, 0, gif));
    const fs::path still = state_image(0);
    const auto before = redraws.size();

    // The conversion has ended, but its result reaches the core only when the event loop turns.
    QThreadPool::globalInstance()->waitForDone();
    for (const auto &entry : fs::recursive_directory_iterator(temp))
        if (entry.is_regular_file())
            testsupport::write_file(entry.path(), "RIFF and no more");
    ASSERT_TRUE(redrawn_after(before));

    EXPECT_EQ(state_image(0), still);
    const QImage shown = read_image(still);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::red));
    EXPECT_TRUE(fs::is_empty(temp));
}

} // namespace
