#pragma once
// Steps that both feedback holders (touch strip and info bar) take alike.

#include <filesystem>
#include <functional>
#include <string>

#include <QImage>
#include <QMutex>
#include <QPoint>
#include <QVariant>

class CFeedbackComposer;

namespace tcv::feedback_holder {

// The layout file named by an action: a rooted path, or one that begins with a drive letter, a
// colon and a slash, is used as it is; any other is taken relative to the base folder. The JSON
// document as a variant tree, or a null variant when the file cannot be read or parsed.
QVariant readLayoutFile(const std::string &path, const std::filesystem::path &basePath);

// Takes every finished part from the composer and draws it into the store at its point, holding
// the store's lock; each part is first handed to `onPart` when one is given.
void drainFrames(CFeedbackComposer &composer, QImage &store, QMutex &storeLock,
                 const std::function<void(const QImage &, const QPoint &)> &onPart);

// Sets the frame interval and lets a suspended composer render again.
void resumeComposer(CFeedbackComposer &composer, int frameInterval);

} // namespace tcv::feedback_holder
