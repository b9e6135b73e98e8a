// Lengths in RTF: twips, 1440 to the inch, shown as pixels at 96 to the inch. The picture unit, the
// Qt builder and the guide's window (whose design is measured in twips too) convert with this one figure.
#pragma once

namespace rtf {

inline constexpr int TWIPS_PER_PIXEL = 15;

} // namespace rtf
