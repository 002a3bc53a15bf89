/*
 * Checks easing functions that take a time t, a start b, a change c and a duration d, and move
 * from b at t = 0 to b + c at t = d. Evaluate picks a curve by number from 0 to 30 and gives 0 for
 * the numbers tried outside that range. Further tests pin single values, exact ends, overshoot and
 * the elastic amplitude.
 */
#include "widgets/M_Easing.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(M_Easing, EveryCurveRunsFromStartToEnd)
{
    // A falling curve with a long duration: each one must start at 40 and end at 40 - 25 = 15.
    const double b = 40, c = -25, d = 2e6;
    for (int curve = 0; curve <= 30; ++curve) {
        EXPECT_NEAR(M_Easing::Evaluate(curve, 0, b, c, d), b, 1e-9) << "curve " << curve;
        EXPECT_NEAR(M_Easing::Evaluate(curve, d, b, c, d), b + c, 1e-9) << "curve " << curve;
    }
}

TEST(M_Easing, NamedValues)
{
    struct Case {
        const char *name;
        double value;
        double expected;
    };
    // By hand: linear gives 5 + 10 * 1/4 = 7.5, OutQuad at half gives 1 - 0.5 * 0.5 = 0.75, and
    // InOutSine at half gives 10 + 4/2 = 12.
    const Case cases[] = {
        {"OutBounce at half", M_Easing::EaseOutBounce(0.5, 0, 1, 1), 0.765625},
        {"curve 31", M_Easing::Evaluate(31, 1, 5, 10, 2), 0},
        {"curve -1", M_Easing::Evaluate(-1, 1, 5, 10, 2), 0},
        {"linear", M_Easing::Evaluate(0, 1, 5, 10, 4), 7.5},
        {"OutQuad at half", M_Easing::EaseOutQuad(1, 0, 1, 2), 0.75},
        {"InOutSine at half", M_Easing::EaseInOutSine(1, 10, 4, 2), 12},
        // The bounce's inverse: In(t) = c - Out(d - t).
        {"InBounce at quarter", M_Easing::EaseInBounce(0.25, 0, 1, 1),
         1 - M_Easing::EaseOutBounce(0.75, 0, 1, 1)},
        {"InOutBounce at half", M_Easing::EaseInOutBounce(1, 0, 1, 2), 0.5},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(c.value, c.expected, 1e-12) << c.name;
}

TEST(M_Easing, ExactEndsWhereTheCurvesTestForThem)
{
    // Floating-point pow/sin would otherwise leave a tiny error at these ends.
    EXPECT_EQ(M_Easing::EaseInExpo(0, 3.3, 7.7, 1.1), 3.3);
    // The expected end is written as the sum, because EXPECT_EQ on doubles forgives no rounding
    // difference.
    EXPECT_EQ(M_Easing::EaseOutExpo(1.1, 3.3, 7.7, 1.1), 3.3 + 7.7);
    EXPECT_EQ(M_Easing::EaseInOutExpo(1.1, 3.3, 7.7, 1.1), 3.3 + 7.7);
    // Default arguments are lost through a function pointer, so the two optional ones are passed
    // as {}.
    for (auto curve : {M_Easing::EaseInElastic, M_Easing::EaseOutElastic, M_Easing::EaseInOutElastic}) {
        EXPECT_EQ(curve(0, 3.3, 7.7, 1.1, {}, {}), 3.3);
        EXPECT_EQ(curve(1.1, 3.3, 7.7, 1.1, {}, {}), 3.3 + 7.7);
    }
}

TEST(M_Easing, OvershootingCurves)
{
    const double b = 100, c = 50, d = 1;
    // Each extreme starts at the curve's own resting value and moves only if the curve really goes
    // beyond it.
    double backInMin = b, backOutMax = b + c, elasticInMin = b, elasticOutMax = b + c;
    for (int i = 1; i < 100; ++i) {
        const double t = i / 100.0;
        backInMin = std::min(backInMin, M_Easing::EaseInBack(t, b, c, d));
        backOutMax = std::max(backOutMax, M_Easing::EaseOutBack(t, b, c, d));
        elasticInMin = std::min(elasticInMin, M_Easing::EaseInElastic(t, b, c, d));
        elasticOutMax = std::max(elasticOutMax, M_Easing::EaseOutElastic(t, b, c, d));
        // Without a change the elastic curves stay put.
        EXPECT_EQ(M_Easing::EaseInOutElastic(t, b, 0, d), b) << t;
    }
    // The back curves overshoot by about a tenth of the change: the low is near 95 and the high
    // near 155, each within 0.5.
    EXPECT_NEAR(backInMin, b - 0.1 * c, 0.01 * c);
    EXPECT_NEAR(backOutMax, b + 1.1 * c, 0.01 * c);
    EXPECT_LT(elasticInMin, b);
    EXPECT_GT(elasticOutMax, b + c);
}

TEST(M_Easing, GivenAmplitudeAtLeastTheChangeIsUsed)
{
    // A larger amplitude swings further past the end than the default one.
    double defaultMax = 0, largeMax = 0;
    for (int i = 1; i < 100; ++i) {
        defaultMax = std::max(defaultMax, M_Easing::EaseOutElastic(i / 100.0, 0, 1, 1));
        largeMax = std::max(largeMax, M_Easing::EaseOutElastic(i / 100.0, 0, 1, 1, 2.0));
    }
    // Both curves end at 1, so the larger maximum can come only from the swing before the end.
    EXPECT_GT(largeMax, defaultMax);
    // Below |c| the amplitude falls back to c.
    EXPECT_EQ(M_Easing::EaseOutElastic(0.3, 0, 1, 1, 0.5), M_Easing::EaseOutElastic(0.3, 0, 1, 1));
}
