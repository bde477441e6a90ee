#pragma once

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <sstream>

namespace tavro::test {

// A property over `cases` inputs, whatever RC_PARAMS sets for the program (the budget property
// sets few: its boards are large).
template <class Property> void checkCases(int cases, Property property) {
    auto params = rc::detail::configuration().testParams;
    params.maxSuccess = cases;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const rc::detail::TestMetadata metadata{test->name(), test->name()};
    const auto result = rc::detail::checkTestable(property, metadata, params);
    std::ostringstream message;
    rc::detail::printResultMessage(result, message);
    EXPECT_TRUE(result.template is<rc::detail::SuccessResult>()) << message.str();
}

} // namespace tavro::test
