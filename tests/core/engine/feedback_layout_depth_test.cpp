// Layout files nested far too deep are refused by both layout readers, without a crash.

#include <string>

#include <gtest/gtest.h>

#include "core/engine/core/feedback_layouts.h"
#include "core/engine/viewmodels/feedback_holder_support.h"
#include "tests/support/hostile_json.h"
#include "tests/support/test_support.h"

namespace {

const std::string deep_layout = R"({"id": "$DeepLayout", "items": )" + testsupport::nested_json(100000, '[') + "}";

TEST(FeedbackLayoutDepth, ADepthBombReadsAsNoLayout)
{
    testsupport::TempDir dir;
    testsupport::write_file(dir / "deep.json", deep_layout);
    testsupport::write_file(dir / "layout-deep.json", deep_layout);

    EXPECT_TRUE(tcv::feedback_holder::readLayoutFile("deep.json", dir.path()).isNull());

    int loads = 0;
    tcv::preload_feedback_layouts(QString::fromStdString(dir.path().string()),
                                  [&](const nlohmann::json &, const QRect &) {
                                      ++loads;
                                      return std::pair<std::string, int>{"", 0};
                                  });
    EXPECT_EQ(loads, 0);
}

} // namespace
