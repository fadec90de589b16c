#pragma once

// Paints what the windows were asked to show since window messages last ran
// and puts it on the screen at once, letting no other message run: for a
// thread about to block, whose screen would otherwise lag behind what it has
// drawn until it wakes.
void showPendingPaints();
