#include "actions/core/placeholders.h"

#include <QCoreApplication>
#include <QPainter>
#include <QSvgRenderer>
#include <QVariantList>

#include "actions/core/core_notifier.h"
#include "core/base/util/application_information.h"

namespace {

constexpr const char *images_folder = ":/images";

QVariantMap quil_layout()
{
    const QVariantMap icon{{"key", "icon"}, {"type", "pixmap"}, {"rect", QVariantList{4, 1, 48, 48}}, {"outline_w", 1}};
    const QVariantMap title{{"key", "title"},
                            {"type", "text"},
                            {"rect", QVariantList{56, 1, 172, 48}},
                            {"font", QVariantMap{{"size", 18}, {"weight", 600}}},
                            {"alignment", "left"}};
    return {{"id", "com.orvane.tactiva.system.unknown.H"}, {"items", QVariantList{icon, title}}};
}

tcv::dom::Action dummy_record()
{
    tcv::dom::Action record;
    record.UUID = "com.orvane.tactiva.dummy";
    record.Name = "dummy";
    record.ActionID = uuids::random_uuid();
    record.States.resize(1);
    return record;
}

} // namespace

// ----- TCVUnknownAction -----

nlohmann::json TCVUnknownAction::SaveToSettings() const
{
    return action().Settings;
}

int TCVUnknownAction::currentState() const
{
    return 0;
}

std::string TCVUnknownAction::stateImagePath(int) const
{
    return {};
}

std::string TCVUnknownAction::placeholderName() const
{
    if (!definition().Name.empty())
        return definition().Name;
    if (!action().Name.empty())
        return action().Name;
    return QCoreApplication::translate("TCVUnknownAction", "Unknown").toStdString();
}

std::string TCVUnknownAction::dialTitle(bool noDefault) const
{
    std::string title = TCVAction0::dialTitle(noDefault);
    return title.empty() ? placeholderName() : title;
}

std::string TCVUnknownAction::actionName() const
{
    return dialTitle(false);
}

std::string TCVUnknownAction::dialIcon(bool) const
{
    return OVQTMakeImagePath("dial_unknown", images_folder, "svg");
}

std::string TCVUnknownAction::defaultDialIcon() const
{
    return dialIcon(false);
}

bool TCVUnknownAction::isValidAction(int) const
{
    return action().Plugin.has_value();
}

void TCVUnknownAction::stop() {}

void TCVUnknownAction::announceMissingPlugin() const
{
    const auto &origin = action().Plugin;
    if (!origin)
        return;
    // Published on every input, so each press asks again.
    TCVCoreNotifier::instance().publish(TCVCoreEvent::PluginMissing{origin->UUID, origin->Version, origin->Name});
}

bool TCVUnknownAction::ProcessKeyDown(int)
{
    announceMissingPlugin();
    return false;
}

bool TCVUnknownAction::ProcessKeyUp(int)
{
    announceMissingPlugin();
    return false;
}

bool TCVUnknownAction::touchbarTap(QPoint, const std::string &, bool)
{
    announceMissingPlugin();
    return false;
}

bool TCVUnknownAction::encoderPress(bool)
{
    announceMissingPlugin();
    return false;
}

bool TCVUnknownAction::encoderRotate(int, bool)
{
    announceMissingPlugin();
    return false;
}

void TCVUnknownAction::willAppear()
{
    switch (static_cast<int>(address().controller)) {
    case tcv::Controller::Quil: {
        setEncoderLayout(quil_layout(), !address().path.empty());
        std::string title;
        titleOverride(title, 0);
        QImage icon;
        dynamicImage(icon, 2, 0, 0);
        emit requestEncoderFeedback({{"title", QString::fromStdString(title)}, {"icon", icon}}, false);
        break;
    }
    case tcv::Controller::Encoder:
        emit requestEncoderFeedback({{"icon", QVariantMap{{"outline_w", 1}}}}, true);
        break;
    default:
        break;
    }
}

bool TCVUnknownAction::titleOverride(std::string &out, int) const
{
    out = placeholderName();
    return true;
}

bool TCVUnknownAction::dynamicImage(QImage &out, int scale, int, int) const
{
    out = QImage();
    QSvgRenderer renderer(QString::fromStdString(OVQTMakeImagePath("btn_unknown", images_folder, "svg")));
    const int side = 72 * scale;
    if (renderer.isValid() && side > 0) {
        out = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QPainter painter(&out);
        renderer.render(&painter);
    }
    return true;
}

// ----- TCVDummyAction -----

TCVDummyAction::TCVDummyAction() : TCVAction0(dummy_record(), dummy_record(), false) {}

int TCVDummyAction::stateCount(bool) const
{
    return 1;
}

int TCVDummyAction::currentState() const
{
    return 0;
}

bool TCVDummyAction::isValidAction(int) const
{
    return true;
}

void TCVDummyAction::stop() {}

bool TCVDummyAction::ProcessKeyDown(int)
{
    return true;
}

bool TCVDummyAction::ProcessKeyUp(int)
{
    return true;
}

bool TCVDummyAction::touchbarTap(QPoint, const std::string &, bool)
{
    return true;
}

bool TCVDummyAction::encoderPress(bool)
{
    return true;
}

bool TCVDummyAction::encoderRotate(int, bool)
{
    return true;
}

bool TCVDummyAction::dynamicTitle(std::string &, int, int) const
{
    return false;
}

bool TCVDummyAction::dynamicImage(QImage &, int, int, int) const
{
    return false;
}
