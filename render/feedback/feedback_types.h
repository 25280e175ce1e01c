#pragma once
// Result codes and identifiers shared by the feedback composer, its view and its elements.

#include <cstdint>

struct FeedbackCodes {
    enum error_t : int {
        eSuccess = 0,
        eAccepted = 1,     // inside element setters only: accepted and already signalled
        eNoView = 2,
        eExists = 3,
        eNotFound = 4,
        eOverlap = 5,
        eNothingToDo = 6,
        eInvalidImage = 7, // invalid image or file not found
        eMisused = 8,      // entity misused or does not exist
        eNonsense = 9,
    };
    using elementId_t = std::uint64_t;
    using zOrder_t = std::int32_t;
};
