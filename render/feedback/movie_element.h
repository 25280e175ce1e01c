#pragma once
// An element that shows an animated image file and plays it on request ("animate" "start" or
// "stop"); its value is the file name, resolved against the element's base path.

#include <QImage>
#include <QMutex>

#include "render/feedback/element_imp.h"

class QMovie;

class CMovieElement : public CElementImp {
public:
    explicit CMovieElement(const QRect &geometry);
    ~CMovieElement() override;

    void stopPlayback() override;
    error_t setElementProperty(const QVariant &value, const std::string &key) override;
    error_t acceptValue(const QVariant &value) override;

    QMovie *movie() const { return m_movie; }

protected:
    void paintContent(QPainter &painter) override;

private:
    void startMovie();

    QMovie *m_movie;
    QColor m_movieBackground{Qt::transparent};
    // The movie advances on the owner's thread while the render thread paints: the render thread
    // only reads this copy of the current frame.
    mutable QMutex m_frameLock;
    QImage m_frame;
};
