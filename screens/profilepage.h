#pragma once

#include <array>
#include <optional>
#include <QFont>

// The layout of the character profile page: where each numbered line of
// profile.txt stands, shared by the profile window and the author's checker.
namespace profilepage {

// Where each line of the page stands. The lines keep a 16-pixel pitch to
// sit on the ruled page, and all end at the same right edge, except two
// that end one pixel short of it.
struct LabelPlace {
    int element;
    int left;
    int top;
    int width;
};

inline constexpr std::array<LabelPlace, 21> kLabelPlaces { {
    { 0, 224, 48, 160 },
    { 1, 224, 64, 160 },
    { 19, 224, 80, 160 },
    { 20, 208, 96, 176 },
    { 16, 216, 112, 167 },
    { 2, 216, 144, 168 },
    { 17, 216, 160, 168 },
    { 21, 216, 176, 168 },
    { 7, 232, 208, 152 },
    { 6, 232, 224, 152 },
    { 5, 232, 240, 152 },
    { 9, 224, 256, 160 },
    { 10, 224, 272, 160 },
    { 12, 240, 288, 144 },
    { 14, 240, 320, 144 },
    { 15, 248, 336, 136 },
    { 11, 216, 336, 168 },
    { 3, 256, 352, 127 },
    { 13, 208, 384, 176 },
    { 18, 160, 400, 224 },
    { 4, 41, 432, 343 },
} };

inline constexpr int kLabelHeight = 12;
// Element 11 shares its row with element 15 and stays empty, whatever the
// content file says, so that the two never print over each other.
inline constexpr int kEmptyElement = 11;

// The font of the page's lines: a Japanese gothic whose 12-pixel size fills
// the lines' 12-pixel rows.
QFont labelFont();

// The place of a numbered line; none for a number the page does not show.
std::optional<LabelPlace> placeOf(int element);

} // namespace profilepage
