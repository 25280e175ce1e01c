#include "render/feedback/svg_fill.h"

#include <vector>

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace feedback_svg {
namespace {

bool isShape(QStringView name)
{
    static const QStringView shapes[] = {u"path", u"rect",     u"circle",  u"ellipse",
                                         u"line", u"polyline", u"polygon", u"text"};
    for (QStringView shape : shapes) {
        if (name == shape)
            return true;
    }
    return false;
}

// The value of one declaration of a "style" attribute, empty when it is not there.
QString styleValue(const QString &style, QStringView property)
{
    for (const QString &declaration : style.split(u';')) {
        const qsizetype colon = declaration.indexOf(u':');
        if (colon > 0 && QStringView(declaration).left(colon).trimmed() == property)
            return declaration.mid(colon + 1).trimmed();
    }
    return {};
}

QString withoutStyle(const QString &style, const QStringList &properties)
{
    QStringList kept;
    for (const QString &declaration : style.split(u';')) {
        const qsizetype colon = declaration.indexOf(u':');
        const QString name = colon > 0 ? declaration.left(colon).trimmed() : QString();
        if (!declaration.trimmed().isEmpty() && !properties.contains(name))
            kept.append(declaration);
    }
    return kept.join(u';');
}

struct Paint {
    QString fill;
    QString stroke;
};

} // namespace

QByteArray recolour(const QByteArray &data, const QColor &fill, const QColor &stroke)
{
    if (!fill.isValid() && !stroke.isValid())
        return data;
    QXmlStreamReader reader(data);
    reader.setNamespaceProcessing(false);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    std::vector<Paint> inherited{Paint{}};

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            writer.writeStartDocument();
            break;
        case QXmlStreamReader::DTD:
            writer.writeDTD(reader.text().toString());
            break;
        case QXmlStreamReader::StartElement: {
            const QString name = reader.qualifiedName().toString();
            const QXmlStreamAttributes attributes = reader.attributes();
            const QString style = attributes.value(QStringLiteral("style")).toString();
            Paint paint = inherited.back();
            using Member = std::pair<QStringView, QString Paint::*>;
            for (auto [property, member] : {Member{u"fill", &Paint::fill},
                                            Member{u"stroke", &Paint::stroke}}) {
                QString value = styleValue(style, property);
                if (value.isEmpty())
                    value = attributes.value(property.toString()).toString().trimmed();
                if (!value.isEmpty())
                    paint.*member = value;
            }
            inherited.push_back(paint);

            const bool shape = isShape(name);
            const bool newFill = shape && fill.isValid() && !paint.fill.startsWith(u"url(");
            const bool newStroke = shape && stroke.isValid() && !paint.stroke.startsWith(u"url(");
            QStringList dropped;
            if (newFill)
                dropped << QStringLiteral("fill") << QStringLiteral("fill-opacity");
            if (newStroke)
                dropped << QStringLiteral("stroke") << QStringLiteral("stroke-opacity");

            writer.writeStartElement(name);
            for (const QXmlStreamAttribute &attribute : attributes) {
                const QString attributeName = attribute.qualifiedName().toString();
                if (dropped.contains(attributeName))
                    continue;
                if (attributeName == u"style" && !dropped.isEmpty()) {
                    const QString rest = withoutStyle(attribute.value().toString(), dropped);
                    if (!rest.isEmpty())
                        writer.writeAttribute(attributeName, rest);
                    continue;
                }
                writer.writeAttribute(attributeName, attribute.value().toString());
            }
            if (newFill) {
                writer.writeAttribute(QStringLiteral("fill"), fill.name(QColor::HexRgb));
                writer.writeAttribute(QStringLiteral("fill-opacity"), QString::number(fill.alphaF()));
            }
            if (newStroke) {
                writer.writeAttribute(QStringLiteral("stroke"), stroke.name(QColor::HexRgb));
                writer.writeAttribute(QStringLiteral("stroke-opacity"),
                                      QString::number(stroke.alphaF()));
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            writer.writeEndElement();
            if (inherited.size() > 1)
                inherited.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (reader.isCDATA())
                writer.writeCDATA(reader.text().toString());
            else
                writer.writeCharacters(reader.text().toString());
            break;
        case QXmlStreamReader::Comment:
            writer.writeComment(reader.text().toString());
            break;
        case QXmlStreamReader::ProcessingInstruction:
            writer.writeProcessingInstruction(reader.processingInstructionTarget().toString(),
                                              reader.processingInstructionData().toString());
            break;
        case QXmlStreamReader::EntityReference:
            writer.writeEntityReference(reader.name().toString());
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return data;
    writer.writeEndDocument();
    return out;
}

QImage renderSvgData(const QByteArray &data, const QSize &size, const QColor &fill,
                     const QColor &stroke)
{
    QSvgRenderer renderer(recolour(data, fill, stroke));
    if (!renderer.isValid())
        return QImage();
    const QSize natural = renderer.defaultSize();
    if (natural.width() < 1 || natural.height() < 1)
        return QImage();
    QSize target = natural;
    double scale = 1.0;
    if (size.width() >= 1 && size.height() >= 1) {
        target = size;
        scale = std::min(double(size.width()) / natural.width(),
                         double(size.height()) / natural.height());
    }
    QImage image(target, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, natural.width() * scale, natural.height() * scale));
    painter.end();
    return image;
}

QImage renderSvgFile(const QString &path, const QSize &size, const QColor &fill,
                     const QColor &stroke)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    return renderSvgData(file.readAll(), size, fill, stroke);
}

} // namespace feedback_svg
