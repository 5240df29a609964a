#pragma once
// Reading the running model from another thread while one thread changes it.  The thread that
// runs the model holds the writer for the whole operation (a run); between two steps the cycle
// lets waiting readers in (yieldToReaders, called from the step loop's event poll), so a reader
// sees the model as it is between steps, never in the middle of one.  Readers try for a bounded
// time and give up rather than block the caller (the GUI thread never waits long on the model).
// A thread that holds the writer reads without asking.  Without a writer every read is granted
// at once, so single-threaded programs (the console, the tests) pay nothing.

namespace voduzavavedur {

class ModelAccess {
public:
    // Held by the thread that changes the model; nests on that thread.
    class Writer {
    public:
        Writer();
        ~Writer();
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;
    };

    // Read access within timeoutMs milliseconds (0: only when free now); true when granted,
    // and then endRead must follow.
    static bool tryBeginRead(int timeoutMs);
    static void endRead();

    // On the writer's thread between two steps: when readers wait, lets them in and waits until
    // they are done (or gave up), then takes the writer back.  Nothing on other threads.
    static void yieldToReaders();

    // Test hooks: whether a writer holds the model, and how many readers wait now.
    static bool writerActive();
    static int readersWaiting();
};

} // namespace voduzavavedur
