#pragma once

class FormWindow;

// Shows a window modally over its opener and returns once it has unloaded.
class ModalRunner {
public:
    virtual ~ModalRunner() = default;
    virtual void showModal(FormWindow &window) = 0;
};
