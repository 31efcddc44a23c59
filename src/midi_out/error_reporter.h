#pragma once

#include <string>

// Shows the program's one error message to the user; the window gives it a
// real message box, tests record it.
class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;
    // Returns when the user has dismissed the message.
    virtual void showError(const std::string& title, const std::string& text) = 0;
};
