#pragma once
// Modal message boxes with an OK button.

namespace platform {

// The window that owns a box; nullptr means no owner.
using OwnerHandle = void*;

enum class MessageIcon { Error };

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Returns when the viewer has closed the box.
    virtual void show(const char* text, const char* caption, MessageIcon icon, OwnerHandle owner) = 0;
};

void messageBox(const char* text, const char* caption, MessageIcon icon, OwnerHandle owner = nullptr);

// nullptr puts the system's message boxes back.
void useMessageBoxes(MessageBoxes* boxes);

} // namespace platform
