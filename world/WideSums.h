// Single-precision fields, double-precision arithmetic: a sum or product of
// float32 fields is formed in double and rounded once, where it is stored.
// Wide() makes the double operand that carries a chain of float operands;
// Float32() is that one rounding, spelled where it happens. A chain of floats
// with no double in it would be float arithmetic: start it with Wide().
#pragma once

constexpr double Wide(float v) { return v; }
constexpr float Float32(double v) { return static_cast<float>(v); }
