#pragma once
// The option bits that the manifest writers take; they are the profile store's copy options.

#include "core/model/profiles/clone_options.h"
