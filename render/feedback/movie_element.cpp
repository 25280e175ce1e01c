#include "render/feedback/movie_element.h"

#include <filesystem>

#include <QMovie>
#include <QMutexLocker>
#include <QPainter>

#include "core/base/util/path_checks.h"

using namespace feedback_values;

CMovieElement::CMovieElement(const QRect &geometry) : CElementImp(geometry), m_movie(new QMovie)
{
    m_movie->setCacheMode(QMovie::CacheAll);
    m_movie->setScaledSize(contentSize());
    m_movie->setBackgroundColor(m_movieBackground);
    QObject::connect(m_movie, &QMovie::frameChanged, this, [this](int) {
        {
            QMutexLocker locker(&m_frameLock);
            m_frame = m_movie->currentImage();
        }
        emit innerInvalidated(true);
    });
}

CMovieElement::~CMovieElement()
{
    delete m_movie;
}

void CMovieElement::stopPlayback()
{
    if (m_movie->state() != QMovie::NotRunning)
        m_movie->stop();
}

void CMovieElement::startMovie()
{
    if (m_movie->state() == QMovie::Paused)
        m_movie->setPaused(false);
    else
        m_movie->start();
}

CMovieElement::error_t CMovieElement::setElementProperty(const QVariant &value,
                                                         const std::string &key)
{
    if (key != "animate")
        return CElementImp::setElementProperty(value, key);
    if (isNull(value))
        return eNonsense;
    const bool running = m_movie->state() == QMovie::Running;
    if (isText(value)) {
        const QString word = value.toString();
        if (word == u"start") {
            if (!running)
                startMovie();
            return eAccepted;
        }
        if (word == u"stop") {
            if (m_movie->state() != QMovie::NotRunning)
                m_movie->stop();
            return eAccepted;
        }
        return eNonsense;
    }
    if (value.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        if (map.value(QStringLiteral("start")).toBool()) {
            if (!running)
                startMovie();
            return eAccepted;
        }
        if (map.value(QStringLiteral("stop")).toBool()) {
            if (m_movie->state() != QMovie::NotRunning)
                m_movie->stop();
            return eAccepted;
        }
    }
    return eNonsense;
}

CMovieElement::error_t CMovieElement::acceptValue(const QVariant &value)
{
    if (!isText(value) || value.toString().isNull())
        return eNonsense;
    const std::string name = toText(value);
    std::filesystem::path path(name);
    if (!tcv::is_resource_path(name) && !path.has_root_directory())
        path = std::filesystem::path(m_basePath) / path;
    m_movie->stop();
    m_movie->setFileName(QString::fromStdString(path.string()));
    {
        QMutexLocker locker(&m_frameLock);
        m_frame = QImage();
    }
    return m_movie->isValid() ? eSuccess : eInvalidImage;
}

void CMovieElement::paintContent(QPainter &painter)
{
    QMutexLocker locker(&m_frameLock);
    if (m_frame.isNull())
        return;
    const QSize content = contentSize();
    painter.drawImage(QRect(0, 0, content.width(), content.height()), m_frame);
}
