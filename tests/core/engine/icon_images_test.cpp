#include "core/engine/icons/icon_images.h"

#include <cstdint>
#include <string>
#include <vector>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <gtest/gtest.h>

#include "core/base/util/temp_paths.h"
#include "core/base/util/webp_animation_reader.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

const QString marker_key = QStringLiteral("Description");
const QString marker_text = QStringLiteral("Tactiva: auto-generated");

QString qpath(const fs::path &path)
{
    return QString::fromStdString(path.string());
}

QImage solid(QSize size, QColor color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

QByteArray png_bytes(const QImage &image, const QString &key = {}, const QString &text = {})
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!key.isEmpty())
        writer.setText(key, text);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

void put16(std::string &out, unsigned value)
{
    out += char(value & 0xff);
    out += char((value >> 8) & 0xff);
}

void put32(std::string &out, unsigned value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

// An animated GIF with one solid frame per colour (at most four). The pixel data is LZW with a
// clear code before every pixel, so the code width never grows past three bits.
std::string gif_bytes(QSize size, const std::vector<QColor> &frames)
{
    std::string out = "GIF89a";
    put16(out, size.width());
    put16(out, size.height());
    out += char(0x91); // global colour table of 4 entries
    out += '\0';
    out += '\0';
    for (int i = 0; i < 4; ++i) {
        const QColor c = i < int(frames.size()) ? frames[i] : QColor(Qt::black);
        out += char(c.red());
        out += char(c.green());
        out += char(c.blue());
    }
    out += "\x21\xff\x0bNETSCAPE2.0\x03\x01";
    put16(out, 0);
    out += '\0';
    for (size_t index = 0; index < frames.size(); ++index) {
        out += "\x21\xf9\x04\x04";
        put16(out, 10);
        out += '\0';
        out += '\0';
        out += ',';
        put16(out, 0);
        put16(out, 0);
        put16(out, size.width());
        put16(out, size.height());
        out += '\0';
        out += '\x02';

        std::string data;
        std::uint32_t bits = 0;
        int count = 0;
        const auto put_code = [&](unsigned code) {
            bits |= code << count;
            count += 3;
            while (count >= 8) {
                data += char(bits & 0xff);
                bits >>= 8;
                count -= 8;
            }
        };
        for (int p = 0; p < size.width() * size.height(); ++p) {
            put_code(4);
            put_code(unsigned(index));
        }
        put_code(5);
        if (count > 0)
            data += char(bits & 0xff);
        for (size_t at = 0; at < data.size(); at += 255) {
            const std::string block = data.substr(at, 255);
            out += char(block.size());
            out += block;
        }
        out += '\0';
    }
    out += ';';
    return out;
}

// An icon container holding PNG-coded square images of the given sides and colours, in order.
std::string ico_bytes(const std::vector<std::pair<int, QColor>> &images)
{
    std::string out;
    put16(out, 0);
    put16(out, 1);
    put16(out, unsigned(images.size()));
    std::vector<QByteArray> payloads;
    for (const auto &[side, color] : images)
        payloads.push_back(png_bytes(solid(QSize(side, side), color)));
    unsigned offset = 6 + 16 * unsigned(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const int side = images[i].first;
        out += char(side >= 256 ? 0 : side);
        out += char(side >= 256 ? 0 : side);
        out += '\0';
        out += '\0';
        put16(out, 1);
        put16(out, 32);
        put32(out, unsigned(payloads[i].size()));
        put32(out, offset);
        offset += unsigned(payloads[i].size());
    }
    for (const QByteArray &payload : payloads)
        out += payload.toStdString();
    return out;
}

// Text chunks of a PNG as "type:key|text" lines, read by Python's own parsing of the chunks.
std::string png_text_chunks(const fs::path &file)
{
    const auto result = testsupport::run_python(R"(
import struct, sys
d = open(sys.argv[1], 'rb').read()
assert d[:8] == b'\x89PNG\r\n\x1a\n'
i = 8
while i < len(d):
    n, t = struct.unpack('>I4s', d[i:i + 8])
    if t in (b'tEXt', b'zTXt', b'iTXt'):
        print(t.decode() + ':' + d[i + 8:i + 8 + n].decode('latin-1').replace('\0', '|'))
    i += 12 + n
)",
                                                {file.string()});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return result.out;
}

bool near(QColor actual, QColor expected, int tolerance = 3)
{
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance &&
           std::abs(actual.alpha() - expected.alpha()) <= tolerance;
}

class IconImages : public ::testing::Test {
protected:
    void SetUp() override { tcv::temp_folder_override = m_dir / "tmp"; }
    void TearDown() override { tcv::temp_folder_override.clear(); }

    fs::path fixture(const std::string &name, std::string_view bytes)
    {
        const fs::path file = m_dir / "in" / name;
        testsupport::write_file(file, bytes);
        return file;
    }
    fs::path png_fixture(const std::string &name, const QImage &image, const QString &key = {},
                         const QString &text = {})
    {
        return fixture(name, png_bytes(image, key, text).toStdString());
    }
    fs::path temp_root() const { return m_dir / "tmp"; }

    testsupport::TempDir m_dir;
};

TEST_F(IconImages, MarkedPngIsNewFileWithExactlyTheMarkerChunk)
{
    const fs::path file = tcv::write_auto_generated_image(solid(QSize(10, 10), Qt::red));
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.parent_path().parent_path(), temp_root());
    EXPECT_EQ(file.parent_path().filename().string().size(), 36u);
    EXPECT_EQ(file.extension(), ".png");
    EXPECT_EQ(file.stem().string().size(), 36u);
    EXPECT_EQ(QString::fromStdString(file.stem().string()).toLower().toStdString(), file.stem().string());
    EXPECT_EQ(png_text_chunks(file), "tEXt:Description|Tactiva: auto-generated\n");
    EXPECT_TRUE(tcv::is_auto_generated_image(file));

    const fs::path other = tcv::write_auto_generated_image(solid(QSize(10, 10), Qt::red));
    EXPECT_NE(other.parent_path(), file.parent_path());
}

TEST_F(IconImages, OnlyTheExactMarkerCountsAsGenerated)
{
    const QImage image = solid(QSize(8, 8), Qt::green);
    const struct {
        const char *name;
        fs::path file;
    } cases[] = {
        {"missing file", m_dir / "nothing.png"},
        {"no text", png_fixture("plain.png", image)},
        {"text differs in case", png_fixture("case.png", image, marker_key, "tactiva: auto-generated")},
        {"other key", png_fixture("key.png", image, "Comment", marker_text)},
        {"not an image", fixture("text.png", "Description: Tactiva: auto-generated")},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(tcv::is_auto_generated_image(c.file)) << c.name;
}

TEST_F(IconImages, IconsFromStillImagesAreSquareAndCentred)
{
    const struct {
        QSize input;
        int side;
        QRect picture; // where the picture lands on the icon
    } cases[] = {
        {QSize(1000, 500), 288, QRect(0, 72, 288, 144)},
        {QSize(50, 50), 72, QRect(11, 11, 50, 50)},
        {QSize(300, 300), 288, QRect(0, 0, 288, 288)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input.width());
        const fs::path source = png_fixture("still.png", solid(c.input, Qt::blue));
        const fs::path icon = tcv::prepare_icon_file(source);
        ASSERT_EQ(icon.extension(), ".png");
        const QImage result(qpath(icon));
        ASSERT_EQ(result.size(), QSize(c.side, c.side));
        const QRect r = c.picture;
        for (QPoint inside : {r.topLeft(), r.bottomRight(), r.center()})
            EXPECT_TRUE(near(result.pixelColor(inside), QColor(Qt::blue))) << inside.x() << "," << inside.y();
        for (QPoint outside : {r.topLeft() - QPoint(1, 1), r.bottomRight() + QPoint(1, 1)}) {
            if (result.rect().contains(outside)) {
                EXPECT_EQ(result.pixelColor(outside).alpha(), 0) << outside.x() << "," << outside.y();
            }
        }
        EXPECT_FALSE(tcv::is_auto_generated_image(icon));
    }
}

TEST_F(IconImages, IconsDoNotInheritTheSourceText)
{
    // A generated 144 x 144 image is kept as it is by the fitting; used as a custom icon it is
    // the user's own picture from then on.
    const fs::path source = png_fixture("marked.png", solid(QSize(144, 144), Qt::red), marker_key, marker_text);
    ASSERT_TRUE(tcv::is_auto_generated_image(source));
    const fs::path icon = tcv::prepare_icon_file(source);
    ASSERT_FALSE(icon.empty());
    EXPECT_EQ(QImage(qpath(icon)).size(), QSize(144, 144));
    EXPECT_FALSE(tcv::is_auto_generated_image(icon));
    EXPECT_EQ(png_text_chunks(icon), "");

    QImage annotated = solid(QSize(5, 5), Qt::red);
    annotated.setText("Author", "someone");
    EXPECT_EQ(png_text_chunks(tcv::write_png_image(annotated, {}, {})), "");
}

TEST_F(IconImages, IconContainerYieldsTheFirstImageAbove143Pixels)
{
    if (!QImageReader::supportedImageFormats().contains("ico"))
        GTEST_SKIP() << "Qt's icon container plug-in is not installed";
    const struct {
        const char *name;
        std::vector<std::pair<int, QColor>> images;
        int side;
        QColor color;
    } cases[] = {
        {"first above 143", {{16, Qt::red}, {32, Qt::green}, {128, Qt::yellow}, {256, Qt::blue}, {512, Qt::magenta}},
         144, Qt::blue},
        {"no later larger one", {{16, Qt::red}, {200, Qt::blue}, {256, Qt::magenta}}, 144, Qt::blue},
        {"largest when none above 143", {{16, Qt::red}, {64, Qt::green}, {32, Qt::blue}}, 72, Qt::green},
        {"first of equal ones", {{64, Qt::red}, {64, Qt::green}}, 72, Qt::red},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = fixture("multi.ico", ico_bytes(c.images));
        EXPECT_FALSE(tcv::is_animated_image(source));
        const fs::path icon = tcv::prepare_icon_file(source);
        ASSERT_EQ(icon.extension(), ".png");
        const QImage result(qpath(icon));
        EXPECT_EQ(result.size(), QSize(c.side, c.side));
        EXPECT_TRUE(near(result.pixelColor(c.side / 2, c.side / 2), c.color));
        // Qt's container reader tags what it decodes; none of that reaches the icon.
        EXPECT_EQ(png_text_chunks(icon), "");
    }
}

TEST_F(IconImages, AnimatedGifBecomesAnimatedWebp)
{
    const fs::path gif = fixture("anim.gif", gif_bytes(QSize(100, 50), {Qt::red, Qt::blue}));
    ASSERT_EQ(QImage(qpath(gif)).pixelColor(5, 5), QColor(Qt::red)) << "fixture is not a valid GIF";
    EXPECT_TRUE(tcv::is_animated_image(gif));
    EXPECT_FALSE(tcv::is_animated_image(fixture("one.gif", gif_bytes(QSize(10, 10), {Qt::red}))));

    const fs::path webp = tcv::prepare_icon_file(gif);
    ASSERT_EQ(webp.extension(), ".webp");
    QFile file(qpath(webp));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto frames = tcv::webp_detail::open_animation_reader(file);
    ASSERT_TRUE(frames);
    EXPECT_EQ(frames->imageCount(), 2);
    EXPECT_EQ(frames->size(), QSize(72, 72));

    // The icons stored for animations are themselves recognised and can be shaded.
    EXPECT_TRUE(tcv::is_animated_image(webp));
    const fs::path shaded = tcv::make_shaded_state_image(webp);
    EXPECT_TRUE(tcv::is_auto_generated_image(shaded));
    EXPECT_EQ(QImage(qpath(shaded)).size(), QSize(72, 72));
}

TEST_F(IconImages, AnimationPlaceholderIsTheFirstFrameAsPngUnderAWebpName)
{
    const fs::path gif = fixture("anim.gif", gif_bytes(QSize(100, 50), {Qt::red, Qt::blue}));
    const fs::path placeholder = tcv::make_animation_placeholder(gif);
    ASSERT_EQ(placeholder.extension(), ".webp");
    EXPECT_EQ(testsupport::read_file(placeholder).substr(0, 4), "\x89PNG");
    const QImage image(qpath(placeholder));
    EXPECT_EQ(image.size(), QSize(72, 72));
    EXPECT_TRUE(near(image.pixelColor(36, 36), QColor(Qt::red)));
    EXPECT_FALSE(fs::exists(fs::path(placeholder).replace_extension(".png")));

    EXPECT_TRUE(tcv::make_animation_placeholder(fixture("junk.gif", "not a picture")).empty());
}

TEST_F(IconImages, SvgIsRenderedIntoThe144BoxAndNeverAnimated)
{
    const fs::path svg = fixture("wide.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50"
viewBox="0 0 100 50"><rect width="100" height="50" fill="#0000ff"/></svg>)");
    EXPECT_FALSE(tcv::is_animated_image(svg));
    const QImage icon(qpath(tcv::prepare_icon_file(svg)));
    ASSERT_EQ(icon.size(), QSize(144, 144));
    EXPECT_TRUE(near(icon.pixelColor(72, 40), QColor(Qt::blue)));
    EXPECT_TRUE(near(icon.pixelColor(72, 103), QColor(Qt::blue)));
    EXPECT_EQ(icon.pixelColor(72, 30).alpha(), 0);
    EXPECT_EQ(icon.pixelColor(72, 113).alpha(), 0);
}

TEST_F(IconImages, ShadedStateImageDarkensAlongTheDiagonalAndStaysMarked)
{
    QImage white(QSize(100, 100), QImage::Format_RGB32);
    white.fill(Qt::white);
    const fs::path source = png_fixture("white.png", white);

    const fs::path once = tcv::make_shaded_state_image(source);
    ASSERT_TRUE(tcv::is_auto_generated_image(once));
    const QImage shaded(qpath(once));
    // (70,70,70) at 110/255 and black at 130/255 over white.
    EXPECT_TRUE(near(shaded.pixelColor(0, 0), QColor(175, 175, 175)));
    EXPECT_TRUE(near(shaded.pixelColor(99, 99), QColor(125, 125, 125)));

    const fs::path twice = tcv::make_shaded_state_image(once);
    EXPECT_TRUE(tcv::is_auto_generated_image(twice));
    EXPECT_LT(QImage(qpath(twice)).pixelColor(0, 0).red(), shaded.pixelColor(0, 0).red());

    EXPECT_TRUE(tcv::make_shaded_state_image(m_dir / "missing.png").empty());
}

TEST_F(IconImages, FittedImageIsCentredOnATransparentCanvasOfTheSize)
{
    QByteArray bytes = png_bytes(solid(QSize(100, 50), Qt::blue));
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    const fs::path file = tcv::write_fitted_image(&stream, QSize(40, 40));
    const QImage fitted(qpath(file));
    ASSERT_EQ(fitted.size(), QSize(40, 40));
    EXPECT_TRUE(near(fitted.pixelColor(20, 10), QColor(Qt::blue)));
    EXPECT_TRUE(near(fitted.pixelColor(20, 29), QColor(Qt::blue)));
    EXPECT_EQ(fitted.pixelColor(20, 9).alpha(), 0);
    EXPECT_EQ(fitted.pixelColor(20, 30).alpha(), 0);
    EXPECT_FALSE(tcv::is_auto_generated_image(file));

    QByteArray junk("not an image");
    QBuffer unreadable(&junk);
    unreadable.open(QIODevice::ReadOnly);
    EXPECT_TRUE(tcv::write_fitted_image(&unreadable, QSize(40, 40)).empty());
    EXPECT_TRUE(tcv::write_fitted_image(nullptr, QSize(40, 40)).empty());
}

TEST_F(IconImages, DialPreviewIsComposedAtTheDeviceRatio)
{
    const QImage empty = tcv::compose_dial_preview(nullptr, nullptr, 2);
    EXPECT_EQ(empty.size(), QSize(232, 116));
    EXPECT_EQ(empty.deviceIndependentSize(), QSizeF(116, 58));
    EXPECT_EQ(empty.pixelColor(116, 58), QColor(34, 34, 34));

    QByteArray icon_bytes = png_bytes(solid(QSize(10, 30), Qt::red));
    QByteArray back_bytes = png_bytes(solid(QSize(3, 3), Qt::green));
    QBuffer icon(&icon_bytes), back(&back_bytes);
    icon.open(QIODevice::ReadOnly);
    back.open(QIODevice::ReadOnly);
    const QImage preview = tcv::compose_dial_preview(&icon, &back, 2);
    ASSERT_EQ(preview.size(), QSize(232, 116));
    // The icon is a 56 pixel square (aspect not kept) at (88, 30); the background fills the rest.
    EXPECT_TRUE(near(preview.pixelColor(88, 30), QColor(Qt::red)));
    EXPECT_TRUE(near(preview.pixelColor(143, 85), QColor(Qt::red)));
    EXPECT_TRUE(near(preview.pixelColor(86, 58), QColor(Qt::green)));
    EXPECT_TRUE(near(preview.pixelColor(0, 0), QColor(Qt::green)));
    EXPECT_TRUE(near(preview.pixelColor(231, 115), QColor(Qt::green)));

    EXPECT_EQ(tcv::compose_dial_preview(nullptr, nullptr, 1.5).size(), QSize(174, 87));
}

TEST_F(IconImages, DiscardingRemovesOnlyTheFolderMadeForAPreparedFile)
{
    const fs::path prepared = tcv::write_square_icon(solid(QSize(8, 8), Qt::red));
    ASSERT_FALSE(prepared.empty());
    // Files the functions here did not make are left alone, even inside the temporary folder.
    const fs::path users = png_fixture("mine.png", solid(QSize(8, 8), Qt::blue));
    const fs::path loose = temp_root() / "loose" / "mine.png";
    testsupport::write_file(loose, "not ours");
    for (const auto &file : {users, loose, fs::path("relative.png"), fs::path()})
        tcv::discard_prepared_file(file);
    EXPECT_TRUE(fs::exists(users));
    EXPECT_TRUE(fs::exists(loose));

    tcv::discard_prepared_file(prepared);
    EXPECT_FALSE(fs::exists(prepared.parent_path()));
}

TEST_F(IconImages, ReplacingWithAPreparedFileKeepsTheTargetUnlessThePictureIsReadable)
{
    const fs::path target = m_dir / "page" / "Images" / "shown.webp";
    const std::string shown = png_bytes(solid(QSize(8, 8), Qt::red)).toStdString();
    testsupport::write_file(target, shown);
    for (const auto &broken : {fixture("cut.webp", "RIFF and no more"), m_dir / "missing.webp"})
        EXPECT_FALSE(tcv::replace_with_prepared_file(broken, target)) << broken;
    EXPECT_EQ(testsupport::read_file(target), shown);

    const fs::path animation =
        tcv::prepare_icon_file(fixture("anim.gif", gif_bytes(QSize(10, 10), {Qt::red, Qt::blue})));
    ASSERT_FALSE(animation.empty());
    EXPECT_TRUE(tcv::replace_with_prepared_file(animation, target));
    EXPECT_EQ(testsupport::read_file(target), testsupport::read_file(animation));
    // Nothing is left beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(IconImages, FailuresComeBackAsEmptyResults)
{
    QByteArray junk("GIF89a but nothing more");
    QBuffer unreadable(&junk);
    unreadable.open(QIODevice::ReadOnly);
    QBuffer closed;
    EXPECT_TRUE(tcv::prepare_icon(nullptr).empty());
    EXPECT_TRUE(tcv::prepare_icon(&closed).empty());
    EXPECT_TRUE(tcv::prepare_icon(&unreadable).empty());
    EXPECT_TRUE(tcv::prepare_icon_file(m_dir / "missing.png").empty());
    EXPECT_TRUE(tcv::write_square_icon(QImage()).empty());
    EXPECT_TRUE(tcv::write_png_image(QImage(), {}, {}).empty());
    EXPECT_FALSE(tcv::is_animated_image(m_dir / "missing.gif"));
    EXPECT_TRUE(tcv::make_animation_placeholder(m_dir / "missing.gif").empty());

    // The temporary folder cannot be made below a plain file.
    testsupport::write_file(m_dir / "file", "x");
    tcv::temp_folder_override = m_dir / "file" / "tmp";
    EXPECT_TRUE(tcv::write_auto_generated_image(solid(QSize(4, 4), Qt::red)).empty());
    EXPECT_TRUE(tcv::prepare_icon_file(png_fixture("ok.png", solid(QSize(4, 4), Qt::red))).empty());
    EXPECT_TRUE(
        tcv::prepare_icon_file(fixture("anim.gif", gif_bytes(QSize(10, 10), {Qt::red, Qt::blue}))).empty());
}

} // namespace
