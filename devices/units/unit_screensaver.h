#pragma once
// What a device unit needs of a screensaver animation: a source of full-screen frames, each with
// the time to wait before the next. The unit owns the saver while it is installed, starts it on
// its own thread when the display goes to sleep and stops it when the display wakes.

#include <cstdint>
#include <utility>

#include <QSize>

#include "devices/hw/image_job.h"

namespace tcv::hw {

class UnitScreensaver {
public:
    virtual ~UnitScreensaver() = default;

    // Called once on the installing thread with the unit's new screensaver generation.
    virtual void setSerial(std::uint64_t serial) = 0;
    // Prepares the animation for a screen of the size; false when it cannot run.
    virtual bool start(const QSize &screen, bool animate, std::uint64_t generation) = 0;
    virtual void stop() = 0;
    // Whether another frame follows, and the milliseconds until it.
    virtual std::pair<bool, std::int64_t> nextFrameDelay() = 0;
    // The next frame, for a full-screen upload.
    virtual KeysComposer::KeyImage renderNext() = 0;
};

} // namespace tcv::hw
