#pragma once

// Counts the program's own changes to an editor's text that are in progress,
// so that edits made meanwhile are not taken for the user's. Nested scopes
// keep it set until the outermost one ends.
class TextUpdateCounter {
public:
    bool InProgress() const { return depth_ > 0; }

    class Scope {
    public:
        explicit Scope(TextUpdateCounter& counter) : counter_(counter) { ++counter_.depth_; }
        ~Scope() { --counter_.depth_; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        TextUpdateCounter& counter_;
    };

private:
    int depth_ = 0;
};
