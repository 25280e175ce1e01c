// Encoding cost of one key image per device image format and key size, with the per-unit
// encoder context that the upload tasks keep.

#include <cstdlib>
#include <memory>
#include <vector>

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>

#include <benchmark/benchmark.h>
#include <lz4.h>
#include <turbojpeg.h>

#include "core/base/util/device_image.h"
#include "platform/lzfse.h"

namespace {

constexpr const char *format_names[] = {"BMP", "BMP565", "JPG", "PNG", "LZFx", "LZFy", "LZFz", "PxMp"};

// An icon-like key: a gradient background, a flat disc and a thin frame, opaque as keys are.
QImage key_image(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, size, size);
    gradient.setColorAt(0, QColor(20, 30, 90));
    gradient.setColorAt(1, QColor(160, 40, 120));
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor(250, 200, 40));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(size * 0.25, size * 0.2, size * 0.5, size * 0.5));
    painter.setPen(QPen(Qt::white, size / 24.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(size * 0.1, size * 0.1, size * 0.8, size * 0.8), size * 0.1, size * 0.1);
    painter.end();
    return image;
}

// The context a unit keeps for its format; null where the format takes none.
std::shared_ptr<void> make_context(unsigned format)
{
    switch (format) {
    case 2:
        return {tjInitCompress(), [](void *handle) { tjDestroy(handle); }};
    case 5:
        return {std::malloc(tcv::platform::lzfse_encode_scratch_size()), std::free};
    case 6:
        return {std::malloc(std::size_t(LZ4_sizeofState())), std::free};
    default:
        return {};
    }
}

void BM_EncodeDeviceImage(benchmark::State &state)
{
    const auto format = unsigned(state.range(0));
    const int size = int(state.range(1));
    const QImage image = key_image(size);
    const auto context = make_context(format);
    QByteArray output;
    for (auto _ : state) {
        if (!tcv::encode_device_image(image, format, 90, tcv::device_image_opaque, output, context.get())) {
            state.SkipWithError("encoding failed");
            break;
        }
        benchmark::DoNotOptimize(output.constData());
    }
    state.SetLabel(format_names[format]);
    state.counters["bytes"] = double(output.size());
    state.SetBytesProcessed(std::int64_t(state.iterations()) * size * size * 4);
}

BENCHMARK(BM_EncodeDeviceImage)
    ->ArgNames({"format", "size"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {72, 96, 144}})
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Pixmaps (format 7) need a GUI application; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
