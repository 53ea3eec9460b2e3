/*
 * Runs coroutines from a scheduler that owns their frames. Start and the two passes resume a
 * routine through Step; its next co_await stores the wait in the promise through await_transform,
 * and Ready tests that record on later passes. Stopping or finishing only marks an entry dead.
 * Sweep destroys the frames and starts only once depth_ is back to 0, so no routine is freed while
 * it is still on the stack.
 */
#include "engine/Routine.h"

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/services/HttpClient.h"

#include <exception>
#include <string>

namespace bulwark::engine {

// Rethrows to reach the message. After this returns the coroutine goes on to its final suspend
// point, so Step sees done() and retires it like a normal return.
void Routine::promise_type::unhandled_exception() {
    std::string what = "unknown exception";
    try {
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    std::string where = owner ? owner->gameObject().name() : std::string("?");
    Log::Error("routine on '" + where + "' ended by an exception: " + what);
}

Routine::Suspend Routine::promise_type::await_transform(WaitForSeconds w) {
    kind = WaitKind::Seconds;
    // An absolute deadline: 0.5 seconds awaited at time 10 is over in the first pass where
    // timeExact() is at least 10.5.
    until = scheduler->time().timeExact() + w.seconds;
    return {};
}
Routine::Suspend Routine::promise_type::await_transform(WaitForSecondsRealtime w) {
    kind = WaitKind::Realtime;
    until = scheduler->time().unscaledTimeExact() + w.seconds;
    return {};
}
Routine::Suspend Routine::promise_type::await_transform(NextFrame) {
    kind = WaitKind::NextFrame;
    return {};
}
Routine::Suspend Routine::promise_type::await_transform(EndOfFrame) {
    kind = WaitKind::EndOfFrame;
    return {};
}
Routine::Suspend Routine::promise_type::await_transform(WaitUntil w) {
    kind = WaitKind::Until;
    condition = std::move(w.condition);
    return {};
}
Routine::Suspend Routine::promise_type::await_transform(RoutineHandle h) {
    kind = WaitKind::Routine;
    waitOn = h;
    return {};
}
Routine::Suspend Routine::promise_type::await_transform(const HttpRequest& request) {
    kind = WaitKind::Http;
    http = &request;
    return {};
}
Routine::Suspend Routine::promise_type::await_transform(Routine&& child) {
    kind = WaitKind::Routine;
    // The child runs its first step here, nested in the parent's. The parent stands earlier in
    // order_, so when the child ends during a per-frame pass the parent resumes in the next frame
    // at the earliest.
    waitOn = scheduler->Start(owner, std::move(child));
    return {};
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();
}

RoutineScheduler::RoutineScheduler(const Time& time) : time_(time) {
    entries_.Reserve(256);
    order_.reserve(256);
}

RoutineScheduler::~RoutineScheduler() { StopEverything(); }

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    const SlotHandle slot = entries_.Acquire();
    Entry& e = entries_[slot.index];
    e.handle = h;
    e.owner = owner;
    e.lastFrame = frame_;
    // Set before Step, because the first co_await may read the scheduler's clock or start a child
    // on the owner.
    h.promise().scheduler = this;
    h.promise().owner = owner;
    order_.push_back(slot.index);
    Step(slot.index);
    return RoutineHandle(slot);
}

bool RoutineScheduler::IsRunning(RoutineHandle h) const {
    const Entry* e = entries_.Get(h.slot_);
    return e && !e->dead;
}

void RoutineScheduler::Stop(RoutineHandle h) {
    if (!IsRunning(h)) return;
    // Only marked here, since a routine may be stopping itself and its frame is then still
    // executing.
    entries_.Get(h.slot_)->dead = true;
    needsSweep_ = true;
    if (depth_ == 0) Sweep();
}

void RoutineScheduler::StopAll(const Component* owner) {
    bool any = false;
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (entries_.LiveAt(i) && e.owner == owner && !e.dead) e.dead = any = true;
    }
    if (!any) return;
    needsSweep_ = true;
    if (depth_ == 0) Sweep();
}

void RoutineScheduler::StopEverything() {
    for (std::uint32_t i = 0; i < entries_.size(); ++i)
        if (entries_.LiveAt(i)) entries_[i].dead = true;
    needsSweep_ = true;
    if (depth_ == 0) Sweep();
}

std::size_t RoutineScheduler::RunningCount() const {
    std::size_t n = 0;
    for (std::uint32_t i = 0; i < entries_.size(); ++i) n += entries_.LiveAt(i) && !entries_[i].dead;
    return n;
}

void RoutineScheduler::Step(std::uint32_t index) {
    Routine::Handle h = entries_[index].handle;
    h.promise().kind = WaitKind::None;
    entries_[index].running = true;
    entries_[index].lastFrame = frame_;
    ++depth_;
    h.resume();
    --depth_;
    Entry& e = entries_[index];  // the vector may have grown during the step
    e.running = false;
    if (h.done()) {
        e.dead = true;
        needsSweep_ = true;
    }
    if (depth_ == 0 && needsSweep_) Sweep();
}

bool RoutineScheduler::Ready(const Entry& e, bool endOfFrame) const {
    const auto& p = e.handle.promise();
    if (endOfFrame) return p.kind == WaitKind::EndOfFrame;
    switch (p.kind) {
    case WaitKind::None:
    case WaitKind::NextFrame: return true;
    case WaitKind::EndOfFrame: return false;
    case WaitKind::Seconds: return time_.timeExact() >= p.until;
    case WaitKind::Realtime: return time_.unscaledTimeExact() >= p.until;
    case WaitKind::Until: return !p.condition || p.condition();
    case WaitKind::Routine: return !IsRunning(p.waitOn);
    case WaitKind::Http: return !p.http || p.http->Done();
    }
    return true;
}

void RoutineScheduler::ResumeFrame(long frame) { Resume(frame, false); }

void RoutineScheduler::ResumeEndOfFrame(long frame) { Resume(frame, true); }

void RoutineScheduler::Resume(long frame, bool endOfFrame) {
    frame_ = frame;
    ++depth_;
    // Routines started during the per-frame pass wait for the next frame (lastFrame ==
    // frame_); at the end of the frame only the end-of-frame waits are due.
    const std::size_t n = order_.size();
    // n was taken before the loop, so routines appended by a Step are not visited in this pass.
    // order_ cannot shrink meanwhile because the raised depth_ holds Sweep back.
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t index = order_[i];
        Entry& e = entries_[index];
        // The end-of-frame pass skips the lastFrame test because a routine resumed earlier in this
        // frame may have just asked for EndOfFrame.
        if (!entries_.LiveAt(index) || e.dead || e.running || (!endOfFrame && e.lastFrame == frame_)) continue;
        if (!Ready(e, endOfFrame)) continue;
        Step(index);
    }
    --depth_;
    if (needsSweep_) Sweep();
}

void RoutineScheduler::Release(std::uint32_t index) {
    Entry& e = entries_[index];
    Routine::Handle h = e.handle;
    // The slot is emptied and given back before the frame is destroyed, so a destructor that calls
    // StopAll no longer finds this entry.
    e = Entry{};
    entries_.Release(entries_.HandleAt(index));
    if (h) h.destroy();  // runs destructors of the routine's locals; may stop other routines
}

void RoutineScheduler::Sweep() {
    needsSweep_ = false;
    // With depth_ raised, a Stop from a destructor only sets needsSweep_, so order_ is not erased
    // from under the loop. The last line then sweeps again for entries marked after the loop had
    // passed them.
    ++depth_;
    for (std::size_t i = 0; i < order_.size(); ++i) {
        const std::uint32_t index = order_[i];
        if (entries_[index].dead && !entries_[index].running) Release(index);
    }
    std::erase_if(order_, [this](std::uint32_t index) { return !entries_.LiveAt(index); });
    --depth_;
    if (needsSweep_) Sweep();
}

} // namespace bulwark::engine
