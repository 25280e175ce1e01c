#pragma once
// The identity of one key image and the record in which a rendered (or to-be-rendered) key image
// travels from the keys composer through the device adapters to a device's unit.
//
// The record is the same for the composer's answers and for the device layer's upload jobs: the
// composer fills identity, image and provider; the view models set `urgent` before handing it on.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <QImage>
#include <QMetaType>

namespace KeysComposer {

// Names one state of a key image. Equal identities mean an unchanged image; an identity is stale
// once the composer's generation or the key's entry serial has moved on. A generation of 0 means
// the image travels in the record itself rather than through the provider.
struct ImageIdentity {
    std::size_t key = 0;
    std::int32_t frame = 0;
    std::uint64_t serial = 0;
    std::uint64_t generation = 0;

    friend bool operator==(const ImageIdentity &, const ImageIdentity &) = default;
};

// A key whose image changed: `changed` is true when its content changed (an overlay expired, a
// decoding job ended or lost its layer) and false when an animation only advanced a frame.
struct AnimateIdentity {
    std::size_t key = 0;
    bool changed = false;

    friend bool operator==(const AnimateIdentity &, const AnimateIdentity &) = default;
};

} // namespace KeysComposer

namespace tcv::hw {

struct image_job_t {
    using Provider = std::function<QImage(const KeysComposer::ImageIdentity &)>;

    KeysComposer::ImageIdentity identity;
    // The finished image; used when the identity's generation is 0.
    QImage image;
    // Paints the image on demand from the identity; may be empty when `image` is used.
    Provider render;
    // From the view models to an adapter: non-zero for an image to upload before ordinary ones.
    // In the list an adapter hands to a unit: the task priority.
    std::int32_t urgent = 0;
};

} // namespace tcv::hw

namespace KeysComposer {
// The answer of a render.
using KeyImage = tcv::hw::image_job_t;
} // namespace KeysComposer

Q_DECLARE_METATYPE(KeysComposer::AnimateIdentity)
Q_DECLARE_METATYPE(std::vector<KeysComposer::AnimateIdentity>)
