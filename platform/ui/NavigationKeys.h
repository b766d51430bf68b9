#pragma once

namespace ui {

// The keys that move through records or entries: arrows, page up and down,
// home and end. The grid stores an open cell's edit before such a key moves
// away from it, and a closed lookup list reads its rows before it handles
// one; one rule for both.
bool isNavigationKey(int key);

} // namespace ui
