#include "keys_test_support.h"

#include <cstdint>
#include <fstream>
#include <mutex>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <nlohmann/json.hpp>

#include "support/log_capture.h"

namespace keystest {

tcv::dom::Action definition(const std::vector<StateSpec> &states)
{
    tcv::dom::Action action("com.example.keys.test");
    action.States.clear();
    for (const auto &wanted : states) {
        tcv::dom::ActionState state;
        state.Image = wanted.image;
        state.Title = wanted.title;
        action.States.push_back(state);
    }
    return action;
}

std::shared_ptr<TestAction> make_action(const std::vector<StateSpec> &states)
{
    const tcv::dom::Action def = definition(states);
    tcv::dom::Action stored("com.example.keys.test");
    return std::make_shared<TestAction>(def, stored);
}

fs::path write_png(const fs::path &path, QSize size, const QColor &color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    fs::create_directories(path.parent_path());
    image.save(QString::fromStdString(path.string()), "PNG");
    return path;
}

namespace {

// Packs variable-width codes least significant bit first, as GIF's LZW stream wants.
class CodeWriter {
public:
    void put(unsigned code, unsigned width)
    {
        m_acc |= code << m_bits;
        m_bits += width;
        while (m_bits >= 8) {
            bytes.push_back(static_cast<char>(m_acc & 0xff));
            m_acc >>= 8;
            m_bits -= 8;
        }
    }
    void flush()
    {
        if (m_bits > 0)
            bytes.push_back(static_cast<char>(m_acc & 0xff));
        m_acc = 0;
        m_bits = 0;
    }
    std::string bytes;

private:
    unsigned m_acc = 0;
    unsigned m_bits = 0;
};

void put16(std::string &out, int value)
{
    out.push_back(static_cast<char>(value & 0xff));
    out.push_back(static_cast<char>((value >> 8) & 0xff));
}

} // namespace

fs::path write_gif(const fs::path &path, QSize size, const std::vector<QColor> &frames, const std::vector<int> &delays,
                   std::optional<int> loops)
{
    // A four-colour palette; every frame is one solid palette colour (index 1 + frame % 3).
    std::string out = "GIF89a";
    put16(out, size.width());
    put16(out, size.height());
    out.push_back(static_cast<char>(0x91)); // global table of 4 colours
    out.push_back(0);
    out.push_back(0);
    std::vector<QColor> palette{Qt::black};
    for (std::size_t i = 0; i < 3; ++i)
        palette.push_back(i < frames.size() ? frames[i] : QColor(Qt::white));
    for (const QColor &c : palette) {
        out.push_back(static_cast<char>(c.red()));
        out.push_back(static_cast<char>(c.green()));
        out.push_back(static_cast<char>(c.blue()));
    }
    if (loops) {
        out += std::string("\x21\xff\x0b", 3) + "NETSCAPE2.0" + std::string("\x03\x01", 2);
        put16(out, *loops);
        out.push_back(0);
    }
    for (std::size_t f = 0; f < frames.size(); ++f) {
        out += std::string("\x21\xf9\x04\x04", 4); // graphic control: disposal "leave"
        put16(out, f < delays.size() ? delays[f] : 10);
        out.push_back(0);
        out.push_back(0);
        out.push_back(0x2c);
        put16(out, 0);
        put16(out, 0);
        put16(out, size.width());
        put16(out, size.height());
        out.push_back(0);
        out.push_back(2); // minimum code size
        // A clear code before every second pixel keeps the code width at 3 bits.
        CodeWriter codes;
        const unsigned index = 1 + static_cast<unsigned>(f % 3);
        const int count = size.width() * size.height();
        for (int p = 0; p < count; ++p) {
            if (p % 2 == 0)
                codes.put(4, 3);
            codes.put(index, 3);
        }
        codes.put(5, 3);
        codes.flush();
        for (std::size_t at = 0; at < codes.bytes.size(); at += 255) {
            const std::string block = codes.bytes.substr(at, 255);
            out.push_back(static_cast<char>(block.size()));
            out += block;
        }
        out.push_back(0);
    }
    out.push_back(0x3b);
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << out;
    return path;
}

KeysComposer::Configuration config(int side, std::uint32_t flags)
{
    KeysComposer::Configuration c;
    c.keySize = c.scaledSize = c.canvasSize = QSize(side, side);
    c.titleSize = QSize(-1, -1);
    c.flags = flags;
    c.imageFormat = QImage::Format_ARGB32;
    c.backgroundColor = Qt::transparent;
    c.cornerRadius = side * 11.0 / 72.0;
    return c;
}

QColor pixel(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}

bool near(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

QRect ink_bounds(const QImage &image, int minAlpha)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int left = argb.width(), top = argb.height(), right = -1, bottom = -1;
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) >= minAlpha) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

std::vector<LogRecord> take_log(const std::string &module)
{
    std::vector<LogRecord> records;
    for (const auto &[level, record] : testsupport::take_logged_records()) {
        if (record.is_object() && record.value("module", "") == module)
            records.push_back({record.value("level", ""), record.value("message", "")});
    }
    return records;
}

} // namespace keystest
