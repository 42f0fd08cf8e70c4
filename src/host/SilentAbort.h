#pragma once

#include <functional>

namespace korvath {

// Abandons the current user action: unwinds every caller up to the event loop,
// where RunGuarded drops it without a message. Deliberately not derived from
// korvath::Exception so that no error handler on the way swallows it.
class ESilentAbort {};

[[noreturn]] inline void SilentAbort() {
    throw ESilentAbort();
}

// Every UI entry point (slot, timer tick, event handler) runs its action
// through this, so that no exception crosses an event-loop frame. Returns false
// when the action was abandoned.
inline bool RunGuarded(const std::function<void()>& Action) {
    try {
        Action();
        return true;
    } catch (const ESilentAbort&) {
        return false;
    }
}

}  // namespace korvath
