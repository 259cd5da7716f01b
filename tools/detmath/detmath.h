// Sine, exponential, logarithm and their kin computed from +, -, *, / and the square root alone, so
// that the media generators give the same bytes on every machine. The C library's versions may
// not: glibc picks an FMA build of sin, cos, exp, log, pow, atan2, tan, ... for the CPU it runs on,
// and those differ from the plain ones in the last bit now and then (one line object came out
// different). IEEE arithmetic with no fused multiply-add (the tree builds with -ffp-contract=off)
// and correctly rounded square roots are the same everywhere; these functions use nothing else.
//
// Accuracy: within a few units in the last place over the arguments the generators use; detSin,
// detCos and detTan reduce their argument with a three-part pi/2 and stay accurate for |x| below
// about a million. NaN in gives NaN out; infinite and zero arguments give the C library's results,
// except that detPow takes a negative base only with a whole, finite exponent.
#pragma once

double detSin(double x);
double detCos(double x);
double detTan(double x);
double detAtan(double x);
double detAtan2(double y, double x);
double detExp(double x);
double detExp2(double x);
double detLog(double x);
double detLog10(double x);
double detLog1p(double x);
// Whole exponents up to 64 in magnitude are multiplied out (x * x exactly for 2); others go through
// exp(y log x). A negative x takes only whole exponents.
double detPow(double x, double y);
double detHypot(double x, double y);
