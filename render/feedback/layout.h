#pragma once
// A feedback layout: a named set of typed, positioned items read from a layout document, and the
// reader of the change maps that later update a placed layout.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QRect>
#include <QVariant>
#include <QVariantMap>

#include "render/feedback/feedback_types.h"

class FeedbackLayout : public FeedbackCodes {
public:
    struct item_t {
        std::string key;
        std::string type;
        // In a change map: present only for a move, holding the new top-left and size -1 x -1.
        std::optional<QRect> rect;
        std::optional<std::int32_t> zOrder;
        std::optional<bool> enabled;
        QVariant animate;
        QVariant value; // invalid when not given
        QVariantMap properties;
    };

    FeedbackLayout() = default;
    explicit FeedbackLayout(std::string name) : name(std::move(name)) {}

    // Reads the document's id and items, checking that every item fits inside bounds (edges
    // included). 0, or 9 after logging the reason; a rejected layout must not be used.
    error_t deserializeLayout(const QVariantMap &document, const QRect &bounds);
    // The items that a change map names, in key order; entries for unknown items are skipped.
    std::vector<item_t> deserializeComponent(const QVariantMap &changes) const;

    std::string name;
    std::string id;
    std::map<std::string, item_t> items;
};

// The text of a value in the composer's messages, e.g. "'42' (int)" or "(null)".
std::string describeFeedbackValue(const QVariant &value);
