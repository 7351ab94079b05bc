// Runs steps of a sequence that must each be tried whatever the one before
// did, as start-up and closing do: a step's failure is handed on and the
// sequence goes on with the next step.
#pragma once

#include <exception>
#include <functional>
#include <utility>

namespace kvr {

class TIndependentSteps {
public:
    using FailureHandler = std::function<void(const std::exception&)>;

    explicit TIndependentSteps(FailureHandler onFailure) : onFailure_(std::move(onFailure)) {}

    void operator()(const std::function<void()>& step) const {
        try {
            step();
        } catch (const std::exception& e) {
            onFailure_(e);
        }
    }

private:
    FailureHandler onFailure_;
};

}  // namespace kvr
