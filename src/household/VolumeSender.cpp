/*
 * Coalesces values into one loop at a time: send() stores the newest value and starts the loop
 * only when none is running. The loop takes and clears that value, awaits the operation and
 * repeats while a newer value has come in, then clears busy_.
 */
#include "household/VolumeSender.h"

std::shared_ptr<VolumeSender> VolumeSender::create(ErrorHandler onError) {
    return std::shared_ptr<VolumeSender>(new VolumeSender(std::move(onError)));
}

void VolumeSender::send(int value, Operation operation, Refused refused) {
    // The value is stored before the busy check, so a running loop picks it up on its next turn
    // even though this call returns at once.
    pending_ = value;
    if (busy_)
        return;
    busy_ = true;
    loop(std::move(operation), std::move(refused));
}

QCoro::Task<void> VolumeSender::loop(Operation operation, Refused refused) {
    // Keeps this sender alive until the loop has run dry.
    const std::shared_ptr<VolumeSender> self = shared_from_this();
    while (self->pending_) {
        const int value = *self->pending_;
        self->pending_.reset();
        std::exception_ptr failure;
        try {
            co_await operation(value);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && self->onError_)
            self->onError_(failure);
        // A refusal is reported only when nothing newer waits, because a newer value is about to
        // overwrite whatever the speaker kept.
        if (failure && !self->pending_ && refused)
            refused();
    }
    self->busy_ = false;
}
