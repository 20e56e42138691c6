#pragma once
// Opens the page's files on a thread of its own, so that decoding a large file never stalls
// the thread that serves the page. Each result is handed back on that thread's main context,
// in the order the files were asked for.

#include "shell/page_server/page_request.hpp"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

typedef struct _GMainContext GMainContext;

namespace zelvora {

class FileOpener {
public:
    // Runs on `context`'s thread with the file, or nothing when it is not found.
    using Done = std::function<void(std::optional<ServedFile>)>;

    // `context` is the main context that results go back to (null: the global default).
    FileOpener(std::unique_ptr<PageFiles> files, GMainContext* context);
    // Call on the context's thread, or once nothing runs the context any more. Tells the files
    // to stop opening and waits for the file being opened, if any; files still waiting and
    // results not yet handed back are dropped, their `done` never called.
    ~FileOpener();
    FileOpener(const FileOpener&) = delete;
    FileOpener& operator=(const FileOpener&) = delete;

    void open(std::string url_path, Done done);

private:
    struct Job {
        std::string url_path;
        Done done;
    };
    void run();

    std::unique_ptr<PageFiles> files_;
    GMainContext* context_;
    // False once the opener is going away; read and written on the context's thread only.
    std::shared_ptr<bool> alive_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace zelvora
