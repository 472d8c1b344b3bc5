// The tidy step after a drag out of the bin's view, which the view's one-shot timer runs about a second
// after the drop: the drop target has moved the items it took, and the bin catches up.
#pragma once

#include <chrono>
#include <functional>

namespace emberbox::restore {

// The class of the system's standard dialogs, whose questions a drop target may still be asking.
inline constexpr char kStandardDialogClass[] = "#32770";

// Waits while a top-level window of class "#32770" found at the start stays open (checking every
// `step`, through `wait`, which sleeps by default), then puts back into the bin what the drag left
// staged (drag_staging.h), compacts the index files, which drops the pairs of the items the drop moved
// away, and brings the bin icon up to date, whose refresh also refills every open bin view.
void TidyAfterDragOut(std::chrono::milliseconds step = std::chrono::milliseconds(500),
                      const std::function<void(std::chrono::milliseconds)>& wait = {});

}  // namespace emberbox::restore
