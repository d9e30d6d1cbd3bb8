#pragma once

// A second process on this machine, forked from the test: another copy of
// the program at work, a writer to kill at a chosen moment.

#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>

// Tells the parent that the child has come to a point (through `ready`).
inline void SignalReady(int ready)
{
    const char c = 1;
    (void)!::write(ready, &c, 1);
}

// A child's body that took something (`took`) keeps it until it is killed;
// the parent learns through `ready` that it holds it.
inline int HoldUntilKilled(int ready, bool took)
{
    if (!took)
        return 1;
    SignalReady(ready);
    ::pause();
    return 0;
}

// The parent's next instruction to the child; 0 when the parent is gone.
inline char NextCommand(int commands)
{
    char c = 0;
    return ::read(commands, &c, 1) == 1 ? c : 0;
}

// Killed with SIGKILL if still running when it goes.
class Child {
public:
    // Runs body in the child, which then ends without running any
    // destructors of the parent's objects. The body takes the end of the
    // pipe it signals on and, if it wants them, the end it reads the
    // parent's commands from.
    template <typename Body> explicit Child(Body &&body)
    {
        int ready[2];
        int commands[2];
        if (::pipe(ready) != 0)
            return;
        if (::pipe(commands) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(commands[1]);
            int rc = 0;
            if constexpr (std::is_invocable_v<Body, int, int>)
                rc = body(ready[1], commands[0]);
            else
                rc = body(ready[1]);
            ::_exit(rc);
        }
        ::close(ready[1]);
        ::close(commands[0]);
        m_ready = ready[0];
        m_commands = commands[1];
    }
    ~Child()
    {
        if (m_pid > 0)
            kill();
        if (m_ready >= 0)
            ::close(m_ready);
        if (m_commands >= 0)
            ::close(m_commands);
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    bool started() const { return m_pid > 0; }
    // Waits for the byte the child sends through the pipe.
    bool waitReady()
    {
        char c;
        return ::read(m_ready, &c, 1) == 1;
    }
    // Sends the child a command and waits until it says it is done.
    bool tell(char command) { return ::write(m_commands, &command, 1) == 1 && waitReady(); }
    void kill()
    {
        ::kill(m_pid, SIGKILL);
        wait();
    }
    int wait()
    {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return status;
    }

private:
    pid_t m_pid = -1;
    int m_ready = -1;
    int m_commands = -1;
};
