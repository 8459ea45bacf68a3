/*
 * Converts an Okhsl colour to an 8-bit juce::Colour through Oklab and linear sRGB. okhslToSrgb
 * turns the hue into a unit direction (a, b) and maps lightness through toeInverse to Oklab L. It
 * then asks getChromaLimits for three chroma anchors at that hue and lightness, and picks a chroma
 * from saturation by interpolating between them. getChromaLimits relies on findCusp, which is
 * built on computeMaxSaturation, and on findGamutIntersection, which needs that cusp. Every
 * function is pure and shares no state, so any thread may call them.
 */
#include "framework/gui/Okhsl.h"

#include <cfloat>
#include <cmath>

// The published Okhsl to sRGB conversion (Okhsl -> Oklab -> linear sRGB ->
// sRGB transfer function) with its published constants, in single precision.
// The fitted polynomials and Halley steps keep the chroma limits within the
// sRGB gamut for every hue.

namespace zelk
{
namespace
{
struct Lab
{
    float L, a, b;
};

struct Rgb
{
    float r, g, b;
};

struct LightnessChroma
{
    float L, C;
};

struct SaturationTone
{
    float S, T;
};

// Chroma anchors for one hue and lightness: c0 is the slope of chroma against saturation at s = 0,
// cMid is reached at s = 0.8 and cMax, the gamut edge, at s = 1.
struct ChromaLimits
{
    float c0, cMid, cMax;
};

constexpr float twoPi = 6.28318530717958647692f;

// Linear segment up to 0.0031308 and a power curve above it; for example, 0.001 gives 0.01292.
// Out-of-range values pass through unclamped and are left for toByte.
float srgbTransfer (float linear) noexcept
{
    return 0.0031308f >= linear ? 12.92f * linear : 1.055f * std::pow (linear, 1.0f / 2.4f) - 0.055f;
}

// Inverse of the toe that maps Oklab lightness to the perceptual lightness of Okhsl.
float toeInverse (float x) noexcept
{
    constexpr float k1 = 0.206f;
    constexpr float k2 = 0.03f;
    constexpr float k3 = (1.0f + k1) / (1.0f + k2);
    // Keeps both ends fixed: x = 0 gives 0 and x = 1 gives 1.206 / (k3 * 1.03) = 1.
    return (x * x + k1 * x) / (k3 * (x + k2));
}

// Matrix into cube-root cone space, cubing, then a matrix into linear sRGB. For colours outside
// the gamut, channels leave 0..1.
Rgb oklabToLinearSrgb (Lab c) noexcept
{
    const float l_ = c.L + 0.3963377774f * c.a + 0.2158037573f * c.b;
    const float m_ = c.L - 0.1055613458f * c.a - 0.0638541728f * c.b;
    const float s_ = c.L - 0.0894841775f * c.a - 1.2914855480f * c.b;

    const float l = l_ * l_ * l_;
    const float m = m_ * m_ * m_;
    const float s = s_ * s_ * s_;

    return { +4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s,
             -1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s,
             -0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s };
}

// The largest saturation S = C / L that stays in gamut for the hue direction
// (a, b): a polynomial guess refined by one Halley step on the channel that
// clips first.
float computeMaxSaturation (float a, float b) noexcept
{
    float k0, k1, k2, k3, k4, wl, wm, ws;

    // The two linear tests on the hue direction pick the channel that clips first; a direction
    // that passes neither is treated as blue. Each wl, wm, ws triple is that channel's row of the
    // matrix in oklabToLinearSrgb.
    if (-1.88170328f * a - 0.80936493f * b > 1.0f)
    {
        // red reaches zero first
        k0 = +1.19086277f; k1 = +1.76576728f; k2 = +0.59662641f; k3 = +0.75515197f; k4 = +0.56771245f;
        wl = +4.0767416621f; wm = -3.3077115913f; ws = +0.2309699292f;
    }
    else if (1.81444104f * a - 1.19445276f * b > 1.0f)
    {
        // green
        k0 = +0.73956515f; k1 = -0.45954404f; k2 = +0.08285427f; k3 = +0.12541070f; k4 = +0.14503204f;
        wl = -1.2684380046f; wm = +2.6097574011f; ws = -0.3413193965f;
    }
    else
    {
        // blue
        k0 = +1.35733652f; k1 = -0.00915799f; k2 = -1.15130210f; k3 = -0.50559606f; k4 = +0.00692167f;
        wl = -0.0041960863f; wm = -0.7034186147f; ws = +1.7076147010f;
    }

    float S = k0 + k1 * a + k2 * b + k3 * a * a + k4 * a * b;

    const float kl = +0.3963377774f * a + 0.2158037573f * b;
    const float km = -0.1055613458f * a - 0.0638541728f * b;
    const float ks = -0.0894841775f * a - 1.2914855480f * b;

    // Cone values of the Oklab point (1, S*a, S*b), written so that their derivatives in S are
    // simple.
    const float l_ = 1.0f + S * kl;
    const float m_ = 1.0f + S * km;
    const float s_ = 1.0f + S * ks;

    const float l = l_ * l_ * l_;
    const float m = m_ * m_ * m_;
    const float s = s_ * s_ * s_;

    const float ldS = 3.0f * kl * l_ * l_;
    const float mdS = 3.0f * km * m_ * m_;
    const float sdS = 3.0f * ks * s_ * s_;

    const float ldS2 = 6.0f * kl * kl * l_;
    const float mdS2 = 6.0f * km * km * m_;
    const float sdS2 = 6.0f * ks * ks * s_;

    // f is the clipping channel at S, and f1 and f2 are its first and second derivatives in S; the
    // Halley step below moves S towards f = 0.
    const float f = wl * l + wm * m + ws * s;
    const float f1 = wl * ldS + wm * mdS + ws * sdS;
    const float f2 = wl * ldS2 + wm * mdS2 + ws * sdS2;

    S = S - f * f1 / (f1 * f1 - 0.5f * f * f2);
    return S;
}

LightnessChroma findCusp (float a, float b) noexcept
{
    const float sCusp = computeMaxSaturation (a, b);
    const Rgb rgbAtMax = oklabToLinearSrgb ({ 1.0f, sCusp * a, sCusp * b });
    // At fixed saturation, linear channels grow with L cubed. Dividing by the largest channel
    // found at L = 1 therefore brings it to exactly 1: a largest channel of 8 gives lCusp = 0.5.
    const float lCusp = std::cbrt (1.0f / std::fmax (std::fmax (rgbAtMax.r, rgbAtMax.g), rgbAtMax.b));
    return { lCusp, lCusp * sCusp };
}

// Where the line from (L0, 0) to (L1, C1) leaves the gamut, as a fraction t of
// the line: exact below the cusp, one Halley step per channel above it.
float findGamutIntersection (float a, float b, float L1, float C1, float L0, LightnessChroma cusp) noexcept
{
    float t;

    // The sign tells on which side of the line from (L0, 0) through the cusp the target lies, and
    // so whether the line meets the lower edge (black to cusp) or the upper one (cusp to white).
    if (((L1 - L0) * cusp.C - (cusp.L - L0) * C1) <= 0.0f)
    {
        t = cusp.C * L0 / (C1 * cusp.L + cusp.C * (L0 - L1));
    }
    else
    {
        // First guess against the straight line from the cusp to white; the steps below correct it
        // for the curved edge.
        t = cusp.C * (L0 - 1.0f) / (C1 * (cusp.L - 1.0f) + cusp.C * (L0 - L1));

        const float dL = L1 - L0;
        const float dC = C1;

        const float kl = +0.3963377774f * a + 0.2158037573f * b;
        const float km = -0.1055613458f * a - 0.0638541728f * b;
        const float ks = -0.0894841775f * a - 1.2914855480f * b;

        const float ldt_ = dL + dC * kl;
        const float mdt_ = dL + dC * km;
        const float sdt_ = dL + dC * ks;

        const float L = L0 * (1.0f - t) + t * L1;
        const float C = t * C1;

        const float l_ = L + C * kl;
        const float m_ = L + C * km;
        const float s_ = L + C * ks;

        const float l = l_ * l_ * l_;
        const float m = m_ * m_ * m_;
        const float s = s_ * s_ * s_;

        const float ldt = 3.0f * ldt_ * l_ * l_;
        const float mdt = 3.0f * mdt_ * m_ * m_;
        const float sdt = 3.0f * sdt_ * s_ * s_;

        const float ldt2 = 6.0f * ldt_ * ldt_ * l_;
        const float mdt2 = 6.0f * mdt_ * mdt_ * m_;
        const float sdt2 = 6.0f * sdt_ * sdt_ * s_;

        const float r0 = 4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s - 1.0f;
        const float r1 = 4.0767416621f * ldt - 3.3077115913f * mdt + 0.2309699292f * sdt;
        const float r2 = 4.0767416621f * ldt2 - 3.3077115913f * mdt2 + 0.2309699292f * sdt2;
        const float ur = r1 / (r1 * r1 - 0.5f * r0 * r2);
        // A negative ur means this channel does not reach 1 going forward, so FLT_MAX keeps it out
        // of the minimum.
        const float tr = ur >= 0.0f ? -r0 * ur : FLT_MAX;

        const float g0 = -1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s - 1.0f;
        const float g1 = -1.2684380046f * ldt + 2.6097574011f * mdt - 0.3413193965f * sdt;
        const float g2 = -1.2684380046f * ldt2 + 2.6097574011f * mdt2 - 0.3413193965f * sdt2;
        const float ug = g1 / (g1 * g1 - 0.5f * g0 * g2);
        const float tg = ug >= 0.0f ? -g0 * ug : FLT_MAX;

        const float b0 = -0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s - 1.0f;
        const float b1 = -0.0041960863f * ldt - 0.7034186147f * mdt + 1.7076147010f * sdt;
        const float b2 = -0.0041960863f * ldt2 - 0.7034186147f * mdt2 + 1.7076147010f * sdt2;
        const float ub = b1 / (b1 * b1 - 0.5f * b0 * b2);
        const float tb = ub >= 0.0f ? -b0 * ub : FLT_MAX;

        // The smallest step wins, because the first channel to reach 1 ends the gamut.
        t += std::fmin (tr, std::fmin (tg, tb));
    }

    return t;
}

SaturationTone toSaturationTone (LightnessChroma cusp) noexcept
{
    // Slopes of the gamut triangle's edges: C / L from black to the cusp and C / (1 - L) from the
    // cusp to white.
    return { cusp.C / cusp.L, cusp.C / (1.0f - cusp.L) };
}

// Fitted saturation and tone of the gamut's mid-saturation shape.
SaturationTone getMidSaturationTone (float a, float b) noexcept
{
    const float S = 0.11516993f + 1.0f / (+7.44778970f + 4.15901240f * b + a * (-2.19557347f + 1.75198401f * b + a * (-2.13704948f - 10.02301043f * b + a * (-4.24894561f + 5.38770819f * b + 4.69891013f * a))));
    const float T = 0.11239642f + 1.0f / (+1.61320320f - 0.68124379f * b + a * (+0.40370612f + 0.90148123f * b + a * (-0.27087943f + 0.61223990f * b + a * (+0.00299215f - 0.45399568f * b - 0.14661872f * a))));
    return { S, T };
}

ChromaLimits getChromaLimits (float L, float a, float b) noexcept
{
    const LightnessChroma cusp = findCusp (a, b);
    // With L0 = L1 = L and C1 = 1 the line is horizontal, so the fraction t is itself the largest
    // in-gamut chroma.
    const float cMax = findGamutIntersection (a, b, L, 1.0f, L, cusp);
    const SaturationTone stMax = toSaturationTone (cusp);

    // Compensates for the curved part of the gamut's shape.
    const float k = cMax / std::fmin (L * stMax.S, (1.0f - L) * stMax.T);

    // cMid is a soft minimum of the two edge estimates, (A^-4 + B^-4)^-1/4, which lies below the
    // smaller one. When A = B it gives A / 2^(1/4), about 0.84 A, before scaling by 0.9 * k.
    const SaturationTone stMid = getMidSaturationTone (a, b);
    const float cMidA = L * stMid.S;
    const float cMidB = (1.0f - L) * stMid.T;
    const float cMid = 0.9f * k * std::sqrt (std::sqrt (1.0f / (1.0f / (cMidA * cMidA * cMidA * cMidA) + 1.0f / (cMidB * cMidB * cMidB * cMidB))));

    // Hue-independent shape for C0, roughly the average saturation and tone.
    const float c0A = L * 0.4f;
    const float c0B = (1.0f - L) * 0.8f;
    // A softer 2-norm minimum: at L = 0.5, c0A = 0.2 and c0B = 0.4 give sqrt(1 / 31.25), about
    // 0.179.
    const float c0 = std::sqrt (1.0f / (1.0f / (c0A * c0A) + 1.0f / (c0B * c0B)));

    return { c0, cMid, cMax };
}

Rgb okhslToSrgb (float h, float s, float l) noexcept
{
    // Exact white and black return early because at L = 1 or L = 0 a factor L or 1 - L becomes
    // zero, and getChromaLimits divides by it.
    if (l == 1.0f)
        return { 1.0f, 1.0f, 1.0f };
    if (l == 0.0f)
        return { 0.0f, 0.0f, 0.0f };

    // Hue in turns becomes an angle; cos and sin repeat every turn, so the hue wraps (0.25 gives
    // the direction (0, 1)).
    const float a_ = std::cos (twoPi * h);
    const float b_ = std::sin (twoPi * h);
    const float L = toeInverse (l);

    const ChromaLimits cs = getChromaLimits (L, a_, b_);

    // Saturation 0..0.8 reaches C0 -> Cmid, 0.8..1 reaches Cmid -> Cmax.
    constexpr float mid = 0.8f;
    constexpr float midInverse = 1.25f;
    float C;

    // Each branch is a rational curve. The lower one starts at 0 with slope c0 and reaches cMid at
    // s = 0.8. The upper one starts at cMid with the same slope, 1.25^2 * cMid^2 / c0, so the join
    // has no kink, and it reaches cMax at s = 1.
    if (s < mid)
    {
        const float t = midInverse * s;
        const float k1 = mid * cs.c0;
        const float k2 = 1.0f - k1 / cs.cMid;
        C = t * k1 / (1.0f - k2 * t);
    }
    else
    {
        const float t = (s - mid) / (1.0f - mid);
        const float k0 = cs.cMid;
        const float k1 = (1.0f - mid) * cs.cMid * cs.cMid * midInverse * midInverse / cs.c0;
        const float k2 = 1.0f - k1 / (cs.cMax - cs.cMid);
        C = k0 + t * k1 / (1.0f - k2 * t);
    }

    // Channels can fall a little outside 0..1 here; toByte clamps them.
    const Rgb linear = oklabToLinearSrgb ({ L, C * a_, C * b_ });
    return { srgbTransfer (linear.r), srgbTransfer (linear.g), srgbTransfer (linear.b) };
}

// 0 for v <= 0 or NaN, 255 for v >= 1, else the nearest byte (ties to even).
juce::uint8 toByte (float v) noexcept
{
    // The negated test also sends NaN to 0, since every comparison with NaN is false.
    if (! (v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 255;
    // Mid values round to nearest, for example 0.5 gives 127.5, which becomes 128.
    return static_cast<juce::uint8> (std::nearbyint (v * 255.0f));
}
} // namespace

juce::Colour okhslToColour (float hue, float saturation, float lightness, float alpha) noexcept
{
    const Rgb rgb = okhslToSrgb (hue, saturation, lightness);
    return juce::Colour (toByte (rgb.r), toByte (rgb.g), toByte (rgb.b), toByte (alpha));
}
} // namespace zelk
