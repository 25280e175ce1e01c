// Render passes of a dial touch strip: one full 800 x 100 frame of a layout with a text, an image
// and a bar per dial (four dials), as the composer thread produces it.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "render/feedback/layout_view.h"

namespace {

constexpr int kDials = 4;
constexpr int kCell = 200;

QImage icon()
{
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(40, 160, 240));
    painter.drawEllipse(4, 4, 40, 40);
    return image;
}

// Per dial: a title text, an icon and a level bar, like the built-in dial layouts.
struct Strip {
    FeedbackLayoutView view{{kDials * kCell, 100}, {0, 0, 0, 0}};
    std::vector<FeedbackCodes::elementId_t> texts, pixmaps, bars;

    Strip()
    {
        FeedbackCodes::elementId_t id = 0;
        for (int d = 0; d < kDials; ++d) {
            const int x = d * kCell;
            view.addElement(++id, "text", QRect(x + 60, 10, 130, 40), 2);
            view.setElementProperty(id, QStringLiteral("DejaVu Sans,Bold,18"), "font");
            view.setElementValue(id, QString("Channel %1 volume").arg(d));
            texts.push_back(id);
            view.addElement(++id, "pixmap", QRect(x + 8, 8, 48, 48), 2);
            view.setElementProperty(id, QStringLiteral("aspectFit"), "mode");
            view.setElementValue(id, QVariant::fromValue(icon()));
            pixmaps.push_back(id);
            view.addElement(++id, "bar", QRect(x + 10, 70, 180, 20), 2);
            view.setElementValue(id, 40);
            bars.push_back(id);
        }
        frame();
    }
    void frame()
    {
        view.renderPending();
        while (view.hasFrames())
            benchmark::DoNotOptimize(view.takeFrame());
    }
};

// Whole strip, element pictures cached: only the composition.
void BM_StripFrameCached(benchmark::State &state)
{
    Strip strip;
    for (auto _ : state) {
        strip.view.invalidateAll();
        strip.frame();
    }
}
BENCHMARK(BM_StripFrameCached)->Unit(benchmark::kMicrosecond);

// Whole strip with elements painted anew (first frame, or after a layout change); the argument
// picks what is repainted: 1 texts, 2 images, 4 bars, 7 everything.
void BM_StripFrameRepaint(benchmark::State &state)
{
    Strip strip;
    const int mask = static_cast<int>(state.range(0));
    std::vector<FeedbackCodes::elementId_t> ids;
    if (mask & 1)
        ids.insert(ids.end(), strip.texts.begin(), strip.texts.end());
    if (mask & 2)
        ids.insert(ids.end(), strip.pixmaps.begin(), strip.pixmaps.end());
    if (mask & 4)
        ids.insert(ids.end(), strip.bars.begin(), strip.bars.end());
    for (auto _ : state) {
        for (const auto id : ids)
            strip.view.findElement(id)->element()->discardCache();
        strip.view.invalidateAll();
        strip.frame();
    }
}
BENCHMARK(BM_StripFrameRepaint)->Arg(7)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

// One dial's bar and title change: the partial frames of a rotation tick.
void BM_DialValueChange(benchmark::State &state)
{
    Strip strip;
    int value = 0;
    for (auto _ : state) {
        value = (value + 7) % 100;
        strip.view.setElementValue(strip.bars[1], value);
        strip.view.setElementValue(strip.texts[1], QString("Volume %1").arg(value));
        strip.frame();
    }
}
BENCHMARK(BM_DialValueChange)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
