#pragma once
// The two page-step keys of a profile. "Next" shows the following page, wrapping to the first, and
// jumps to the last page when held; "previous" shows the preceding page, wrapping to the last, and
// jumps to the first page when held. Both act on release, when the length of the press is known.

#include <chrono>

#include "actions/core/action0.h"

class KA_PageNavigation : public TCVAction0 {
    Q_OBJECT
public:
    using TCVAction0::TCVAction0;

    bool ProcessKeyDown(int state) override;
    bool ProcessKeyUp(int state) override;
    // Valid on a model with pages that offers the action, while the profile has two pages or more.
    bool isValidAction(int state) const override;

protected:
    // When the key was last pressed. A release without a press of this object (the page changed
    // under a held key) therefore counts as long.
    std::chrono::steady_clock::time_point pressTime{};
};
