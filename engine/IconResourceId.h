#pragma once

namespace velostra::ui {

// The icon resource of a configuration's place icon (home, office, school,
// outdoors: 5 to 8 -> 506 to 509); 0 for any other value, where callers show
// the program icon 128.
int GetIconResourceId(int iconId);

}  // namespace velostra::ui
