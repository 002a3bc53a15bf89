/*
 * Computes eased values from elapsed time, start, change and duration. The polynomial curves turn
 * t into a fraction of d, shape it, scale it by c and add b; their InOut forms join an
 * accelerating half to a slowing one. The elastic curves take their swing from elasticShape, and
 * the other bounces are built from EaseOutBounce. Evaluate picks a curve by number, with default
 * amplitude, period and overshoot. The duration must not be zero, since time is divided by it.
 */
#include "widgets/M_Easing.h"

#include <cmath>
#include <iterator>

namespace M_Easing
{

namespace
{
constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoPi = 6.283185307179586;

struct ElasticShape {
    double amplitude;
    double shift;
};

// The shift makes amplitude * sin(shift * 2 pi / period) equal c, which ties the swing to the
// curve's start and end values. An amplitude below |c| would put the asin argument outside -1 to
// 1, so it is replaced by c with a quarter-period shift.
ElasticShape elasticShape(double c, double period, std::optional<double> amplitude)
{
    if (!amplitude || *amplitude < std::abs(c))
        return {c, period / 4};
    return {*amplitude, period / kTwoPi * std::asin(c / *amplitude)};
}
} // namespace

double Linear(double t, double b, double c, double d)
{
    return c * t / d + b;
}

double EaseInQuad(double t, double b, double c, double d)
{
    t /= d;
    return c * t * t + b;
}

double EaseOutQuad(double t, double b, double c, double d)
{
    t /= d;
    // At half the duration this is -c * 0.5 * -1.5, so three quarters of the change is already
    // done.
    return -c * t * (t - 2) + b;
}

double EaseInOutQuad(double t, double b, double c, double d)
{
    // Dividing by half the duration lets t run from 0 to 2, with the halves meeting at 1.
    t /= d / 2;
    if (t < 1)
        return c / 2 * t * t + b;
    t -= 1;
    // The bracket goes from -1 to -2 here, taking the value from b + c / 2 to b + c.
    return -c / 2 * (t * (t - 2) - 1) + b;
}

double EaseInCubic(double t, double b, double c, double d)
{
    t /= d;
    return c * t * t * t + b;
}

double EaseOutCubic(double t, double b, double c, double d)
{
    // Time now runs from -1 to 0, so the cube plus 1 rises from 0 to 1 and flattens at the end.
    t = t / d - 1;
    return c * (t * t * t + 1) + b;
}

double EaseInOutCubic(double t, double b, double c, double d)
{
    t /= d / 2;
    if (t < 1)
        return c / 2 * t * t * t + b;
    t -= 2;
    // At the joint t is -1 and the bracket 1, which gives b + c / 2, just where the first half
    // stops.
    return c / 2 * (t * t * t + 2) + b;
}

double EaseInQuart(double t, double b, double c, double d)
{
    t /= d;
    return c * t * t * t * t + b;
}

double EaseOutQuart(double t, double b, double c, double d)
{
    t = t / d - 1;
    // An even power loses the sign of t, so c is negated, unlike in the cubic and quintic forms: t
    // = -1 gives 0 and t = 0 gives c.
    return -c * (t * t * t * t - 1) + b;
}

double EaseInOutQuart(double t, double b, double c, double d)
{
    t /= d / 2;
    if (t < 1)
        return c / 2 * t * t * t * t + b;
    t -= 2;
    return -c / 2 * (t * t * t * t - 2) + b;
}

double EaseInQuint(double t, double b, double c, double d)
{
    t /= d;
    return c * t * t * t * t * t + b;
}

double EaseOutQuint(double t, double b, double c, double d)
{
    t = t / d - 1;
    return c * (t * t * t * t * t + 1) + b;
}

double EaseInOutQuint(double t, double b, double c, double d)
{
    t /= d / 2;
    if (t < 1)
        return c / 2 * t * t * t * t * t + b;
    t -= 2;
    return c / 2 * (t * t * t * t * t + 2) + b;
}

double EaseInSine(double t, double b, double c, double d)
{
    return c - c * std::cos(t / d * kHalfPi) + b;
}

double EaseOutSine(double t, double b, double c, double d)
{
    return c * std::sin(t / d * kHalfPi) + b;
}

double EaseInOutSine(double t, double b, double c, double d)
{
    // Half a cosine wave speeds up and slows down by itself, so no branch is needed.
    return -c / 2 * (std::cos(kPi * t / d) - 1) + b;
}

double EaseInExpo(double t, double b, double c, double d)
{
    // The power is 2^-10 at the start, about 0.001 and not 0, so the exact value is returned
    // instead.
    if (t == 0)
        return b;
    return c * std::pow(2, 10 * (t / d - 1)) + b;
}

double EaseOutExpo(double t, double b, double c, double d)
{
    // The power would leave the curve about 0.001 c short of its end.
    if (t == d)
        return b + c;
    return c * (-std::pow(2, -10 * t / d) + 1) + b;
}

double EaseInOutExpo(double t, double b, double c, double d)
{
    if (t == 0)
        return b;
    if (t == d)
        return b + c;
    t /= d / 2;
    if (t < 1)
        return c / 2 * std::pow(2, 10 * (t - 1)) + b;
    t -= 1;
    return c / 2 * (-std::pow(2, -10 * t) + 2) + b;
}

double EaseInCirc(double t, double b, double c, double d)
{
    t /= d;
    // Past t = d the root's argument is negative and the result is NaN, so t must stay within the
    // duration.
    return -c * (std::sqrt(1 - t * t) - 1) + b;
}

double EaseOutCirc(double t, double b, double c, double d)
{
    t = t / d - 1;
    return c * std::sqrt(1 - t * t) + b;
}

double EaseInOutCirc(double t, double b, double c, double d)
{
    t /= d / 2;
    if (t < 1)
        return -c / 2 * (std::sqrt(1 - t * t) - 1) + b;
    t -= 2;
    return c / 2 * (std::sqrt(1 - t * t) + 1) + b;
}

// In and Out share their ends and their shape; only the swing's side differs.
static double elasticInOrOut(bool out, double t, double b, double c, double d,
                             std::optional<double> amplitude, std::optional<double> period)
{
    if (t == 0)
        return b;
    t /= d;
    if (t == 1)
        return b + c;
    const double p = period.value_or(d * 0.3);
    const auto [a, s] = elasticShape(c, p, amplitude);
    // A sine fading around the end value. With d = 1 and the defaults, p is 0.3 and s 0.075; at t
    // = 0.15 the sine is 1, so the value is b + c + c * 2^-1.5, about 35 percent too far.
    if (out)
        return a * std::pow(2, -10 * t) * std::sin((t * d - s) * kTwoPi / p) + c + b;
    // Time from -1 to 0 makes the swing grow towards the end instead of fading.
    t -= 1;
    return -(a * std::pow(2, 10 * t) * std::sin((t * d - s) * kTwoPi / p)) + b;
}

double EaseInElastic(double t, double b, double c, double d, std::optional<double> amplitude,
                     std::optional<double> period)
{
    return elasticInOrOut(false, t, b, c, d, amplitude, period);
}

double EaseOutElastic(double t, double b, double c, double d, std::optional<double> amplitude,
                      std::optional<double> period)
{
    return elasticInOrOut(true, t, b, c, d, amplitude, period);
}

double EaseInOutElastic(double t, double b, double c, double d, std::optional<double> amplitude,
                        std::optional<double> period)
{
    if (t == 0)
        return b;
    t /= d / 2;
    // The end is at 2, because t was divided by half the duration.
    if (t == 2)
        return b + c;
    const double p = period.value_or(d * 0.45);
    const auto [a, s] = elasticShape(c, p, amplitude);
    t -= 1;
    if (t < 0)
        return -0.5 * (a * std::pow(2, 10 * t) * std::sin((t * d - s) * kTwoPi / p)) + b;
    return a * std::pow(2, -10 * t) * std::sin((t * d - s) * kTwoPi / p) * 0.5 + c + b;
}

double EaseInBack(double t, double b, double c, double d, double overshoot)
{
    t /= d;
    // The bracket stays negative until t reaches overshoot / (overshoot + 1), about 0.63 by
    // default, so the value first backs away from b.
    return c * t * t * ((overshoot + 1) * t - overshoot) + b;
}

double EaseOutBack(double t, double b, double c, double d, double overshoot)
{
    t = t / d - 1;
    return c * (t * t * ((overshoot + 1) * t + overshoot) + 1) + b;
}

double EaseInOutBack(double t, double b, double c, double d, double overshoot)
{
    // Each half moves by c / 2, so the overshoot is enlarged to keep the dip in proportion:
    // 1.70158 becomes about 2.59, and the dip stays near 10 percent of c.
    const double s = overshoot * 1.525;
    t /= d / 2;
    if (t < 1)
        return c / 2 * (t * t * ((s + 1) * t - s)) + b;
    t -= 2;
    return c / 2 * (t * t * ((s + 1) * t + s) + 2) + b;
}

double EaseOutBounce(double t, double b, double c, double d)
{
    const double u = t / d;
    double factor;
    // Four parabolas of equal steepness that meet at factor 1, where the bounce touches the end
    // value. The bounds are 4/11, 8/11 and 10/11; between them the factor sinks to 0.75, 0.9375
    // and 0.984375.
    if (u < 0.36363636363636365) {
        factor = 7.5625 * u * u;
    } else if (u < 0.7272727272727273) {
        const double v = u - 0.5454545454545454;
        factor = 7.5625 * v * v + 0.75;
    } else if (u < 0.9090909090909091) {
        const double v = u - 0.8181818181818182;
        factor = 7.5625 * v * v + 0.9375;
    } else {
        const double v = u - 0.9545454545454546;
        factor = 7.5625 * v * v + 0.984375;
    }
    return c * factor + b;
}

double EaseInBounce(double t, double b, double c, double d)
{
    // The Out curve run backwards: at t = 0 the inner call gives c, which leaves b.
    return c - EaseOutBounce(d - t, 0, c, d) + b;
}

double EaseInOutBounce(double t, double b, double c, double d)
{
    // Both halves run a whole bounce at double speed from 0 and halve it, so b is added once,
    // outside.
    if (t < d / 2)
        return EaseInBounce(t * 2, 0, c, d) * 0.5 + b;
    return EaseOutBounce(t * 2 - d, 0, c, d) * 0.5 + c * 0.5 + b;
}

double Evaluate(int curve, double t, double b, double c, double d)
{
    using Curve = double (*)(double, double, double, double);
    // The position is the curve number, so moving an entry changes what a number selects. The
    // lambdas fill in default arguments, which a function pointer cannot carry.
    static const Curve curves[] = {
        Linear,
        EaseInQuad,
        EaseOutQuad,
        EaseInOutQuad,
        EaseInCubic,
        EaseOutCubic,
        EaseInOutCubic,
        EaseInQuart,
        EaseOutQuart,
        EaseInOutQuart,
        EaseInQuint,
        EaseOutQuint,
        EaseInOutQuint,
        EaseInSine,
        EaseOutSine,
        EaseInOutSine,
        EaseInExpo,
        EaseOutExpo,
        EaseInOutExpo,
        EaseInCirc,
        EaseOutCirc,
        EaseInOutCirc,
        [](double t, double b, double c, double d) { return EaseInElastic(t, b, c, d); },
        [](double t, double b, double c, double d) { return EaseOutElastic(t, b, c, d); },
        [](double t, double b, double c, double d) { return EaseInOutElastic(t, b, c, d); },
        [](double t, double b, double c, double d) { return EaseInBack(t, b, c, d); },
        [](double t, double b, double c, double d) { return EaseOutBack(t, b, c, d); },
        [](double t, double b, double c, double d) { return EaseInOutBack(t, b, c, d); },
        EaseInBounce,
        EaseOutBounce,
        EaseInOutBounce,
    };
    if (curve < 0 || curve >= static_cast<int>(std::size(curves)))
        return 0;
    return curves[curve](t, b, c, d);
}

} // namespace M_Easing
