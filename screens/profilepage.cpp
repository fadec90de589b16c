#include "screens/profilepage.h"

#include "forms/fonts.h"

#include <algorithm>

namespace profilepage {

QFont labelFont()
{
    return fonts::named(fonts::kProportionalGothic, 9);
}

std::optional<LabelPlace> placeOf(int element)
{
    const auto found = std::find_if(kLabelPlaces.begin(), kLabelPlaces.end(),
        [element](const LabelPlace &place) { return place.element == element; });
    if (found == kLabelPlaces.end())
        return std::nullopt;
    return *found;
}

} // namespace profilepage
