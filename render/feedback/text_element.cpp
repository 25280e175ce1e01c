#include "render/feedback/text_element.h"

#include <cmath>

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>
#include <QTimeLine>

#include "render/text/title_font.h"

using namespace feedback_values;

namespace {

constexpr int kHorizontalMask = Qt::AlignHorizontal_Mask;
constexpr int kVerticalMask = Qt::AlignVertical_Mask;

std::optional<QColor> colourValue(const QVariant &value, const QColor &fallback)
{
    if (isNull(value))
        return fallback;
    return toColor(value);
}

} // namespace

CTextElement::CTextElement(const QRect &geometry) : CElementImp(geometry)
{
    connect(this, &CTextElement::preheatDelayedAnimation, this,
            &CTextElement::onPreheatDelayedAnimation, Qt::QueuedConnection);
    connect(this, &CTextElement::startAnimation, this, &CTextElement::onStartAnimation,
            Qt::QueuedConnection);
}

CTextElement::~CTextElement()
{
    m_scroll.reset();
}

int CTextElement::scrollState() const
{
    QMutexLocker locker(&m_scrollLock);
    return m_scrollState;
}

int CTextElement::scrollMode() const
{
    QMutexLocker locker(&m_scrollLock);
    return m_scrollMode;
}

// ---- keys and value -------------------------------------------------------------------------

CTextElement::error_t CTextElement::setFont(const QVariant &value)
{
    const auto &defaults = tcv::TitleFont::layout_defaults();
    QFont font;
    if (isNull(value)) {
        font = QFont();
    } else if (isText(value)) {
        const QStringList parts = value.toString().split(u',');
        tcv::TitleFont record(parts.value(0), defaults);
        const QString styleWords = parts.value(1);
        if (!styleWords.isEmpty()) {
            record.set_weight_from_style(styleWords);
            record.set_italic_from_style(styleWords);
        } else {
            record.set_weight(m_font.weight());
            record.set_italic(m_font.italic());
        }
        bool ok = false;
        const int px = parts.value(2).toInt(&ok);
        if (ok && px >= 1 && px <= contentSize().height())
            record.set_pixel_size(px);
        else
            record.set_pixel_size(m_font.pixelSize());
        font = record.font;
    } else if (value.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        std::optional<tcv::TitleFont> record;
        if (!map.contains(QStringLiteral("family"))) {
            record.emplace(m_font, defaults);
        } else {
            const QVariant family = map.value(QStringLiteral("family"));
            if (isNull(family)) {
                record.emplace(defaults);
            } else {
                const QString name = family.toString();
                if (name.isEmpty())
                    return eNonsense;
                record.emplace(name, defaults);
            }
        }
        if (!map.contains(QStringLiteral("style"))) {
            record->set_weight(m_font.weight());
            record->set_italic(m_font.italic());
        } else {
            const QVariant style = map.value(QStringLiteral("style"));
            if (isNull(style)) {
                record->set_weight(400);
                record->set_italic(false);
            } else {
                const QString words = style.toString();
                if (words.isEmpty())
                    return eNonsense;
                record->set_weight_from_style(words);
                record->set_italic_from_style(words);
            }
        }
        if (!map.contains(QStringLiteral("size"))) {
            record->set_pixel_size(m_font.pixelSize());
        } else {
            const QVariant size = map.value(QStringLiteral("size"));
            if (isNull(size)) {
                record->set_pixel_size(defaults.size.value_or(16));
            } else {
                const auto px = toInt(size);
                if (!px || *px < 1 || *px > m_geometry.height())
                    return eNonsense;
                record->set_pixel_size(*px);
            }
        }
        if (map.contains(QStringLiteral("weight"))) {
            const QVariant weight = map.value(QStringLiteral("weight"));
            if (isNull(weight)) {
                record->set_weight(400);
            } else if (isText(weight)) {
                record->set_weight_from_name(weight.toString());
            } else {
                const auto number = toInt(weight);
                if (!number || *number < 1)
                    return eNonsense;
                record->set_weight(*number);
            }
        } else if (map.contains(QStringLiteral("bold"))) {
            record->set_weight(map.value(QStringLiteral("bold")).toBool() ? 600 : 400);
        }
        if (map.contains(QStringLiteral("italic")))
            record->set_italic(map.value(QStringLiteral("italic")).toBool());
        font = record->font;
    } else if (value.metaType().id() == QMetaType::QFont || value.canConvert<QFont>()) {
        QVariant copy = value;
        if (!copy.convert(QMetaType::fromType<QFont>()))
            return eNonsense;
        font = copy.value<QFont>();
    } else {
        return eNonsense;
    }
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(static_cast<QFont::StyleStrategy>(
        QFont::PreferOutline | QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    m_font = font;
    return eSuccess;
}

CTextElement::error_t CTextElement::setElementProperty(const QVariant &value,
                                                       const std::string &key)
{
    if (key == "font")
        return setFont(value);
    if (key == "color" || key == "outline_c") {
        const bool text = key == "color";
        const auto color = colourValue(value, text ? QColor(Qt::white) : QColor(30, 30, 30, 180));
        if (!color)
            return eNonsense;
        (text ? m_color : m_outlineColor) = *color;
        return eSuccess;
    }
    if (key == "outline_w") {
        const auto width = toNonNegativeInt(value, 2);
        if (!width)
            return eNonsense;
        m_outlineWidth = *width;
        return eSuccess;
    }
    if (key == "outline_only" || key == "text-overflow-scrolls") {
        bool flag = false;
        if (isNull(value))
            flag = false;
        else if (value.metaType().id() == QMetaType::Bool)
            flag = value.toBool();
        else
            return eNonsense;
        (key == "outline_only" ? m_outlineOnly : m_overflowScrolls) = flag;
        return eSuccess;
    }
    if (key == "alignment") {
        if (isNull(value)) {
            m_alignment = Qt::AlignHCenter | Qt::AlignVCenter;
            return eSuccess;
        }
        if (isText(value)) {
            static const std::pair<QStringView, int> words[] = {
                {u"left", Qt::AlignLeft},  {u"center", Qt::AlignHCenter},
                {u"right", Qt::AlignRight}, {u"top", Qt::AlignTop},
                {u"middle", Qt::AlignVCenter}, {u"bottom", Qt::AlignBottom}};
            m_alignment = Qt::AlignHCenter | Qt::AlignVCenter;
            for (const QString &part : value.toString().split(u',')) {
                const QString word = part.trimmed();
                int bits = -1;
                for (const auto &[name, flag] : words) {
                    if (word == name)
                        bits = flag;
                }
                if (bits < 0)
                    return eNonsense; // the words before stay applied
                const int mask = (bits & kHorizontalMask) ? kHorizontalMask : kVerticalMask;
                m_alignment = (m_alignment & ~mask) | bits;
            }
            return eSuccess;
        }
        const auto number = toInt(value);
        if (!number || *number < 0)
            return eNonsense;
        m_alignment = *number;
        return eSuccess;
    }
    if (key == "text-overflow") {
        if (isNull(value)) {
            m_overflow = 1;
        } else if (isText(value)) {
            const QString word = value.toString();
            m_overflow = word == u"clip" ? 0 : word == u"fade" ? 2 : 1;
        } else if (value.metaType().id() == QMetaType::Bool) {
            m_overflow = value.toBool() ? 1 : 0;
        } else {
            const auto number = toInt(value);
            if (!number || *number < 0 || *number > 2)
                return eNonsense;
            m_overflow = *number;
        }
        return eSuccess;
    }
    if (key == "animate")
        return applyAnimate(value);
    return CElementImp::setElementProperty(value, key);
}

CTextElement::error_t CTextElement::acceptValue(const QVariant &value)
{
    QString text;
    if (!isNull(value)) {
        if (!value.canConvert<QString>())
            return eNonsense;
        text = value.toString();
        if (!text.isEmpty())
            text = text.section(u'\n', 0, 0).trimmed();
    }
    if (text == m_text)
        return eAccepted;
    m_text = text;
    return eSuccess;
}

// ---- scrolling ------------------------------------------------------------------------------

void CTextElement::stopPlayback()
{
    if (!m_scroll)
        return;
    if (m_scroll->timeline()->state() == QTimeLine::Running) {
        m_scroll->timeline()->setPaused(true); // the completion callback ends the scroll
        return;
    }
    {
        QMutexLocker locker(&m_scrollLock);
        m_scrollState = eNoScroll;
        m_strip = QImage();
    }
    m_scroll.reset();
    emit innerInvalidated(true);
}

CTextElement::error_t CTextElement::applyAnimate(const QVariant &descriptor)
{
    stopPlayback();
    QString kind;
    double duration = 0.0;
    int interval = 20;
    if (isText(descriptor)) {
        kind = descriptor.toString();
        QMutexLocker locker(&m_scrollLock);
        m_scrollMode = 0;
    } else if (descriptor.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap map = descriptor.toMap();
        kind = map.value(QStringLiteral("key")).toString();
        {
            QMutexLocker locker(&m_scrollLock);
            m_scrollMode = map.value(QStringLiteral("mode")).toInt();
            const QString repeat = map.value(QStringLiteral("repeat")).toString();
            if (repeat == u"once")
                m_scrollMode &= ~kRepeat;
            else if (repeat == u"forever")
                m_scrollMode |= kRepeat;
        }
        if (map.value(QStringLiteral("stop")).toBool())
            return eSuccess;
        if (map.value(QStringLiteral("probe")).toBool()) {
            if (kind != u"scroll")
                return eNonsense;
            QMutexLocker locker(&m_scrollLock);
            if (m_scrollState == eNoScroll && m_overflowScrolls)
                m_scrollState = eProbe;
            return eSuccess;
        }
        if (map.contains(QStringLiteral("duration")))
            duration = map.value(QStringLiteral("duration")).toDouble();
        if (map.contains(QStringLiteral("uinterval")))
            interval = map.value(QStringLiteral("uinterval")).toInt();
    }
    if (kind != u"scroll")
        return eMisused;
    if (m_text.isEmpty())
        return eNonsense;

    const int ms = duration > 0.0 ? static_cast<int>(std::trunc(duration * 1000.0)) : 1;
    m_scroll = std::make_unique<CAnimation>(kind, ms, QEasingCurve(QEasingCurve::Linear));
    m_scroll->timeline()->setUpdateInterval(std::max(1, interval));
    QMutexLocker locker(&m_scrollLock);
    m_scrollState = eArmed;
    m_scrollOffset = -1;
    return eSuccess;
}

void CTextElement::onPreheatDelayedAnimation()
{
    static const QVariantMap probed{{QStringLiteral("key"), QStringLiteral("scroll")},
                                    {QStringLiteral("mode"), 1}};
    if (applyAnimate(probed) == eSuccess)
        emit innerInvalidated(true);
}

void CTextElement::onStartAnimation(int width)
{
    if (!m_scroll)
        return;
    int stripWidth = 0;
    {
        QMutexLocker locker(&m_scrollLock);
        m_scrollState = eScrolling;
        m_scrollWidth = width;
        stripWidth = m_strip.width();
    }
    const int W = std::max(1, contentSize().width());
    if (m_scroll->timeline()->duration() < 11)
        m_scroll->timeline()->setDuration(
            static_cast<int>(std::trunc(1000.0 * (width + W) / W)));
    m_scroll->startInt(
        width, 0,
        [this, stripWidth](int value) {
            {
                QMutexLocker locker(&m_scrollLock);
                if (value == m_scrollOffset)
                    return;
                if ((m_scrollMode & kHold) && value > stripWidth) {
                    value = stripWidth;
                    if (m_scrollOffset == value)
                        return;
                }
                m_scrollOffset = value;
            }
            emit innerInvalidated(true);
        },
        [this](const QString &name, bool finished) { finishScroll(name, finished); },
        [this](const QString &name) { emit animationStarted(name); });
}

void CTextElement::finishScroll(const QString &name, bool finished)
{
    int width = 0;
    bool again = false;
    {
        QMutexLocker locker(&m_scrollLock);
        if (finished && (m_scrollMode & kRepeat)) {
            m_scrollState = eScrolling;
            m_scrollOffset = -1;
            width = m_scrollWidth;
            again = true;
        } else {
            m_scrollState = eNoScroll;
            m_strip = QImage();
        }
    }
    if (again) {
        emit startAnimation(width);
        return;
    }
    m_scroll.reset(); // from inside its own callback: the engine allows it
    emit animationCompleted(finished, name);
    emit innerInvalidated(true);
}

// ---- painting -------------------------------------------------------------------------------

void CTextElement::strokeTextOutline(const QRectF &rect, QPainter &painter, const QString &text,
                                     const QColor &color, int width, int flags)
{
    QTextOption option(static_cast<Qt::Alignment>(flags & (kHorizontalMask | kVerticalMask)));
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    const QRectF bounds = painter.boundingRect(rect, text, option);
    QPainterPath path;
    path.addText(bounds.left(), bounds.top() + QFontMetricsF(painter.font(), painter.device()).ascent(),
                 painter.font(), text);
    if (!path.isEmpty())
        painter.strokePath(path, QPen(color, width));
}

void CTextElement::drawLine(QPainter &painter, const QRectF &rect, const QString &line, int flags)
{
    painter.setFont(m_font);
    if (m_outlineWidth > 0)
        strokeTextOutline(rect, painter, line, m_outlineColor, m_outlineWidth, flags);
    if (!m_outlineOnly) {
        painter.setPen(m_color);
        painter.drawText(rect, flags, line);
    }
}

void CTextElement::paintStatic(QPainter &painter, const QSize &content)
{
    if (m_text.isEmpty())
        return;
    const int W = content.width(), H = content.height();
    const QRectF rect(0, 0, W, H);
    const int leftFlags = (m_alignment & kVerticalMask) | Qt::AlignLeft;
    if (m_overflow == 0) {
        drawLine(painter, rect, m_text, m_alignment);
        return;
    }
    const QFontMetrics metrics(m_font, painter.device());
    const QString elided = metrics.elidedText(m_text, Qt::ElideRight, W);
    if (elided == m_text) {
        drawLine(painter, rect, m_text, m_alignment);
        return;
    }
    if (m_overflow != 2) {
        drawLine(painter, rect, elided, leftFlags);
        return;
    }
    QImage faded(std::max(1, W), std::max(1, H), QImage::Format_RGBA8888);
    faded.fill(Qt::transparent);
    {
        QPainter inner(&faded);
        inner.setRenderHint(QPainter::Antialiasing, true);
        inner.setRenderHint(QPainter::TextAntialiasing, true);
        drawLine(inner, rect, m_text, leftFlags);
    }
    const double e = QFontMetricsF(m_font, painter.device()).boundingRect(QChar(0x2026)).width();
    const int f = std::min(static_cast<int>(2 * e), faded.width());
    double factor = 255.0;
    for (int x = faded.width() - f; x < faded.width() && f > 0; ++x) {
        const int k = static_cast<int>(factor);
        for (int y = 0; y < faded.height(); ++y) {
            uchar *px = faded.scanLine(y) + 4 * x;
            px[3] = static_cast<uchar>((px[3] * k * 257 + 257) >> 16);
        }
        factor -= 255.0 / f;
    }
    painter.drawImage(rect, faded);
}

void CTextElement::paintContent(QPainter &painter)
{
    const QSize content = contentSize();
    const int W = content.width(), H = content.height();
    QMutexLocker locker(&m_scrollLock);
    switch (m_scrollState) {
    case eProbe: {
        m_scrollState = eNoScroll;
        if (m_text.isEmpty())
            return;
        const QFontMetrics metrics(m_font, painter.device());
        if (metrics.elidedText(m_text, Qt::ElideRight, W) == m_text)
            break;
        m_scrollState = eWaiting;
        locker.unlock();
        emit preheatDelayedAnimation();
        return;
    }
    case eWaiting:
        return;
    case eArmed: {
        painter.setFont(m_font);
        QTextOption option(static_cast<Qt::Alignment>((m_alignment & kVerticalMask) | Qt::AlignLeft));
        option.setWrapMode(QTextOption::NoWrap);
        option.setUseDesignMetrics(true);
        const QRectF measured = painter.boundingRect(QRectF(0, 0, 1024, H), m_text, option);
        const int S = static_cast<int>(std::ceil(measured.width())) + 16;
        QImage strip(S, std::max(1, H), QImage::Format_ARGB32_Premultiplied);
        strip.fill(Qt::transparent);
        {
            QPainter inner(&strip);
            inner.setRenderHint(QPainter::Antialiasing, true);
            drawLine(inner, QRectF(0, 0, S, H), m_text, (m_alignment & kVerticalMask) | Qt::AlignLeft);
        }
        m_strip = std::move(strip);
        locker.unlock();
        emit startAnimation(S + W);
        return;
    }
    case eScrolling: {
        if (m_strip.isNull())
            return;
        const int S = m_strip.width();
        painter.drawImage(QRectF(0, 0, W, H), m_strip,
                          QRectF(S - m_scrollOffset, 0, W, m_strip.height()));
        return;
    }
    default:
        break;
    }
    locker.unlock();
    paintStatic(painter, content);
}
