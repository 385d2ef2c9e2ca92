#pragma once
// The application's exception event: what the message loop does with an
// exception that a control's handler let escape. The loop runs each handler
// through GuardedCall, which names the control as the source, calls the
// event and lets the loop go on.
#include <exception>
#include <functional>

namespace korvane {

class Tcontrol;

// The exception event; empty: the exception is written to stderr.
using TexceptionEvent = std::function<void(Tcontrol* source, const std::exception& e)>;
TexceptionEvent& ApplicationOnException();

// Runs `handler`; an exception it throws is handed to the exception event
// with `source` (may be none) and counts as handled. Returns false when the
// handler threw. Never throws.
bool GuardedCall(Tcontrol* source, const std::function<void()>& handler);

} // namespace korvane
