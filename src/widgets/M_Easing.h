#pragma once

#include <optional>

// Penner's easing curves: t elapsed time, b start value, c change, d duration (same unit as t).
// Each gives b at t = 0 and b + c at t = d; t is not clamped.
namespace M_Easing
{

double Linear(double t, double b, double c, double d);

double EaseInQuad(double t, double b, double c, double d);
double EaseOutQuad(double t, double b, double c, double d);
double EaseInOutQuad(double t, double b, double c, double d);
double EaseInCubic(double t, double b, double c, double d);
double EaseOutCubic(double t, double b, double c, double d);
double EaseInOutCubic(double t, double b, double c, double d);
double EaseInQuart(double t, double b, double c, double d);
double EaseOutQuart(double t, double b, double c, double d);
double EaseInOutQuart(double t, double b, double c, double d);
double EaseInQuint(double t, double b, double c, double d);
double EaseOutQuint(double t, double b, double c, double d);
double EaseInOutQuint(double t, double b, double c, double d);
double EaseInSine(double t, double b, double c, double d);
double EaseOutSine(double t, double b, double c, double d);
double EaseInOutSine(double t, double b, double c, double d);
double EaseInExpo(double t, double b, double c, double d);
double EaseOutExpo(double t, double b, double c, double d);
double EaseInOutExpo(double t, double b, double c, double d);
double EaseInCirc(double t, double b, double c, double d);
double EaseOutCirc(double t, double b, double c, double d);
double EaseInOutCirc(double t, double b, double c, double d);

// Without an amplitude (or with one below |c|) the curve swings by c; the period defaults to
// 0.3 d (In, Out) or 0.45 d (InOut).
double EaseInElastic(double t, double b, double c, double d, std::optional<double> amplitude = {},
                     std::optional<double> period = {});
double EaseOutElastic(double t, double b, double c, double d, std::optional<double> amplitude = {},
                      std::optional<double> period = {});
double EaseInOutElastic(double t, double b, double c, double d, std::optional<double> amplitude = {},
                        std::optional<double> period = {});

double EaseInBack(double t, double b, double c, double d, double overshoot = 1.70158);
double EaseOutBack(double t, double b, double c, double d, double overshoot = 1.70158);
double EaseInOutBack(double t, double b, double c, double d, double overshoot = 1.70158);

double EaseInBounce(double t, double b, double c, double d);
double EaseOutBounce(double t, double b, double c, double d);
double EaseInOutBounce(double t, double b, double c, double d);

// The curve of the given number (0 linear, 1 to 30 the curves above in declaration order);
// any other number gives 0.
double Evaluate(int curve, double t, double b, double c, double d);

} // namespace M_Easing
