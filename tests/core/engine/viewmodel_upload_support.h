#pragma once
// For the key-image tests of the key grid: a device adapter that records the key images, claimed
// keys and full-screen images it is handed, and picture files written in code.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QSize>

#include "tests/support/test_support.h"
#include "viewmodel_support.h"

namespace keyimagetest {

// One call of uploadImage (a single key, `immediate` set) or uploadImages (a batch).
struct Upload {
    std::vector<tcv::hw::image_job_t> jobs;
    bool single = false;
    bool immediate = false;
};

struct FullImage {
    QImage image;
    bool show = false;
};

class UploadAdapter : public vmtest::RecordingAdapter {
public:
    using RecordingAdapter::RecordingAdapter;

    bool isOpen() override { return ready; }
    void uploadImage(const tcv::hw::image_job_t &job, bool urgent) override { uploads.push_back({{job}, true, urgent}); }
    void uploadImages(const std::vector<tcv::hw::image_job_t> &jobs) override { uploads.push_back({jobs, false, false}); }
    void claimKeys(const std::set<int> &keys) override { claims.push_back(keys); }
    void setBackgroundImage(const QImage &image, bool show) override { full_images.push_back({image, show}); }

    void forget()
    {
        uploads.clear();
        claims.clear();
        full_images.clear();
        purges.clear();
    }
    // The batches only, in the order they came.
    std::vector<Upload> batches() const
    {
        std::vector<Upload> found;
        for (const auto &u : uploads)
            if (!u.single)
                found.push_back(u);
        return found;
    }

    bool ready = true;
    std::vector<Upload> uploads;
    std::vector<std::set<int>> claims;
    std::vector<FullImage> full_images;
};

// The pixels a device would receive for a job: the image itself, or what its provider paints.
inline QImage pixels(const tcv::hw::image_job_t &job)
{
    if (job.identity.generation == 0 || !job.render)
        return job.image;
    return job.render(job.identity);
}

using testsupport::wait_until;

inline std::filesystem::path write_png(const std::filesystem::path &path, QSize size, const QColor &colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    std::filesystem::create_directories(path.parent_path());
    image.save(QString::fromStdString(path.string()), "PNG");
    return path;
}

// An animated, endlessly looping GIF of solid frames (at most three colours); delays in 1/100 s.
inline std::filesystem::path write_gif(const std::filesystem::path &path, QSize size, const std::vector<QColor> &frames,
                                       int delay)
{
    std::string out = "GIF89a";
    const auto put16 = [&out](int v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    put16(size.width());
    put16(size.height());
    out += std::string("\x91\x00\x00", 3); // a global table of four colours
    for (std::size_t i = 0; i < 4; ++i) {
        const QColor c = i == 0 ? QColor(Qt::black) : i - 1 < frames.size() ? frames[i - 1] : QColor(Qt::white);
        out.push_back(static_cast<char>(c.red()));
        out.push_back(static_cast<char>(c.green()));
        out.push_back(static_cast<char>(c.blue()));
    }
    out += std::string("\x21\xff\x0b", 3) + "NETSCAPE2.0" + std::string("\x03\x01\x00\x00\x00", 5);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        out += std::string("\x21\xf9\x04\x04", 4);
        put16(delay);
        out += std::string("\x00\x00\x2c", 3);
        put16(0);
        put16(0);
        put16(size.width());
        put16(size.height());
        out += std::string("\x00\x02", 2); // no local table; LZW minimum code size 2
        // Three-bit codes, least significant bit first; a clear code before every second pixel
        // keeps the code table from growing past three bits.
        std::string codes;
        std::uint32_t bits = 0;
        int count = 0;
        const auto put = [&](unsigned code) {
            bits |= code << count;
            count += 3;
            while (count >= 8) {
                codes.push_back(static_cast<char>(bits & 0xFF));
                bits >>= 8;
                count -= 8;
            }
        };
        for (int p = 0; p < size.width() * size.height(); ++p) {
            if (p % 2 == 0)
                put(4);
            put(1 + static_cast<unsigned>(f % 3));
        }
        put(5);
        if (count > 0)
            codes.push_back(static_cast<char>(bits & 0xFF));
        for (std::size_t at = 0; at < codes.size(); at += 255) {
            const std::string block = codes.substr(at, 255);
            out.push_back(static_cast<char>(block.size()));
            out += block;
        }
        out.push_back(0);
    }
    out.push_back(0x3b);
    testsupport::write_file(path, out);
    return path;
}

} // namespace keyimagetest
