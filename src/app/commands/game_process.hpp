#pragma once
// A game client that this launcher started. The launch code owns the platform side; the shared
// state only keeps the list and asks each entry whether its process is gone.

namespace zelvora {

class GameProcess {
public:
    // Dropping an entry releases what it holds of the process; the game itself keeps running.
    virtual ~GameProcess() = default;
    // True once the process has ended and its end was collected. False while it runs, and also
    // when asking fails: an entry is only forgotten when its end is certain.
    virtual bool has_exited() = 0;
};

}  // namespace zelvora
