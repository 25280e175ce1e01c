// Cost of one key image from the keys composer, per key size: a painted render (image and title
// layers), the lazy answer the hardware composer gives on the GUI thread, the provider's paint on
// the consumer's thread, a rebinding (file load and title layout) and a run-time title that
// changes on every render.

#include <memory>
#include <string>

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "actions/core/action0.h"
#include "render/keys/keys_composer.h"

namespace {

// An action whose run-time title the benchmark sets.
class BenchAction : public TCVAction0 {
public:
    using TCVAction0::TCVAction0;
    std::string runtime;
    bool dynamicTitle(std::string &out, int, int) const override
    {
        if (runtime.empty())
            return false;
        out = runtime;
        return true;
    }
};

// An icon-like picture with transparent corners, saved once per size.
std::string write_icon(const QTemporaryDir &dir, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, size, size);
    gradient.setColorAt(0, QColor(20, 30, 90));
    gradient.setColorAt(1, QColor(160, 40, 120));
    painter.setBrush(gradient);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(size * 0.1, size * 0.1, size * 0.8, size * 0.8));
    painter.end();
    const std::string base = dir.filePath(QStringLiteral("icon%1").arg(size)).toStdString();
    image.save(QString::fromStdString(base + ".png"));
    return base;
}

struct Rig {
    explicit Rig(int size)
    {
        tcv::dom::Action definition("com.example.bench");
        definition.States.resize(1);
        definition.States[0].Image = write_icon(dir, size);
        definition.States[0].Title = "Volume\nUp";
        action = std::make_shared<BenchAction>(definition, tcv::dom::Action("com.example.bench"), false);

        KeysComposer::Configuration c;
        c.keySize = c.scaledSize = c.canvasSize = QSize(size, size);
        c.flags = KeysComposer::DeviceTarget | KeysComposer::LazyImages | KeysComposer::BackgroundUnderActions;
        if (size > 72)
            c.flags |= KeysComposer::HighResolution;
        c.imageFormat = QImage::Format_RGB32;
        c.backgroundColor = Qt::black;
        c.blankColor = Qt::black;
        c.cornerRadius = size * 11.0 / 72.0;
        composer.configure(c);
        composer.assign(0, action, -1);
    }

    QTemporaryDir dir;
    std::shared_ptr<BenchAction> action;
    CKeysComposer composer;
};

void BM_RenderPainted(benchmark::State &state)
{
    Rig rig(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.composer.render(0, 1));
}

void BM_RenderLazy(benchmark::State &state)
{
    Rig rig(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.composer.render(0, 0));
}

void BM_ProviderPaint(benchmark::State &state)
{
    Rig rig(static_cast<int>(state.range(0)));
    const KeysComposer::KeyImage job = rig.composer.render(0, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(job.render(job.identity));
}

void BM_PressedLook(benchmark::State &state)
{
    Rig rig(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.composer.render(0, 12));
}

void BM_Assign(benchmark::State &state)
{
    Rig rig(static_cast<int>(state.range(0)));
    for (auto _ : state)
        rig.composer.assign(0, rig.action, -1);
}

void BM_ChangingRuntimeTitle(benchmark::State &state)
{
    Rig rig(static_cast<int>(state.range(0)));
    int n = 0;
    for (auto _ : state) {
        rig.action->runtime = std::to_string(n++ % 100);
        benchmark::DoNotOptimize(rig.composer.render(0, 0));
    }
}

} // namespace

BENCHMARK(BM_RenderPainted)->Arg(72)->Arg(96)->Arg(144)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderLazy)->Arg(72)->Arg(96)->Arg(144)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProviderPaint)->Arg(72)->Arg(96)->Arg(144)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PressedLook)->Arg(72)->Arg(96)->Arg(144)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Assign)->Arg(72)->Arg(96)->Arg(144)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChangingRuntimeTitle)->Arg(72)->Arg(96)->Arg(144)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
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
