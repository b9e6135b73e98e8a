// The guide's start-up guard, made just before the application object: the one place that
// decides what the user sees when there is no display to open.
#pragma once

// While one of these lives, a failure of the window system to start ends the program with one
// line on stderr and exit status 1, instead of the toolkit's abort. Messages the toolkit prints
// while starting are held back and passed on by release() or the destructor. One guard at a time.
class DisplayFailureGuard
{
public:
    DisplayFailureGuard();
    ~DisplayFailureGuard();
    void release();
    DisplayFailureGuard(const DisplayFailureGuard &) = delete;
    DisplayFailureGuard &operator=(const DisplayFailureGuard &) = delete;
};
