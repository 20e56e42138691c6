#pragma once

// Holds the demo site's object answers in the middle while a gate file exists, so that a test
// can act while a transfer is surely running (stop it, kill the web process, stop the page)
// however fast or slow the machine is, and let it go by removing the file.
//
// A held answer has sent its head and the first half of its body. While held it sends one more
// byte every few seconds, so that the launcher's read time-out (35 s between pieces) never
// ends a long hold. The site prints "demo site: holding objects/DIGEST" once for each answer it
// holds; tests wait for that line.

#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace zelvora::demo {

class ObjectHold {
public:
    // An empty gate holds nothing. `stopping` ends every hold when the site shuts down.
    ObjectHold(std::filesystem::path gate, const std::atomic<bool>& stopping);

    // Answers with `content`, which must outlive the answer (the site's own objects do).
    void serve(const std::string& digest, const std::string& content, httplib::Response& res) const;

private:
    std::filesystem::path gate_;
    const std::atomic<bool>& stopping_;
};

}  // namespace zelvora::demo
