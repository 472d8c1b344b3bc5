// The tidy step after a drag out of the bin's view, which the view's one-shot timer runs about a second
// after the drop: the drop target has moved the items it took, and the bin catches up.
//
// Not while the drop target may still be asking a question (whether to replace a file): every message
// box and modal form of the machine is a window of the standard dialog class while it is open
// (platform/ui/backend.h), and the step waits until none is. The view's timer looks again later
// rather than blocking its thread, whose own question it may be; a caller with nothing else to do
// waits in TidyAfterDragOut.
#pragma once

#include <chrono>
#include <functional>

#include "platform/ui/backend.h"

namespace emberbox::restore {

// The class of the system's standard dialogs, whose questions a drop target may still be asking.
inline constexpr const char* kStandardDialogClass = platform::ui::kDialogClass;
// How many times at most the wait looks at that window (600 steps of half a second: five minutes).
inline constexpr int kMostDialogChecks = 600;

// Whether a standard dialog of any process of the machine (this one's included) is open now.
bool StandardDialogOpen();

// Puts back into the bin what the drag left staged (drag_staging.h), compacts the index files, which
// drops the pairs of the items the drop moved away, and brings the bin icon up to date, whose refresh
// also refills every open bin view. Call it once no standard dialog is open.
void TidyAfterDragOutNow();

// Waits while a standard dialog found at the start stays open (checking every `step`, at most
// kMostDialogChecks times, through `wait`, which sleeps by default), then TidyAfterDragOutNow. For a
// caller whose thread asks no question meanwhile (the question it waits for is another's).
void TidyAfterDragOut(std::chrono::milliseconds step = std::chrono::milliseconds(500),
                      const std::function<void(std::chrono::milliseconds)>& wait = {});

}  // namespace emberbox::restore
